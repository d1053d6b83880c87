/*
 * Keeps one row per document in `ksef_dokument`: its e-invoice file, its sending state, the
 * references KSeF gave and who is sending it now. StoreFa3 creates or replaces the file; a sender
 * then takes the row with Claim, moves it through the Mark functions and gives it back with
 * Release. The Mark functions check neither the claim nor the previous state, so the caller must
 * hold the claim and keep the order. Times are written in UTC, and database failures go through
 * ExecBound with a message for the user.
 */
#include "ksef/ksefstore.h"

#include <cerrno>

#include <signal.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSysInfo>
#include <QSqlQuery>
#include <QVariant>

#include "document/kverror.h"
#include "storage/dbtransaction.h"
#include "storage/sqlquery.h"

namespace {

// The order is fixed: Load reads these columns by position, 0 for `dok_id` to 14 for `claimed_at`.
// A new column belongs at the end, with its own index there.
const char* const kColumns = "`dok_id`, `stan`, `fa3`, `fa3_sha256`, `nr_ksef`, `session_ref`, `invoice_ref`, "
                             "`sent_at`, `accepted_at`, `upo`, `error_code`, `error_text`, `offline_cert`, "
                             "`claimed_by`, `claimed_at`";

TKsefStan StanOf(int v)
{
    // A number outside 0 to 4 is read as Unsent, so the cast cannot yield a value the switches do
    // not know.
    return v >= 0 && v <= 4 ? static_cast<TKsefStan>(v) : TKsefStan::Unsent;
}

} // namespace

QString KsefStanText(TKsefStan stan)
{
    switch (stan) {
    case TKsefStan::Unsent: return QStringLiteral("niewysłana");
    case TKsefStan::Pending: return QStringLiteral("wysłana, oczekuje");
    case TKsefStan::Accepted: return QStringLiteral("przyjęta");
    case TKsefStan::Rejected: return QStringLiteral("odrzucona");
    case TKsefStan::Offline: return QStringLiteral("offline");
    }
    return {};
}

// Hex form for the `fa3_sha256` column; the session lookup in the sender uses the same digest in
// Base64.
QString TKsefStore::Sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<TKsefRow> TKsefStore::Load(int dokId)
{
    QSqlQuery q = ExecBound(m_db,
                            QStringLiteral("SELECT %1 FROM `ksef_dokument` WHERE `dok_id` = :p1").arg(QLatin1String(kColumns)),
                            {dokId}, QStringLiteral("Nie udało się odczytać stanu KSeF dokumentu: %1"));
    if (!q.next())
        return std::nullopt;
    TKsefRow r;
    r.DokId = q.value(0).toInt();
    r.Stan = StanOf(q.value(1).toInt());
    r.Fa3 = q.value(2).toByteArray();
    r.Fa3Sha256 = q.value(3).toString();
    r.NrKsef = q.value(4).toString();
    r.SessionRef = q.value(5).toString();
    r.InvoiceRef = q.value(6).toString();
    r.SentAt = SqlDateTime(q.value(7));
    r.AcceptedAt = SqlDateTime(q.value(8));
    r.Upo = q.value(9).toByteArray();
    r.ErrorCode = q.value(10).toInt();
    r.ErrorText = q.value(11).toString();
    // NULL and an empty string differ here: NULL means no offline mark, while an empty one still
    // marks the invoice as offline without naming a certificate.
    if (!q.value(12).isNull())
        r.OfflineCert = q.value(12).toString();
    r.ClaimedBy = q.value(13).toString();
    r.ClaimedAt = SqlDateTime(q.value(14));
    return r;
}

TKsefStan TKsefStore::State(int dokId)
{
    QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT `stan` FROM `ksef_dokument` WHERE `dok_id` = :p1"), {dokId},
                            QStringLiteral("Nie udało się odczytać stanu KSeF dokumentu: %1"));
    // A document without a row counts as Unsent, so this answer does not prove that a file exists;
    // Load does.
    return q.next() ? StanOf(q.value(0).toInt()) : TKsefStan::Unsent;
}

