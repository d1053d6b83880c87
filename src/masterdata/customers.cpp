/*
 * Reads customers from `kontrahent` as the short record a document takes for its buyer, and reads
 * or changes a customer's e-mail address. Both record loaders share one column list and one row
 * reader, so a column is tied to its field only by its position. Each public function runs a
 * single statement on the caller's connection.
 */
#include "masterdata/customers.h"

#include <QSqlQuery>
#include <QVariant>

#include "document/kverror.h"
#include "storage/sqlquery.h"

namespace {

// The customer columns in the order readCustomer takes them; `termin` only where selected.
const char* const kCustomerColumns = "k.`kontr_id`, k.`nazwa`, k.`adres`, k.`kraj`, k.`nip`, k.`rabat`";

TCustomer readCustomer(const QSqlQuery& q)
{
    TCustomer c;
    c.id = q.value(0).toInt();
    c.nazwa = q.value(1).toString();
    c.adres = q.value(2).toString();
    c.kraj = q.value(3).toString();
    c.nip = q.value(4).toString();
    // A NULL discount becomes a default Money instead of being parsed from empty text.
    c.rabat = q.value(5).isNull() ? Money() : Money::fromString(q.value(5).toString());
    return c;
}

} // namespace

std::optional<TCustomer> LoadCustomer(QSqlDatabase& db, int kontrId)
{
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT %1, k.`termin` FROM `kontrahent` k WHERE k.`kontr_id` = ?")
                                .arg(QLatin1String(kCustomerColumns)),
                            {kontrId});
    if (!q.next())
        return std::nullopt;
    TCustomer c = readCustomer(q);
    // Position 6 is `termin`, added after the six shared columns. NULL or a negative value such as
    // -1 leaves the term unset; 0 is kept.
    if (!q.value(6).isNull() && q.value(6).toInt() >= 0)
        c.termin = q.value(6).toInt();
    return c;
}

QList<TCustomer> LoadGroupMembers(QSqlDatabase& db, int grupId)
{
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT %1 FROM `kontr_gr` g JOIN `kontrahent` k ON k.`kontr_id` = g.`kontr_id` "
                                           "WHERE g.`grup_id` = ? ORDER BY k.`kontr_id`")
                                .arg(QLatin1String(kCustomerColumns)),
                            {grupId}, QStringLiteral("Nie można odczytać członków grupy kontrahentów."));
    QList<TCustomer> members;
    while (q.next())
        members << readCustomer(q);
    return members;
}

std::optional<QString> CustomerEmail(QSqlDatabase& db, int kontrId)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `email` FROM `kontrahent` WHERE `kontr_id` = ?"), {kontrId},
                            QStringLiteral("Nie można odczytać danych kontrahenta."));
    if (!q.next())
        return std::nullopt;
    // A stored NULL comes back as empty text, so only a missing customer gives nothing.
    return q.value(0).toString();
}

void SetCustomerEmail(QSqlDatabase& db, int kontrId, const QString& email)
{
    // An unknown id matches no row and changes nothing.
    ExecBound(db, QStringLiteral("UPDATE `kontrahent` SET `email` = ? WHERE `kontr_id` = ?"), {email, kontrId},
              QStringLiteral("Nie można zapisać adresu e-mail kontrahenta."));
}
