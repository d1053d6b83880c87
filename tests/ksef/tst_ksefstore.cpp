/*
 * Runs the shared CheckKsefStore cases on the SQLite database that a fresh module opens at
 * startup.
 */
#include <QtTest>

#include "support/ksefstorecheck.h"
#include "support/storagetest.h"

class TstKsefStore : public QObject {
    Q_OBJECT

private slots:
    void stateTableOnSqlite()
    {
        TModuleFixture f;
        f.module->Startup();
        CheckKsefStore(f.module->MainADConnection().Db(), f.DbMain(), "SQLite");
    }
};

QTEST_GUILESS_MAIN(TstKsefStore)
#include "tst_ksefstore.moc"
