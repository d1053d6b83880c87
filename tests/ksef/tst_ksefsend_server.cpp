/*
 * Runs three of the KsefSendCheck scenarios on a MariaDB test database, with a local e-invoice
 * server answering. initTestCase stops early without server parameters, and otherwise creates the
 * members that each check() call reads.
 */
#include <QtTest>

#include "support/ksefsendcheck.h"
#include "support/storagetest.h"

// The sending queue on MariaDB shared with the command-line tool's processes (two
// workstations on one server).
class TstKsefSendServer : public QObject {
    Q_OBJECT

    KsefTestServer* m_server = nullptr;
    TServerDatabase* m_sdb = nullptr;
    TModuleFixture* m_f = nullptr;

    KsefSendCheck check()
    {
        const TServerParams p = ServerParams();
        // The two-argument arg() fills %1 and %2 in one pass, then the port and the name take %3
        // and %4. The password stays out of the URL and travels as its own field.
        const QString target = QStringLiteral("mysql://%1@%2:%3/%4?tls=off").arg(p.user, p.host).arg(p.port).arg(m_sdb->Name());
        return {m_f->module->MainADConnection().Db(), target, p.password, *m_server};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(ServerParams().valid(), "the MariaDB test server is not configured: run through ctest");
        m_server = new KsefTestServer;
        QVERIFY2(m_server->started(), "the local e-invoice server did not start");
        m_sdb = new TServerDatabase(QStringLiteral("ksefsend"));
        m_f = new TModuleFixture;
        m_f->module->OpenDatabase(m_f->module->MainADConnection(), m_f->AddDef(m_sdb->Def()));
        check().configure();
    }
    void cleanupTestCase()
    {
        // The module has its connection open on the database of m_sdb, so it goes first.
        delete m_f;
        delete m_sdb;
        delete m_server;
    }

    void killBetweenSendAndAnswer() { check().killBetweenSendAndAnswer(); }
    void twoWorkstationsAtOnce() { check().twoWorkstationsAtOnce(); }
    void refusedAndNumberless() { check().refusedAndNumberless(); }
};

QTEST_GUILESS_MAIN(TstKsefSendServer)
#include "tst_ksefsend_server.moc"
