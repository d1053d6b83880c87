#pragma once

#include <memory>

#include <QSqlDatabase>
#include <QString>

#include "document/variablelist.h"

// What the connection module needs of the settings stores: the per-user list (`DbConnDef`,
// `DbAutoConnect`, `DbCreateConnDef`, `DbSequentialReading`) and the database list of each
// of its two connections. The program hands in its settings manager through this interface.
class TConnSettings {
public:
    virtual ~TConnSettings() = default;

    virtual TVariableList& RegMain() = 0;
    // Writes the per-user list at once (after `DbConnDef` changes).
    virtual void SaveRegMain() = 0;

    // Opens (or re-opens) the database list of the main or the secondary connection.
    virtual TVariableList* OpenDbSettings(QSqlDatabase& db, bool isMain) = 0;
    // The open list, or nullptr.
    virtual TVariableList* DbSettings(bool isMain) = 0;
    // Saves (errors ignored) and frees the list.
    virtual void CloseDbSettings(bool isMain) = 0;
};

// The database settings list of one connection, kept in its `settings` table. Saving writes
// the changed items only, each with bound values, inside one transaction (joining a transaction
// already open on the connection), and reports failures as KvError.
class TConnDbSettings : public TVariableList {
public:
    TConnDbSettings(const QSqlDatabase& db, QString tableName);
    ~TConnDbSettings() override;

    void DeleteStored(const QString& name) override;
    void Save() override;
    void Load() override;

private:
    QSqlDatabase m_db;
    QString m_table;
};

// A complete TConnSettings on its own: the per-user values in memory (or in a store the caller
// loads and saves), the database lists in the connections' `settings` tables. Used by tools
// and tests and until the program's settings manager is handed in.
class TBasicConnSettings : public TConnSettings {
public:
    TBasicConnSettings();
    ~TBasicConnSettings() override;

    TVariableList& RegMain() override { return m_reg; }
    void SaveRegMain() override { ++m_regSaves; }
    TVariableList* OpenDbSettings(QSqlDatabase& db, bool isMain) override;
    TVariableList* DbSettings(bool isMain) override;
    void CloseDbSettings(bool isMain) override;

    int RegSaveCount() const { return m_regSaves; }
    QString TableName = QStringLiteral("settings");

private:
    TMemorySettings m_reg;
    int m_regSaves = 0;
    std::unique_ptr<TConnDbSettings> m_main;
    std::unique_ptr<TConnDbSettings> m_sec;
};
