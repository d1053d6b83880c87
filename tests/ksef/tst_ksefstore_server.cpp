/*
 * Runs the shared CheckKsefStore cases on a MariaDB database, once the server parameters are known
 * to be valid.
 */
#include <QtTest>

#include "support/ksefstorecheck.h"
#include "support/storagetest.h"

class TstKsefStoreServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(ServerParams().valid(), "the MariaDB test server is not configured: run through ctest");
    }

    void stateTableOnMariaDb()
    {
        // Declared before the fixture so that it is destroyed after it, when the connection is
        // gone.
        TServerDatabase sdb("ksefstore");
        TModuleFixture f;
        f.module->OpenDatabase(f.module->MainADConnection(), f.AddDef(sdb.Def()));
        CheckKsefStore(f.module->MainADConnection().Db(), f.DbMain(), "MySQL");
    }
};

QTEST_GUILESS_MAIN(TstKsefStoreServer)
#include "tst_ksefstore_server.moc"
