/*
 * Reads the small lookup lists for the document dialogs straight from the database and keeps
 * nothing between calls. Each lookup sends one bound query through ExecBound, handing it the
 * Polish text for a read failure, and copies the result into plain values, so the caller holds no
 * open query. The stock lookup has two sources, the warehouse lots or the goods record, and they
 * differ in what a missing figure means.
 */
#include "masterdata/doklists.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "storage/sqlquery.h"

namespace {

// Columns that older databases lack read as null.
QVariant column(const QSqlQuery& q, const char* name)
{
    const int i = q.record().indexOf(QLatin1String(name));
    return i < 0 ? QVariant() : q.value(i);
}

} // namespace

QStringList LoadUnits(QSqlDatabase& db)
{
    QStringList out;
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `tekst` FROM `jm` ORDER BY `jm_id`"), {},
                            QStringLiteral("Nie można odczytać jednostek miary."));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QList<TRemarkText> LoadRemarkTexts(QSqlDatabase& db, int kind)
{
    QList<TRemarkText> out;
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `uwaga_id`, `symbol`, `tekst` FROM `uwaga` WHERE `typ` = ? ORDER BY `uwaga_id`"),
                            {kind}, QStringLiteral("Nie można odczytać tekstów uwag."));
    while (q.next())
        out << TRemarkText{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
    return out;
}

QString UnitTranslation(QSqlDatabase& db, const QString& unit, const QString& langCode)
{
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT l.`tekst` FROM `jm` j JOIN `jml` l ON l.`jm_id` = j.`jm_id` "
                                           "WHERE UPPER(j.`tekst`) = UPPER(?) AND UPPER(l.`jezyk`) = UPPER(?)"),
                            {unit.trimmed(), langCode}, QStringLiteral("Nie można odczytać tłumaczeń jednostek miary."));
    return q.next() ? q.value(0).toString() : QString();
}

std::optional<double> GoodsStock(QSqlDatabase& db, int towId, int storeId)
{
    const QString failed = QStringLiteral("Nie można odczytać stanu towaru.");
    if (storeId > 0) {
        QSqlQuery q = ExecBound(db, QStringLiteral("SELECT SUM(`quantity`) FROM `storeprod` WHERE `prod_id` = ? AND `stor_id` = ?"),
                                {towId, storeId}, failed);
        // SUM over no rows gives one row holding null, so a warehouse without lots of the goods
        // reads as 0, not as unknown.
        return q.next() && !q.value(0).isNull() ? q.value(0).toDouble() : 0.0;
    }
    // All columns are selected because naming `ilosc` or `usluga` would make the query fail on a
    // database that lacks it.
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT * FROM `towar` WHERE `towar_id` = ?"), {towId}, failed);
    if (!q.next())
        return std::nullopt;
    const QVariant ilosc = column(q, "ilosc");
    if (ilosc.isNull() || SqlBool(column(q, "usluga")))
        return std::nullopt;
    return ilosc.toDouble();
}