QString TKsefStore::KsefNumber(int dokId)
{
    QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT `nr_ksef` FROM `ksef_dokument` WHERE `dok_id` = :p1"), {dokId},
                            QStringLiteral("Nie udało się odczytać numeru KSeF dokumentu: %1"));
    return q.next() ? q.value(0).toString() : QString();
}

void TKsefStore::StoreFa3(int dokId, const QByteArray& fa3, TKsefStan stan)
{
    // The other states follow from sending and are set by the Mark functions.
    if (stan != TKsefStan::Unsent && stan != TKsefStan::Offline)
        throw KvError(QStringLiteral("Plik e-faktury można zapisać tylko jako niewysłany lub offline."));
    // The state is tested and the file written in one transaction, so the decision and the change
    // belong together.
    TDbTransaction tr(m_db, true);
    QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT `stan` FROM `ksef_dokument` WHERE `dok_id` = :p1"), {dokId},
                            QStringLiteral("Nie udało się odczytać stanu KSeF dokumentu: %1"));
    const bool exists = q.next();
    if (exists) {
        const TKsefStan now = StanOf(q.value(0).toInt());
        if (!MayReplaceFile(now))
            throw KvError(QStringLiteral("Plik e-faktury tego dokumentu został już wysłany do KSeF lub przekazany "
                                         "nabywcy (stan: %1) i nie może zostać zmieniony.")
                              .arg(KsefStanText(now)));
    }
    // Ends the read before the same connection writes.
    q.finish();
    const QString sha = Sha256Hex(fa3);
    const QString failure = QStringLiteral("Nie udało się zapisać pliku e-faktury: %1");
    // Replacing the file clears the number and error of an earlier attempt, as they describe the
    // old bytes. The claim columns are left alone, so a sender that prepares the file while
    // holding the row keeps it.
    if (exists)
        ExecBound(m_db,
                  QStringLiteral("UPDATE `ksef_dokument` SET `stan` = :p1, `fa3` = :p2, `fa3_sha256` = :p3, "
                                 "`nr_ksef` = NULL, `error_code` = NULL, `error_text` = NULL WHERE `dok_id` = :p4"),
                  {static_cast<int>(stan), fa3, sha, dokId}, failure);
    else
        ExecBound(m_db,
                  QStringLiteral("INSERT INTO `ksef_dokument` (`dok_id`, `stan`, `fa3`, `fa3_sha256`) "
                                 "VALUES (:p1, :p2, :p3, :p4)"),
                  {dokId, static_cast<int>(stan), fa3, sha}, failure);
    tr.Commit();
}

void TKsefStore::SetKsefNumber(int dokId, const QString& nrKsef, const QDateTime& acceptedAt)
{
    // Sets the number and the Accepted state together, without testing the number's form as
    // MarkAccepted does.
    QSqlQuery q = ExecBound(m_db,
                            QStringLiteral("UPDATE `ksef_dokument` SET `nr_ksef` = :p1, `stan` = :p2, `accepted_at` = :p3 "
                                           "WHERE `dok_id` = :p4"),
                            {nrKsef, static_cast<int>(TKsefStan::Accepted), acceptedAt.toUTC(), dokId},
                            QStringLiteral("Nie udało się zapisać numeru KSeF: %1"));
    // Zero affected rows may also mean that the row already held these values, so Load decides
    // whether it is really missing.
    if (q.numRowsAffected() == 0 && !Load(dokId))
        throw KvError(QStringLiteral("Dokument nie ma zapisanego pliku e-faktury, nie można nadać mu numeru KSeF."));
}

// ---------------------------------------------------------------------------------------------
// Sending

