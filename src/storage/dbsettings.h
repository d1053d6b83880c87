#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include "document/variablelist.h"

class TSecretStore;

// A settings list kept in the settings table of an open database (sett_id, name, type, value),
// shared by every workstation that uses the database.
//
// Saving writes only the items changed on this workstation, so two workstations that change
// different names never undo each other. A default that was never stored is written only when
// the table still has no row of that name; when another workstation stored one meanwhile, its
// value is taken instead. Failures of saving and deleting are raised, never swallowed. Names
// listed as secret (passwords) never reach the table: their values live in the per-user secret
// store, and a secret found in the table (an older database) is moved there and its row
// removed.
class TDBSettings : public TVariableList {
public:
    // The table name must be a plain SQL identifier; it comes from the program, not from users.
    TDBSettings(const QSqlDatabase& db, const QString& tableName);
    ~TDBSettings() override;

    void DeleteStored(const QString& name) override;
    void Save() override;
    void Load() override;

    // `scope` tells databases apart inside the secret store (see SecretScope).
    void SetSecrets(TSecretStore* store, const QString& scope, const QStringList& names);
    bool IsSecret(const QString& name) const;
    // Driver, host, port and database name of the connection.
    static QString SecretScope(const QSqlDatabase& db);
    // Where the secret store keeps the secret setting `name` of that database.
    static QString SecretIdFor(const QSqlDatabase& db, const QString& name);

    const QString& TableName() const { return m_table; }
    // Raises KvError unless the name is a plain SQL identifier.
    static void CheckTableName(const QString& tableName);
    QSqlDatabase Database() const { return m_db; }

protected:
    // The row operations, one statement each, all with bound values.
    virtual QSqlQuery OpenAll();
    virtual qint64 FindKey(const QString& name);
    virtual void InsertRow(const TData& item);
    virtual void UpdateRow(qint64 key, const TData& item);
    virtual void DeleteRow(qint64 key);

    void ItemChanged(TData* item) override;

private:
    QString secretId(const QString& name) const;
    bool takeStoredValue(TData* item, qint64 key);

    QSqlDatabase m_db;
    QString m_table;
    QString m_quotedTable;
    // Upper-cased names holding defaults that the table did not have at load time.
    QSet<QString> m_unstoredDefaults;
    TSecretStore* m_secrets = nullptr;
    QString m_secretScope;
    QSet<QString> m_secretNames; // upper-cased
    bool m_loading = false;
};
