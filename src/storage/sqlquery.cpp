#include "storage/sqlquery.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>

#include "document/kverror.h"

namespace {

[[noreturn]] void fail(const QSqlQuery& q, const QString& sql, const QString& failure)
{
    const QString driver = q.lastError().text();
    if (failure.isEmpty())
        throw KvError(QStringLiteral("Błąd bazy danych: ") + driver, sql);
    const QString message = failure.contains(QLatin1String("%1")) ? failure.arg(driver) : failure;
    throw KvError(message, driver + QLatin1Char('\n') + sql);
}

} // namespace

QSqlQuery ExecBound(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& failure)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        fail(q, sql, failure);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        fail(q, sql, failure);
    return q;
}

QSqlQuery ExecSql(QSqlDatabase& db, const QString& sql, const QString& failure)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q, sql, failure);
    return q;
}

bool SqlBool(const QVariant& v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("true") || s.toInt() != 0;
    }
    return v.toInt() != 0;
}

QDateTime SqlDateTime(const QVariant& v)
{
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    QString s = v.toString().trimmed();
    if (s.isEmpty())
        return QDateTime();
    s.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    return dt;
}