namespace {

const QString kSendFailure = QStringLiteral("Nie udało się zapisać stanu wysyłki do KSeF: %1");

// Whether a sender id of this host names a process that has ended.
bool DeadLocalSender(const QString& who)
{
    const QString host = QSysInfo::machineHostName();
    // Process ids mean something on their own host only, so a sender of another machine is not
    // judged here and its claim has to run out by age.
    if (!who.startsWith(host + QLatin1Char('/')))
        return false;
    bool ok = false;
    const qint64 pid = who.mid(host.size() + 1).toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    // Signal 0 delivers nothing and only tests the process. ESRCH alone means it has ended; EPERM,
    // for example, means it exists under another user.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

QString TKsefStore::SenderId()
{
    // Host and process id, such as "office/4242"; DeadLocalSender takes this form apart again, so
    // the two must change together.
    return QSysInfo::machineHostName() + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid());
}

bool TKsefStore::Claim(int dokId, const QString& who, int staleSecs)
{
    // The condition sits inside the UPDATE, so of two senders trying at once one gets the row. A
    // claim can be taken when it is empty, our own, without a time or older than staleSecs: with
    // 600 seconds at 12:00, one from 11:49 has lapsed and one from 11:51 has not. Claiming again
    // renews the time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ExecBound(m_db,
              QStringLiteral("UPDATE `ksef_dokument` SET `claimed_by` = :p1, `claimed_at` = :p2 WHERE `dok_id` = :p3 AND "
                             "(`claimed_by` IS NULL OR `claimed_by` = '' OR `claimed_by` = :p4 OR `claimed_at` IS NULL "
                             "OR `claimed_at` < :p5)"),
              {who, now, dokId, who, now.addSecs(-staleSecs)}, kSendFailure);
    // Reading the holder back decides the outcome, not the count of affected rows.
    QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT `claimed_by` FROM `ksef_dokument` WHERE `dok_id` = :p1"), {dokId},
                            kSendFailure);
    // No row, so there is nothing to claim; the document needs a stored file first.
    if (!q.next())
        return false;
    const QString holder = q.value(0).toString();
    q.finish();
    if (holder == who)
        return true;
    if (!DeadLocalSender(holder))
        return false;
    // Taken over only if nobody else took it meanwhile.
    ExecBound(m_db,
              QStringLiteral("UPDATE `ksef_dokument` SET `claimed_by` = :p1, `claimed_at` = :p2 "
                             "WHERE `dok_id` = :p3 AND `claimed_by` = :p4"),
              {who, now, dokId, holder}, kSendFailure);
    // If another sender was faster, the holder compared in the UPDATE no longer matched and its
    // name is found here.
    QSqlQuery again = ExecBound(m_db, QStringLiteral("SELECT `claimed_by` FROM `ksef_dokument` WHERE `dok_id` = :p1"),
                                {dokId}, kSendFailure);
    return again.next() && again.value(0).toString() == who;
}

void TKsefStore::Release(int dokId, const QString& who)
{
    // The holder is part of the condition, so a sender whose claim was taken over cannot free the
    // new holder's row.
    ExecBound(m_db,
              QStringLiteral("UPDATE `ksef_dokument` SET `claimed_by` = NULL, `claimed_at` = NULL "
                             "WHERE `dok_id` = :p1 AND `claimed_by` = :p2"),
              {dokId, who}, kSendFailure);
}

void TKsefStore::MarkPending(int dokId, const QString& sessionRef)
{
    // The old invoice reference is cleared because it belongs to the previous session. Kept, it
    // would make a resumed run ask for it in the new session instead of searching by digest.
    ExecBound(m_db,
              // An offline invoice keeps its mark (an empty certificate at least) while pending, so
              // that a second attempt goes in offline mode too. The mark is set before the state:
              // a server evaluates the assignments in order.
              QStringLiteral("UPDATE `ksef_dokument` SET `offline_cert` = CASE WHEN `stan` = 4 AND `offline_cert` IS NULL "
                             "THEN '' ELSE `offline_cert` END, `stan` = :p1, `session_ref` = :p2, `invoice_ref` = NULL, "
                             "`sent_at` = :p3, `error_code` = NULL, `error_text` = NULL WHERE `dok_id` = :p4"),
              {static_cast<int>(TKsefStan::Pending), sessionRef, QDateTime::currentDateTimeUtc(), dokId}, kSendFailure);
}

void TKsefStore::SetInvoiceRef(int dokId, const QString& invoiceRef)
{
    // Until this is written, a pending row has its session but no reference, and a resumed run has
    // to look the invoice up by its digest.
    ExecBound(m_db, QStringLiteral("UPDATE `ksef_dokument` SET `invoice_ref` = :p1 WHERE `dok_id` = :p2"),
              {invoiceRef, dokId}, kSendFailure);
}

