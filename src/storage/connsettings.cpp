#include "storage/connsettings.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "document/kverror.h"
#include "storage/dbtransaction.h"

TConnDbSettings::TConnDbSettings(const QSqlDatabase& db, QString tableName)
    : m_db(db), m_table(std::move(tableName))
{
}

TConnDbSettings::~TConnDbSettings()
{
    SaveOnDestroy();
}

void TConnDbSettings::Load()
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT `name`, `type`, `value` FROM `%1`").arg(m_table)))
        throw KvError(QStringLiteral("TDBSettings.Load: ") + q.lastError().text());
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (name.isEmpty())
            continue;
        TData* item = AddItemIfDoesntExists(name);
        try {
            if (q.value(2).isNull())
                item->SetEmpty();
            else
                item->SetFromBytes(static_cast<TDataType>(q.value(1).toInt()), q.value(2).toByteArray());
        } catch (const KvError&) {
            item->SetEmpty();
        }
        item->SetChanged(false);
    }
}

void TConnDbSettings::Save()
{
    if (!NeedSave())
        return;
    TDbTransaction tr(m_db);
    for (int i = 0; i < Count(); ++i) {
        TData* item = Item(i);
        if (!item->SChanged())
            continue;
        QSqlQuery find(m_db);
        find.prepare(QStringLiteral("SELECT `sett_id` FROM `%1` WHERE `name` = :n").arg(m_table));
        find.bindValue(QStringLiteral(":n"), item->SName());
        if (!find.exec())
            throw KvError(QStringLiteral("TDBSettings.Save: ") + find.lastError().text());
        const qint64 id = find.next() ? find.value(0).toLongLong() : 0;
        QSqlQuery w(m_db);
        if (id > 0) {
            w.prepare(QStringLiteral("UPDATE `%1` SET `type` = :t, `value` = :v WHERE `sett_id` = :id").arg(m_table));
            w.bindValue(QStringLiteral(":id"), id);
        } else {
            w.prepare(QStringLiteral("INSERT INTO `%1` (`name`, `type`, `value`) VALUES (:n, :t, :v)").arg(m_table));
            w.bindValue(QStringLiteral(":n"), item->SName());
        }
        w.bindValue(QStringLiteral(":t"), static_cast<int>(item->SType()));
        w.bindValue(QStringLiteral(":v"), item->SData().isNull() ? QByteArray("") : item->SData());
        if (!w.exec())
            throw KvError(QStringLiteral("TDBSettings.Save: ") + w.lastError().text());
    }
    tr.Commit();
    for (int i = 0; i < Count(); ++i)
        Item(i)->SetChanged(false);
}

void TConnDbSettings::DeleteStored(const QString& name)
{
    TDbTransaction tr(m_db);
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM `%1` WHERE `name` = :n").arg(m_table));
    q.bindValue(QStringLiteral(":n"), name);
    if (!q.exec())
        throw KvError(QStringLiteral("TDBSettings.DeleteStored: ") + q.lastError().text());
    tr.Commit();
}

TBasicConnSettings::TBasicConnSettings()
{
    // Defaults of the per-user values the connection module reads.
    m_reg.SetBool(QStringLiteral("DbCreateConnDef"), true);
    m_reg.SetStr(QStringLiteral("DbConnDef"), QString());
    m_reg.SetBool(QStringLiteral("DbAutoConnect"), true);
    m_reg.SetBool(QStringLiteral("DbSequentialReading"), false);
}

TBasicConnSettings::~TBasicConnSettings() = default;

TVariableList* TBasicConnSettings::OpenDbSettings(QSqlDatabase& db, bool isMain)
{
    CloseDbSettings(isMain);
    auto list = std::make_unique<TConnDbSettings>(db, TableName);
    // The manager's own database defaults; stored rows override them.
    list->SetInt(QStringLiteral("ManagerDbVersion"), 0);
    list->SetInt(QStringLiteral("AppDbVersion"), 0);
    list->SetInt(QStringLiteral("LastUserId"), 0);
    list->SetDateTimeDays(QStringLiteral("LastUserLoginDate"), 0);
    list->SetBool(QStringLiteral("AutoLoginIfNoPass"), false);
    list->SetDateTimeDays(QStringLiteral("LastDbBackupDate"), 0);
    list->Load();
    (isMain ? m_main : m_sec) = std::move(list);
    return (isMain ? m_main : m_sec).get();
}

TVariableList* TBasicConnSettings::DbSettings(bool isMain)
{
    return (isMain ? m_main : m_sec).get();
}

void TBasicConnSettings::CloseDbSettings(bool isMain)
{
    auto& list = isMain ? m_main : m_sec;
    if (!list)
        return;
    try {
        list->Save();
    } catch (const KvError&) {
    }
    list.reset();
}
