/*
 * Ties a sales document to the e-invoice file kept for it in the database. Settings and the
 * corrected invoice's number form the writer's context, the exporter turns the document into
 * bytes, and the store keeps them with a state that decides whether they may still be replaced.
 * Sending, refreshing after an edit and loading by identifier all go through Fa3ForSending, so
 * that rule holds for each of them. The links for printouts are computed from the stored bytes,
 * not from a newly written file, so the document must have been stored first.
 */
#include "ksef/ksefdocument.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include "document/dokkorekta.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "ksef/ksefqr.h"
#include "output/export/exporters.h"
#include "output/dokexport.h"
#include "storage/storeddocument.h"
#include "storage/sqlquery.h"

TKsefSettings KsefSettingsOf(const TDokServices& s)
{
    TKsefSettings k;
    const int env = s.DbInt(Stng::KsefSrodowisko, 2);
    // Only 0 and 1 select the test and demo environments; any other value, including the default
    // 2, means production.
    k.Env = env == 0 ? TKsefEnv::Test : env == 1 ? TKsefEnv::Demo : TKsefEnv::Production;
    k.Email = s.DbString(Stng::SprzedEmail, QString()).trimmed();
    k.Phone = s.DbString(Stng::SprzedTelefon, QString()).trimmed();
    k.ExemptionBasis = s.DbString(QStringLiteral("KsefPodstawaZwolnienia"), QString()).trimmed();
    k.CertFile = s.DbString(Stng::KsefOfflineCertFile, QString()).trimmed();
    k.KeyFile = s.DbString(QStringLiteral("KsefOfflineKeyFile"), QString()).trimmed();
    return k;
}

QString CorrectedKsefNumber(QSqlDatabase db, const TDokSprzedazy& dok)
{
    const auto* k = dynamic_cast<const TDokKorekta*>(&dok);
    if (!k)
        return {};
    // DotyczyNr wins when it is not blank, otherwise Dotyczy is used; with both blank there is
    // nothing to search for.
    const QString nr = k->DotyczyNr().trimmed().isEmpty() ? k->Dotyczy().trimmed() : k->DotyczyNr().trimmed();
    if (nr.isEmpty())
        return {};
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT k.`nr_ksef`, d.`dok_typ`, d.`datawyst` FROM `dokument` d "
                                           "JOIN `ksef_dokument` k ON k.`dok_id` = d.`dok_id` "
                                           "WHERE d.`numer` = :p1 AND k.`nr_ksef` IS NOT NULL AND k.`nr_ksef` <> ''"),
                            {nr}, QStringLiteral("Nie udało się odczytać numeru KSeF faktury korygowanej: %1"));
    QString any;
    int count = 0;
    while (q.next()) {
        // Details the correction lacks do not exclude a row: kind 0 matches every kind, and a
        // missing date on either side matches. With two invoices of one number dated 1 and 5
        // March, a correction naming 5 March finds one, while a correction without a date counts
        // both and gets an empty result.
        const bool typeOk = k->DotyczyTyp() == 0 || q.value(1).toInt() == k->DotyczyTyp();
        const QDate date = q.value(2).toDate();
        const bool dateOk = !k->DotyczyData().isValid() || !date.isValid() || date == k->DotyczyData();
        if (typeOk && dateOk) {
            any = q.value(0).toString();
            ++count;
        }
    }
    // Two stored invoices of that number, kind and date would make the choice a guess.
    return count == 1 ? any : QString();
}

TFa3Context Fa3ContextOf(QSqlDatabase db, const TDokServices& settings, const TDokSprzedazy& dok)
{
    const TKsefSettings k = KsefSettingsOf(settings);
    TFa3Context c;
    c.SellerEmail = k.Email;
    c.SellerPhone = k.Phone;
    c.ExemptionBasis = k.ExemptionBasis;
    c.Env = k.Env;
    c.SystemInfo = TDokExport::SystemName();
    // Without a usable connection the context is still built, just without the corrected invoice's
    // number.
    if (db.isValid())
        c.CorrectedKsefNumber = CorrectedKsefNumber(db, dok);
    return c;
}

namespace {

// DataWytworzeniaFa of a stored file.
QDateTime CreatedOf(const QByteArray& fa3)
{
    static const QRegularExpression re(QStringLiteral("<DataWytworzeniaFa>([^<]+)</DataWytworzeniaFa>"));
    // Only the first 2048 bytes are searched, which avoids converting the whole file; if the
    // element is not found there, the result is an invalid date.
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(fa3.left(2048)));
    return m.hasMatch() ? QDateTime::fromString(m.captured(1), Qt::ISODate) : QDateTime();
}

// A negative identifier marks a document that is not in the database, so there is no record to
// attach a file to.
void RequireStored(const TDokSprzedazy& dok)
{
    if (dok.ID() < 0)
        throw KvError(QStringLiteral("E-faktura powstaje z wystawionego dokumentu zapisanego w bazie danych."));
}

} // namespace

