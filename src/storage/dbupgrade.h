#pragma once

#include <functional>

#include <QSqlDatabase>
#include <QString>

#include "storage/schema.h"

class TVariableList;

// Brings the application tables from any older version to AppDbVersion, one numbered step per
// transaction. The version is the database setting `AppDbVersion`.
class TAppDataUpdater {
public:
    static constexpr int AppDbVersion = 16;

    TAppDataUpdater(QSqlDatabase& db, TVariableList* dbSettings, const QString& driverBaseId);

    // Log lines: sender ("AppDataUpdater", "Update_8") and text.
    std::function<void(const QString& sender, const QString& text)> FLogInfo;
    // Makes the backup the runner asks for before the first step; throws to stop the upgrade.
    std::function<void()> FMakeBackup;

    // Runs the steps the database lacks; returns the number of the last step run (0 for none).
    int CallNeededUpdates(bool doBackup);
    // Runs step n (1..AppDbVersion) in its own transaction and stores n as the version.
    void RunStep(int n);

    void Update_1();
    void Update_2();
    void Update_3();
    void Update_4();
    void Update_5();
    void Update_6();
    void Update_7();
    void Update_8();
    void Update_9();
    void Update_10();
    void Update_11();
    void Update_12();
    void Update_13();
    void Update_14();
    void Update_15();
    void Update_16();

    // Replaces the filling of empty numbering scheme names in step 2 (by default the numbering
    // module's AutoUpdateEmptySymbolsInTableNumer); an empty function restores the default.
    static void SetEmptyNumerSymbolFiller(std::function<void(QSqlDatabase&)> filler);

private:
    void Log(const QString& text, const QString& sender = QStringLiteral("AppDataUpdater"));
    void Exec(const QString& sql);
    // SQLite rebuilds (see the .cpp).
    void RebuildByRename(const TTableScript& script, const QStringList& dropIndexes, bool dropAllIndexes);
    void RebuildThroughScratch(const TTableScript& script, const QStringList& newColumns,
                               const QStringList& initialValues, const std::function<void()>& probe = {});
    int ForeignKeysPragma();
    void AddStockLotIndex();
    // Step 13: payment amounts as wide as the documents' amounts.
    void WidenPaymentAmounts();
    // Step 14: the obsolete currency code BYR becomes BYN where nothing uses it.
    void ReplaceObsoleteCurrencyCodes();
    // Step 15: units and payment forms found by their text regardless of letter case along an
    // index.
    void AddCaseInsensitiveTextIndexes();
    void WidenDocumentContent();

    QSqlDatabase m_db;
    TVariableList* m_settings;
    TDbDialect m_dialect;
};

// The structure-update hook of the application: takes the version from `dbSettings`, refuses a
// newer database, runs the missing steps (with a backup unless one was made during this
// opening) and adds the columns later modules need. Throws KvError with the messages of the
// upgrade.
void UpdateTablesCallback(QSqlDatabase& db, TVariableList* dbSettings, const QString& driverBaseId,
                          bool& backupMade, const std::function<void()>& makeBackup,
                          const std::function<void(const QString& sender, const QString& text)>& log);

// The refusal of a database made by a newer program.
QString NewerDatabaseMessage();
