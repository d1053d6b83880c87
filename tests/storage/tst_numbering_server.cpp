/*
 * Issues document numbers and logs users in on a server database that initTestCase sets up and
 * opens through the module's main connection. The tests share that connection; init empties the
 * document and scheme tables before each of them, but user rows stay as the last test left them.
 * With KV_NUM_WORKER set, main runs a numbering worker instead of the tests. Two tests start
 * several workers through RunWorkers and then judge them by the rows left in the tables.
 */
#include <QtTest>

#include <QSqlQuery>

#include "document/dokleaves.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "storage/dbtransaction.h"
#include "storage/numbering.h"
#include "storage/users.h"
#include "support/numberingtest.h"
#include "support/storagetest.h"

// Numbers and logins on a server database shared by several workstations: four processes issue
// from one scheme at once, make the first scheme of a type at once, and the counters, periods
// and user rows read and write in the server's own types.
class TstNumberingServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TServerDatabase> m_server;
    std::unique_ptr<TModuleFixture> m_fixture;
    QSqlDatabase m_db;

    // A failed query or an empty result gives -1, which a count(*) cannot return, so an error is
    // not mistaken for a count.
    int Count(const QString& sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // Loads the schemes afresh, so the answer comes from the database and not from the TNumbering
    // under test. The row is copied because n ends with this call; an unknown id gives a default
    // row.
    TNumerRow Stored(int numId)
    {
        TNumbering n(m_db);
        n.Refresh();
        const TNumerRow* r = n.Find(numId);
        return r ? *r : TNumerRow();
    }

private slots:
    void initTestCase()
    {
        try {
            m_server = std::make_unique<TServerDatabase>(QStringLiteral("numbering"));
            m_fixture = std::make_unique<TModuleFixture>();
            const QString def = m_fixture->AddDef(m_server->Def());
            m_fixture->module->OpenDatabase(m_fixture->module->MainADConnection(), def);
        } catch (const KvError& e) {
            QFAIL(qPrintable(e.message() + QLatin1Char(' ') + e.detail()));
        }
        m_db = m_fixture->module->MainADConnection().Db();
        QVERIFY(m_db.isOpen());
    }

    void init()
    {
        QSqlQuery q(m_db);
        QVERIFY(q.exec("DELETE FROM dokument"));
        QVERIFY(q.exec("DELETE FROM numer"));
    }

    void cleanupTestCase()
    {
        // The copied handle goes first, because Qt expects no QSqlDatabase copies to remain when a
        // connection is removed. The fixture follows while its server database still exists.
        m_db = QSqlDatabase();
        m_fixture.reset();
        m_server.reset();
    }

    // The late document of the previous month and the NULLs of the period on the server.
    void monthlySequence()
    {
        TNumerRow s;
        s.symbol = "Faktury";
        s.dok_typ = 30;
        s.prefix = "F/";
        s.sufix = "/%m/%r";
        s.numer = 15;
        s.reset_month = true;
        s.last_month = 5;
        s.last_year = 2024;
        TNumbering n(m_db);
        n.Insert(s);
        // The scheme stands at 15 for May. The first June document restarts at 1 and the 15 is
        // kept aside, so the late May document takes it. June goes on with 2; the second late May
        // document finds nothing kept aside and takes 3 from the running counter. That leaves 4 as
        // the next number and last_month_num null.
        const QList<QPair<QDate, QString>> steps = {{QDate(2024, 6, 3), "F/0001/06/24"},
                                                    {QDate(2024, 5, 30), "F/0015/05/24"},
                                                    {QDate(2024, 6, 4), "F/0002/06/24"},
                                                    {QDate(2024, 5, 31), "F/0003/05/24"}};
        for (const auto& [date, number] : steps) {
            auto dok = DokClassFor(30);
            dok->SetDataWyst(date);
            dok->NumerId = s.num_id;
            TDbTransaction tr(m_db);
            QCOMPARE(n.IssueNumber(*dok).numer, number);
            tr.Commit();
        }
        const TNumerRow r = Stored(s.num_id);
        QCOMPARE(r.numer, 4);
        QCOMPARE(r.last_month, std::optional<int>(6));
        QVERIFY(!r.last_month_num);
        QVERIFY(r.reset_month && !r.reset_year);
    }

    void concurrentIssues()
    {
        TNumerRow s;
        s.symbol = "Faktury";
        s.dok_typ = numtest::kDokTyp;
        s.prefix = "F/";
        s.sufix = "/%m/%R";
        s.numer = 1;
        s.reset_month = true;
        s.last_month = 5;
        s.last_year = 2024;
        TNumbering(m_db).Insert(s);
        // The expected total leaves out one issue in ten: 50 - 50 / 10 = 45 for each worker, 180
        // in all. The counters must then run from 1 to 180 in ascending order without a gap, and
        // the scheme must stand at 181.
        const int workers = 4, each = 50;
        int committed = 0;
        QTemporaryDir scratch;
        try {
            committed =
                numtest::RunWorkers("mysql", m_server->Name(), s.num_id, workers, each, scratch.path());
        } catch (const KvError& e) {
            QFAIL(e.what());
        }
        QCOMPARE(committed, workers * (each - each / 10));
        const numtest::TStoredNumbers stored = numtest::StoredNumbers(m_db);
        QCOMPARE(stored.counters.size(), committed);
        for (int i = 0; i < committed; ++i)
            QCOMPARE(stored.counters[i], i + 1);
        QCOMPARE(QSet<QString>(stored.numbers.begin(), stored.numbers.end()).size(), committed);
        QCOMPARE(Stored(s.num_id).numer, committed + 1);
    }

    // init has emptied numer, so the four workers start without a scheme, and the ids they report
    // must all be that of the single row. The row count is checked first because front() needs a
    // non-empty list.
    void concurrentSchemeCreation()
    {
        QStringList ids;
        QTemporaryDir scratch;
        try {
            numtest::RunWorkers("mysql", m_server->Name(), -1, 4, 0, scratch.path(), "create", &ids);
        } catch (const KvError& e) {
            QFAIL(e.what());
        }
        QCOMPARE(Count("SELECT count(*) FROM numer"), 1);
        TNumbering n(m_db);
        n.Refresh();
        QCOMPARE(ids, QStringList(4, QString::number(n.Rows().front().num_id)));
    }

    void loginOnServer()
    {
        TUser user;
        user.SetConnection(m_db, m_fixture->DbMain());
        QVERIFY(user.LoginOnOpen());
        QCOMPARE(user.StatusText(), QStringLiteral("Użytkownik: Administrator "));
        QVERIFY(user.HasPermission(1014));
        // The moment of this login is what the next login reads.
        TUser again;
        again.SetConnection(m_db, m_fixture->DbMain());
        again.Login(1);
        QVERIFY(again.LoggedIn().isValid());
        // The absolute value allows a stored moment slightly ahead of the local clock. A time
        // shifted by one hour in a zone conversion would be 3600 seconds off and fail.
        QVERIFY(qAbs(again.LoggedIn().secsTo(QDateTime::currentDateTime())) < 60);
        // A digest fits the server's column.
        TUser::SetPassword(m_db, 1, QStringLiteral("długie hasło administratora"));
        QVERIFY(TUser::HasPassword(m_db, 1));
        QVERIFY_THROWS_EXCEPTION(KvError, again.Login(1));
        again.Login(1, QStringLiteral("długie hasło administratora"));
        QVERIFY(again.IsLogged());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Decided before qExec, so a worker does not run initTestCase and set up a server database of
    // its own.
    if (qEnvironmentVariableIsSet("KV_NUM_WORKER"))
        return numtest::RunNumberingWorker();
    TstNumberingServer t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_numbering_server.moc"
