/*
 * Issues one document for each customer of a group, using a single loaded document as the pattern.
 * Run reads the members, puts each one in turn into the document as its buyer and hands it to the
 * store, noting successes and failures in two lists. The report methods turn these lists into text
 * and a file, so they are of use after Run, and a new Run clears them. Two optional callbacks let
 * the caller decide on going on after an error and act after each stored document.
 */
#include "masterdata/groupissue.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/money.h"
#include "document/podmiot.h"
#include "masterdata/customers.h"
#include "storage/dokstore.h"
#include "storage/sqlquery.h"

TGroupIssue::TGroupIssue(QSqlDatabase db, TDokStore& store) : m_db(std::move(db)), m_store(store) {}

QString TGroupIssue::GroupName(int grupId)
{
    QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT `nazwa` FROM `grupa` WHERE `grupa_id` = ?"), {grupId},
                            QStringLiteral("Nie można odczytać grupy kontrahentów."));
    if (!q.next())
        throw KvError(QStringLiteral("Nie odnaleziono grupy kontrahentów o numerze %1.").arg(grupId));
    return q.value(0).toString();
}

QString TGroupIssue::Question(const QString& groupName)
{
    const QString quoted = QLatin1Char('"') + groupName + QLatin1Char('"');
    return QStringLiteral("Za chwilę nastąpi wystawienie dokumentu grupowego dla grupy ") + quoted
           + QStringLiteral(". Wystawienie polega na wygenerowaniu serii dokumentów dla poszczególnych kontrahentów z "
                            "tej grupy wg utworzonego wzorca faktury. \n\r\n\rUpewnij się że Automatyczna numeracja "
                            "dokumentów jest ustawiona prawidłowo (Tabele → Numeracja dokumentów). \n\r\n\rKliknięcie "
                            "\"Nie\" daje możliwość poprawienia ustawień Automatycznej numeracji dokumentów a także "
                            "ustawień grupy ")
           + quoted
           + QStringLiteral(" (Tabele → Grupy kontrahentów).\n\r\n\rRezultat przeprowadzonej operacji zostanie "
                            "wyświetlony w postaci raportu zawierającego listę wystawionych dokumentów i listę błędów."
                            "\n\r\n\rCzy wzorzec jest już na pewno przygotowany i chcesz teraz wystawić serię "
                            "dokumentów dla grupy kontrahentów?");
}

void TGroupIssue::Run(TDokLoader& loader)
{
    TDokSprzedazy& dok = *loader.Dok();
    const int grupId = dok.GrupID();
    m_count = 0;
    m_issued.clear();
    m_errors.clear();

    // The members are read before the first store: stores add customers to the same tables.
    const QList<TCustomer> members = LoadGroupMembers(m_db, grupId);

    // The group number is taken from the document above, before it is cleared here, so the
    // documents are stored without one.
    dok.SetGrupID(-1);
    for (const TCustomer& m : members) {
        // The same object is stored again and again, so each pass resets its key and gives it a
        // new GUID; otherwise it would carry over the identity of the one before.
        dok.SetIDHard(-1);
        dok.SetGUID(TDokument::NewGUID());
        TKontrahent& b = dok.Nabywca();
        b.ID = m.id;
        b.SetName(m.nazwa);
        b.SetAddress(m.adres);
        b.SetCountryCode(m.kraj);
        b.SetNIP(m.nip);
        b.SetRabat(m.rabat);
        const QString memberText = m.nazwa + QStringLiteral(" NIP:") + m.nip + QStringLiteral(" (ID:")
                                   + QString::number(m.id) + QLatin1Char(')');
        try {
            m_store.AddDok(loader);
        } catch (const KvError& e) {
            // Each failure adds three entries, which the report prints as three lines: the
            // customer, the number and the message.
            m_errors << memberText << QStringLiteral("  ") + dok.Numer() << QStringLiteral("  ") + e.message();
            // Without a callback the first error ends the run. Documents stored before it stay
            // counted and listed.
            if (!AskContinue || !AskContinue(e.message()))
                break;
            continue;
        }
        ++m_count;
        m_issued << QString::number(m_count) + QStringLiteral(") ") + dok.Numer() + QStringLiteral("  ") + memberText;
        if (AfterStore)
            AfterStore(loader);
    }
    // This is reached after an early stop too. The document still holds the data of the last
    // customer tried.
    dok.SetModified(false);
}

QString TGroupIssue::ReportText() const
{
    const QString dash(36, QLatin1Char('-'));
    QStringList lines;
    lines << QStringLiteral("Liczba dokumentów wystawionych: ") + QString::number(m_count) << QString()
          << QStringLiteral("Dokumenty wystawione") << dash;
    lines += m_issued;
    lines << dash << QString() << QStringLiteral("Lista błędów") << dash;
    lines += m_errors;
    lines << dash;
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString TGroupIssue::WriteReport(const QString& folder) const
{
    const QString path = QDir(folder).filePath(ReportFileName());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw KvError(QStringLiteral("Nie można zapisać pliku: ") + path, f.errorString());
    // Customers' names and tax numbers.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The size is compared in bytes of UTF-8, since Polish letters take more than one. The flush
    // brings out write errors that would otherwise stay in the buffer until the file closes.
    const QByteArray bytes = ReportText().toUtf8();
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw KvError(QStringLiteral("Wystąpił błąd podczas zapisywania pliku: ") + path, f.errorString());
    return path;
}
