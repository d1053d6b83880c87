#include "storage/documentlist.h"

#include <QSqlQuery>
#include <QVariant>

#include "storage/sqlquery.h"

QList<TDocumentListRow> ListDocuments(QSqlDatabase& db)
{
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT `dok_id`, `dok_typ`, `numer`, `datawyst`, `datasprz`, `termin`, "
                                           "`kontr_id`, `waluta`, `dozaplaty`, `pozdozapl`, `guid` FROM `dokument` "
                                           "ORDER BY `dok_id`"),
                            {}, QStringLiteral("Nie można odczytać tabeli dokumentów."));
    auto text = [&](int col) { return q.value(col).isNull() ? QString() : q.value(col).toString(); };
    auto date = [&](int col) { return q.value(col).isNull() ? QDate() : q.value(col).toDate(); };
    auto money = [&](int col) {
        return q.value(col).isNull() ? std::nullopt : std::optional<Money>(Money::fromString(q.value(col).toString()));
    };
    QList<TDocumentListRow> rows;
    while (q.next()) {
        TDocumentListRow r;
        r.id = q.value(0).toInt();
        r.type = q.value(1).toInt();
        r.number = text(2);
        r.issued = date(3);
        r.sold = date(4);
        r.due = date(5);
        if (!q.value(6).isNull())
            r.customerId = q.value(6).toInt();
        r.currency = text(7);
        r.amount = money(8);
        r.left = money(9);
        r.guid = text(10);
        rows << r;
    }
    return rows;
}