void TKsefStore::MarkAccepted(int dokId, const QString& nrKsef, const QDateTime& acceptedAt, const QByteArray& upo)
{
    // Ten digits, eight digits, twelve and two upper-case hex digits, joined by hyphens. A single
    // lower-case hex letter is enough to be refused, and nothing is written then.
    static const QRegularExpression form(QStringLiteral("^\\d{10}-\\d{8}-[0-9A-F]{12}-[0-9A-F]{2}$"));
    if (!form.match(nrKsef).hasMatch())
        throw KvError(QStringLiteral("KSeF podał nieprawidłowy numer faktury: %1").arg(QuoteForMessage(nrKsef)));
    // Without a valid acceptance time the present one is used. An empty UPO is stored as NULL, so
    // a missing confirmation does not look like a stored one.
    ExecBound(m_db,
              QStringLiteral("UPDATE `ksef_dokument` SET `stan` = :p1, `nr_ksef` = :p2, `accepted_at` = :p3, `upo` = :p4, "
                             "`error_code` = NULL, `error_text` = NULL WHERE `dok_id` = :p5"),
              {static_cast<int>(TKsefStan::Accepted), nrKsef,
               (acceptedAt.isValid() ? acceptedAt : QDateTime::currentDateTimeUtc()).toUTC(),
               upo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(upo), dokId},
              kSendFailure);
}

void TKsefStore::SetUpo(int dokId, const QByteArray& upo)
{
    // Adds the confirmation afterwards and leaves the state and number as they are.
    ExecBound(m_db, QStringLiteral("UPDATE `ksef_dokument` SET `upo` = :p1 WHERE `dok_id` = :p2"), {upo, dokId}, kSendFailure);
}

void TKsefStore::MarkRejected(int dokId, int code, const QString& text)
{
    // The code is an HTTP status when the upload was refused and a KSeF invoice status when the
    // invoice was. The session and invoice references stay in the row.
    ExecBound(m_db,
              QStringLiteral("UPDATE `ksef_dokument` SET `stan` = :p1, `error_code` = :p2, `error_text` = :p3 "
                             "WHERE `dok_id` = :p4"),
              {static_cast<int>(TKsefStan::Rejected), code, text, dokId}, kSendFailure);
}

void TKsefStore::MarkOffline(int dokId, const QString& offlineCert)
{
    // A null string is turned into an empty one so that it is not bound as NULL: the column must
    // hold something for the invoice to keep its offline mark once it is pending.
    ExecBound(m_db,
              QStringLiteral("UPDATE `ksef_dokument` SET `stan` = :p1, `offline_cert` = :p2 WHERE `dok_id` = :p3"),
              {static_cast<int>(TKsefStan::Offline), offlineCert.isNull() ? QString(QLatin1String("")) : offlineCert, dokId},
              kSendFailure);
}

QList<int> TKsefStore::DocumentsIn(const QList<TKsefStan>& states)
{
    // The result follows the order of `states`, with ascending ids inside each; a state listed
    // twice would give its documents twice.
    QList<int> out;
    for (TKsefStan st : states) {
        QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT `dok_id` FROM `ksef_dokument` WHERE `stan` = :p1 ORDER BY `dok_id`"),
                                {static_cast<int>(st)}, QStringLiteral("Nie udało się odczytać stanu KSeF dokumentów: %1"));
        while (q.next())
            out << q.value(0).toInt();
    }
    return out;
}

bool TKsefStore::DropUnsentFile(int dokId)
{
    // The state is tested in the DELETE itself, so a row that has just become pending is not lost.
    // False means there was no row or it was in another state.
    QSqlQuery q = ExecBound(m_db, QStringLiteral("DELETE FROM `ksef_dokument` WHERE `dok_id` = :p1 AND `stan` = :p2"),
                            {dokId, static_cast<int>(TKsefStan::Unsent)},
                            QStringLiteral("Nie udało się usunąć pliku e-faktury: %1"));
    return q.numRowsAffected() > 0;
}