QByteArray Fa3ForSending(QSqlDatabase db, const TDokServices& settings, const TDokSprzedazy& dok, TKsefStan stan)
{
    RequireStored(dok);
    if (!TFa3Writer::IsKsefType(dok.DokTyp()) && !TFa3Writer::IsOnDemandType(dok.DokTyp()))
        throw KvError(TFa3Writer::RefusalMessage(dok.DokTyp()));
    TKsefStore store(db);
    const std::optional<TKsefRow> row = store.Load(dok.ID());
    // A file that may no longer be replaced is returned before anything is written, and the
    // requested `stan` is ignored.
    if (row && !TKsefStore::MayReplaceFile(row->Stan))
        return row->Fa3;
    TFa3Context ctx = Fa3ContextOf(db, settings, dok);
    // The creation time is part of the file, so a new one would change the bytes, and with them
    // the digest, even for an unchanged document.
    if (row && !row->Fa3.isEmpty())
        ctx.Created = CreatedOf(row->Fa3);
    const std::unique_ptr<TFa3Exporter> exporter = MakeExporterAs<TFa3Exporter>(QStringLiteral("fa3"));
    exporter->SetContext(ctx);
    const QByteArray fa3 = exporter->Write(dok);
    // The state is compared as well as the bytes: an unchanged file kept as Unsent must still be
    // stored again when it is now requested as Offline.
    if (!row || row->Fa3 != fa3 || row->Stan != stan)
        store.StoreFa3(dok.ID(), fa3, stan);
    return fa3;
}

QString RefreshKeptFa3(QSqlDatabase db, const TDokServices& settings, const TDokSprzedazy& dok)
{
    if (dok.ID() < 0)
        return {};
    TKsefStore store(db);
    const std::optional<TKsefRow> row = store.Load(dok.ID());
    // Fa3ForSending is called below with its default state, Unsent, so limiting this to Unsent
    // rows keeps a refresh from changing the state.
    if (!row || row->Stan != TKsefStan::Unsent)
        return {};
    try {
        Fa3ForSending(db, settings, dok);
    } catch (const KvError& e) {
        store.DropUnsentFile(dok.ID());
        return QStringLiteral("Zapisany plik e-faktury został usunięty, bo zmieniony dokument nie tworzy poprawnej "
                              "e-faktury: %1")
            .arg(e.message());
    }
    return {};
}

QString StoredInvoiceLink(QSqlDatabase db, const TDokServices& settings, const TDokSprzedazy& dok)
{
    if (dok.ID() < 0)
        return {};
    const std::optional<TKsefRow> row = TKsefStore(db).Load(dok.ID());
    if (!row || row->Fa3.isEmpty())
        return {};
    return KsefQr::InvoiceLink(KsefSettingsOf(settings).Env, dok.Sprzedawca().NipNumber(), dok.DataWyst(), row->Fa3);
}

QString ApplyKsefMarks(QSqlDatabase db, const TDokServices& settings, TDokSprzedazy& dok)
{
    // Cleared before the early returns, so that marks from an earlier call do not stay on a
    // document that has no stored file.
    dok.KsefMarks = {};
    if (dok.ID() < 0 || !db.isValid())
        return {};
    const std::optional<TKsefRow> row = TKsefStore(db).Load(dok.ID());
    if (!row || row->Fa3.isEmpty())
        return {};
    const TKsefSettings k = KsefSettingsOf(settings);
    const QString nip = dok.Sprzedawca().NipNumber();
    dok.KsefMarks.Link = KsefQr::InvoiceLink(k.Env, nip, dok.DataWyst(), row->Fa3);
    dok.KsefMarks.Numer = row->NrKsef;
    // The link and number are already set here, so leaving early or failing to make the
    // certificate link does not lose them.
    if (row->Stan != TKsefStan::Offline || k.CertFile.isEmpty() || k.KeyFile.isEmpty())
        return {};
    try {
        QByteArray pass = settings.DbString(QStringLiteral("KsefOfflineKeyPass"), QString()).toUtf8();
        KsefQr::TOfflineSigner signer(k.CertFile, k.KeyFile, pass);
        pass.fill('\0');
        dok.KsefMarks.CertLink = KsefQr::CertificateLink(k.Env, nip, nip, signer, row->Fa3);
    } catch (const KvError& e) {
        return QStringLiteral("Kod QR certyfikatu (KOD II) nie został utworzony: %1").arg(e.message());
    }
    return {};
}

void Fa3ForSendingStored(QSqlDatabase db, std::shared_ptr<TDokServices> services, int dokId)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `guid` FROM `dokument` WHERE `dok_id` = :p1"), {dokId});
    if (!q.next())
        throw KvError(QStringLiteral("W bazie danych nie ma dokumentu o identyfikatorze %1.").arg(dokId));
    const QString guid = q.value(0).toString();
    // Ends the read before the same connection is used to load the document and store its file.
    q.finish();
    auto loader = ReadStoredDocument(db, services, dokId, guid);
    // An empty message means the kind is accepted. This is stricter than the check in
    // Fa3ForSending, which lets on-demand kinds through without asking for a message.
    const QString refusal = TFa3Writer::RefusalMessage(loader->Dok()->DokTyp());
    if (!refusal.isEmpty())
        throw KvError(QStringLiteral("%1: %2").arg(loader->Dok()->Numer(), refusal));
    Fa3ForSending(db, *services, *loader->Dok());
}
