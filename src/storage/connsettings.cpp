/*
 * Keeps named settings in a database table and holds one such list for each of two connections.
 * Loading turns rows into typed items; saving writes back only the items flagged as changed, so
 * that flag ties the two directions together. Opening a list first closes the one already in its
 * slot, then sets defaults, then reads the table. A pointer handed out for a slot is valid only
 * until that slot is closed or opened again.
 */
#include "storage/connsettings.h"

#include <QSqlQuery>
#include <QVariant>

#include "document/kverror.h"
#include "document/settingnames.h"
#include "storage/dbtransaction.h"
#include "storage/sqlquery.h"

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
    QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT `name`, `type`, `value` FROM `%1`").arg(m_table));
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
            // A value that cannot be decoded becomes empty instead of stopping the load. The flag
            // is cleared below, so the stored row stays untouched until the item is changed.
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
        QSqlQuery find =
            ExecBound(m_db, QStringLiteral("SELECT `sett_id` FROM `%1` WHERE `name` = :n").arg(m_table), {item->SName()});
        // 0 stands for "no row of that name": an id above 0 leads to the UPDATE, otherwise the
        // item is inserted.
        const qint64 id = find.next() ? find.value(0).toLongLong() : 0;
        const int type = static_cast<int>(item->SType());
        // A null QByteArray would be bound as SQL NULL; the non-null empty array stores an empty
        // value.
        const QByteArray value = item->SData().isNull() ? QByteArray("") : item->SData();
        if (id > 0)
            ExecBound(m_db, QStringLiteral("UPDATE `%1` SET `type` = :t, `value` = :v WHERE `sett_id` = :id").arg(m_table),
                      {type, value, id});
        else
            ExecBound(m_db, QStringLiteral("INSERT INTO `%1` (`name`, `type`, `value`) VALUES (:n, :t, :v)").arg(m_table),
                      {item->SName(), type, value});
    }
    tr.Commit();
    // Flags are cleared only after the commit. If a statement throws, they stay set and the next
    // Save writes the same items again.
    for (int i = 0; i < Count(); ++i)
        Item(i)->SetChanged(false);
}

void TConnDbSettings::DeleteStored(const QString& name)
{
    TDbTransaction tr(m_db);
    // Only the row goes; the item stays in memory, and if it is changed later, Save finds no id
    // and inserts it anew.
    ExecBound(m_db, QStringLiteral("DELETE FROM `%1` WHERE `name` = :n").arg(m_table), {name});
    tr.Commit();
}

TBasicConnSettings::TBasicConnSettings()
{
    // Defaults of the per-user values the connection module reads.
    m_reg.SetBool(Stng::DbCreateConnDef, true);
    m_reg.SetStr(Stng::DbConnDef, QString());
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
    list->SetInt(Stng::AppDbVersion, 0);
    list->SetInt(Stng::LastUserId, 0);
    list->SetDateTimeDays(Stng::LastUserLoginDate, 0);
    list->SetBool(Stng::AutoLoginIfNoPass, false);
    list->SetDateTimeDays(Stng::LastDbBackupDate, 0);
    // The list reaches its slot only once Load has returned, so an exception here leaves the slot
    // empty.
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
