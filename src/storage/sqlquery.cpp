#include "storage/sqlquery.h"

#include <QSqlDatabase>
#include <QSqlError>

#include "document/kverror.h"

QSqlQuery ExecBound(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw KvError(QStringLiteral("Błąd bazy danych: ") + q.lastError().text(), sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw KvError(QStringLiteral("Błąd bazy danych: ") + q.lastError().text(), sql);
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
