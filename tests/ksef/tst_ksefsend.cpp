/*
 * Runs the KsefSendCheck scenarios on a SQLite file against a local e-invoice server, then tests
 * the claims of TKsefStore, the lock on accepted invoices and the offline deadline. initTestCase
 * builds the server, module and database once for all slots. Qt Test runs slots in declaration
 * order, so rows left by one slot are visible to the next.
 */
#include <QtTest>

#include "support/ksefsendcheck.h"
#include "storage/documentlist.h"
#include "support/storagetest.h"

// The sending queue on a SQLite file shared with the command-line tool's processes.
class TstKsefSend : public QObject {
    Q_OBJECT

    KsefTestServer* m_server = nullptr;
    TModuleFixture* m_f = nullptr;
    QString m_file;

    // Reads the members afresh on each call, so initTestCase must have set m_server, m_f and
    // m_file first.
    KsefSendCheck check() { return {m_f->module->MainADConnection().Db(), m_file, QString(), *m_server}; }

private slots:
    void initTestCase()
    {
        m_server = new KsefTestServer;
        QVERIFY2(m_server->started(), "the local e-invoice server did not start");
        m_f = new TModuleFixture;
        m_file = m_f->dir.filePath(QStringLiteral("ksef.sqlite"));
        m_f->module->OpenDatabase(m_f->module->MainADConnection(), m_f->AddSqliteDef(m_file), true);
        check().configure();
    }
    void cleanupTestCase()
    {
        delete m_f;
        delete m_server;
    }

    void killBetweenSendAndAnswer() { check().killBetweenSendAndAnswer(); }
    void twoWorkstationsAtOnce() { check().twoWorkstationsAtOnce(); }

    // An invoice that has gone to KSeF is only corrected, never changed or deleted.
    void sentInvoiceIsNeitherChangedNorDeleted()
    {
        QSqlDatabase db = m_f->module->MainADConnection().Db();
        QSqlQuery q(db);
        // MIN yields one row even without a match, holding NULL, which toInt turns into 0. The id
        // > 0 check is therefore what catches a missing accepted invoice.
        QVERIFY(q.exec("SELECT MIN(k.dok_id) FROM ksef_dokument k JOIN dokument d ON d.dok_id = k.dok_id WHERE k.stan = 2"));
        QVERIFY(q.next());
        const int id = q.value(0).toInt();
        QVERIFY(id > 0);
        // Ends the SELECT so that it holds no read lock on the file during the delete.
        q.finish();
        try {
            DeleteDocument(db, id);
            QFAIL("an accepted invoice was deleted");
        } catch (const KvError& e) {
            QVERIFY(e.message().contains(QStringLiteral("przyjęta przez KSeF")));
        }
        QVERIFY_THROWS_EXCEPTION(KvError, RefuseIfSentToKsef(db, id, QStringLiteral("zmienić")));
        RefuseIfSentToKsef(db, 999999, QStringLiteral("zmienić")); // no row: nothing to refuse
    }
    void refusedAndNumberless() { check().refusedAndNumberless(); }
    void unavailableThenOffline() { check().unavailableThenOffline(); }

    void claimIsExclusive()
    {
        TKsefStore store(m_f->module->MainADConnection().Db());
        store.StoreFa3(41, KsefTestInvoice(QStringLiteral("CLAIM/41")));
        QVERIFY(store.Claim(41, QStringLiteral("other-host/1")));
        QVERIFY(!store.Claim(41, QStringLiteral("other-host/2")));
        store.Release(41, QStringLiteral("other-host/1"));
        // A claim of a process of this host that has ended is taken over at once.
        QVERIFY(store.Claim(41, QSysInfo::machineHostName() + QStringLiteral("/999999999")));
        QVERIFY(store.Claim(41, TKsefStore::SenderId()));
        // A live claim elsewhere stays unless it is stale.
        store.Release(41, TKsefStore::SenderId());
        QVERIFY(store.Claim(41, QStringLiteral("other-host/3")));
        // The last argument limits the age of a claim: with 900 the claim just made is too young
        // to take over, with -1 even an age of 0 is past the limit.
        QVERIFY(!store.Claim(41, TKsefStore::SenderId(), 900));
        QVERIFY(store.Claim(41, TKsefStore::SenderId(), -1));
    }

    void offlineDeadlineIsTheNextWorkingDay_data()
    {
        QTest::addColumn<QDate>("issued");
        QTest::addColumn<QDate>("deadline");
        QTest::newRow("Wednesday") << QDate(2025, 7, 8) << QDate(2025, 7, 9);
        QTest::newRow("Friday") << QDate(2025, 7, 11) << QDate(2025, 7, 14);
        // 24 to 26 December are public holidays and the 27th is a Sunday, which leaves Monday the
        // 28th.
        QTest::newRow("before Christmas") << QDate(2026, 12, 23) << QDate(2026, 12, 28);
        QTest::newRow("Easter Saturday") << QDate(2026, 4, 4) << QDate(2026, 4, 7);
    }
    void offlineDeadlineIsTheNextWorkingDay()
    {
        QFETCH(QDate, issued);
        QFETCH(QDate, deadline);
        QCOMPARE(KsefOfflineDeadline(issued), deadline);
    }
};

QTEST_GUILESS_MAIN(TstKsefSend)
#include "tst_ksefsend.moc"
