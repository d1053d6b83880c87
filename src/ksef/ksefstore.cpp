#include "ksef/ksefstore.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QVariant>

#include "document/kverror.h"
#include "storage/dbtransaction.h"
#include "storage/sqlquery.h"

namespace {

const char* const kColumns = "`dok_id`, `stan`, `fa3`, `fa3_sha256`, `nr_ksef`, `session_ref`, `invoice_ref`, "
                             "`sent_at`, `accepted_at`, `upo`, `error_code`, `error_text`, `offline_cert`, "
                             "`claimed_by`, `claimed_at`";

TKsefStan StanOf(int v)
{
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
    if (stan != TKsefStan::Unsent && stan != TKsefStan::Offline)
        throw KvError(QStringLiteral("Plik e-faktury można zapisać tylko jako niewysłany lub offline."));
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
    q.finish();
    const QString sha = Sha256Hex(fa3);
    const QString failure = QStringLiteral("Nie udało się zapisać pliku e-faktury: %1");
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
    QSqlQuery q = ExecBound(m_db,
                            QStringLiteral("UPDATE `ksef_dokument` SET `nr_ksef` = :p1, `stan` = :p2, `accepted_at` = :p3 "
                                           "WHERE `dok_id` = :p4"),
                            {nrKsef, static_cast<int>(TKsefStan::Accepted), acceptedAt.toUTC(), dokId},
                            QStringLiteral("Nie udało się zapisać numeru KSeF: %1"));
    if (q.numRowsAffected() == 0 && !Load(dokId))
        throw KvError(QStringLiteral("Dokument nie ma zapisanego pliku e-faktury, nie można nadać mu numeru KSeF."));
}
