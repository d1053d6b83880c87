/*
 * Runs the KSeF parts of the settings window, the wizard and the main window against a
 * KsefTestServer started for the run. One main window and one server are made in initTestCase and
 * shared, so settings and documents written by one test are still there for the next. Each test
 * points the client at the server through a hook that changes TKsefOptions, then clicks or calls
 * the command and lets the event loop run until a widget or the stored state shows the outcome.
 * resumesOfflineInvoices stores no token of its own and finds the one left by the sending test, so
 * the order of the slots matters.
 */
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QtTest>

#include "app/dialogs/frmkreator.h"
#include "app/maintenance/frmsettings.h"
#include "app/shell/appcommands.h"
#include "app/shell/frmmain.h"
#include "app/widgets/messagedlg.h"
#include "app/wiring/ksefwiring.h"
#include "document/variablelist.h"
#include "ksef/ksefclient.h"
#include "ksef/ksefstore.h"
#include "storage/connection.h"
#include "support/apptestenv.h"
#include "support/kseftestserver.h"

// The KSeF parts of the windows: the settings page and its connection check against the local
// stand-in of the service, and the main window's command.
class TestKsefWindows : public QObject {
    Q_OBJECT
public:
    explicit TestKsefWindows(TAppTestHome& home) : m_home(home) {}

private:
    // Held by reference; main declares the home before the test object, so it outlives the test
    // and the window made from it.
    TAppTestHome& m_home;
    // Reset in cleanupTestCase, before the server is deleted, so that no window is left that still
    // points at a server already gone.
    std::unique_ptr<TfrmMain> m_main;
    KsefTestServer* m_server = nullptr;

    // Types the token and the test server's NIP, clicks the check and returns the text of the
    // result label. When the button is not enabled again within 20 seconds it returns "no answer",
    // which fails the callers' comparisons.
    QString check(TfrmSettings& dlg, const QString& token)
    {
        // Must be set before the click. The CA file goes with the address because the client has
        // to accept the certificate of this https server.
        dlg.AdjustKsefCheck = [this](TKsefOptions& o) {
            o.Base = QUrl(m_server->httpsBase());
            o.CaFile = m_server->caFile();
        };
        qobject_cast<QLineEdit*>(dlg.Field(QStringLiteral("KsefToken")))->setText(token);
        qobject_cast<QLineEdit*>(dlg.Field(QStringLiteral("KsefNip")))->setText(QString::fromLatin1(KsefTestServer::Nip));
        auto* button = dlg.findChild<QPushButton*>(QStringLiteral("btnKsefCheck"));
        auto* label = dlg.findChild<QLabel*>(QStringLiteral("lblKsefCheck"));
        // The button is the sign of completion: it is disabled while the check runs and enabled
        // again with the answer. A click that left it enabled would end the wait at once, with the
        // label still holding an older text.
        button->click();
        // The window stays usable while the check runs; the answer comes when it is done.
        if (!QTest::qWaitFor([button] { return button->isEnabled(); }, 20000))
            return QStringLiteral("no answer");
        return label->text();
    }

private slots:
    void initTestCase()
    {
        m_server = new KsefTestServer;
        QVERIFY2(m_server->started(), "the local e-invoice server did not start");
        m_main = std::make_unique<TfrmMain>(m_home.Environment(QStringLiteral("ksef")));
        m_main->FirstShow();
        InstallKsefCommands(*m_main);
        // Later tests use DbMain without testing it, and Qt Test runs no test function after a
        // failed initTestCase.
        QVERIFY(m_main->DbMain());
    }
    void cleanupTestCase()
    {
        m_main.reset();
        delete m_server;
    }

    // The wizard's e-invoice page tries the connection with what it holds, without blocking.
    void wizardChecksTheConnection()
    {
        // The wizard is handed the settings and the connection of the running main window, so both
        // work on the same database.
        TKreatorEnv e;
        e.DbMain = m_main->DbMain();
        e.Db = m_main->Db().MainADConnection().Db();
        TfrmKreator w(e, m_main.get());
        w.Fill();
        w.AdjustKsefCheck = [this](TKsefOptions& o) {
            o.Base = QUrl(m_server->httpsBase());
            o.CaFile = m_server->caFile();
        };
        w.Field<QLineEdit>(QStringLiteral("KsefNip"))->setText(QString::fromLatin1(KsefTestServer::Nip));
        auto* button = w.Field<QPushButton>(QStringLiteral("btnKsefCheck"));
        auto* label = w.Field<QLabel>(QStringLiteral("lblKsefCheck"));
        // Both tokens go through the same wizard, the good one first. The second pass thus also
        // shows that the button can be used again and that the refusal replaces the earlier
        // success text.
        for (const auto& [token, answer] : {std::pair{QString::fromLatin1(KsefTestServer::Token), QStringLiteral("Połączenie działa")},
                                            std::pair{QStringLiteral("zły-token"), QStringLiteral("Uwierzytelnienie")}}) {
            w.Field<QLineEdit>(QStringLiteral("edKsefToken"))->setText(token);
            button->click();
            // Checked straight after the click, before any event is processed: click() has
            // returned while the check is still under way. It also gives the wait on the next line
            // something to wait for.
            QVERIFY(!button->isEnabled());
            QVERIFY(QTest::qWaitFor([button] { return button->isEnabled(); }, 20000));
            QVERIFY2(label->text().contains(answer), qPrintable(label->text()));
        }
    }

    void settingsPageChecksTheConnection()
    {
        TfrmSettings dlg(m_main->ProgramSettings(), m_main->DbMain(), m_main.get());
        auto* tabs = dlg.findChild<QTabWidget*>();
        QVERIFY(tabs);
        // The page is found by its title, so moving the tab does not break the test; -1 remains
        // when no tab has that title.
        int page = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String("KSeF"))
                page = i;
        QVERIFY(page >= 0);
        tabs->setCurrentIndex(page);
        dlg.resize(720, 520);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The token is a secret, so the field must not show it in readable form.
        QCOMPARE(qobject_cast<QLineEdit*>(dlg.Field(QStringLiteral("KsefToken")))->echoMode(), QLineEdit::Password);

        QVERIFY(check(dlg, QString::fromLatin1(KsefTestServer::Token)).startsWith(QStringLiteral("Połączenie działa")));
        dlg.grab().save(QStringLiteral("/tmp/ksef-settings.png"));
        const QString refused = check(dlg, QStringLiteral("zły-token"));
        QVERIFY2(refused.contains(QStringLiteral("Uwierzytelnienie")), qPrintable(refused));
        // The message is shown on screen, so it must not repeat the token that was typed.
        QVERIFY(!refused.contains(QStringLiteral("zły-token")));
    }

    // The whole way through the windows: asked once, sent in the background with the progress
    // window showing, accepted; then the UPO saved and the verification link opened.
    void sendsFromTheProgramAndSavesTheUpo()
    {
        QSqlDatabase db = m_main->Db().MainADConnection().Db();
        QProcess cli;
        // The invoice is issued by the command line program, which must have been built into the
        // same directory as this test. It gets the database by name and writes to the one the main
        // window has open.
        cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2-cli"),
                  {QStringLiteral("db"), QStringLiteral("issue"), db.databaseName(),
                   QStringLiteral(KV_TEST_DATA "/documents/faktura_eur.xml")});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QSqlQuery q(db);
        // The program has finished and added its document last, so the highest dok_id is that
        // invoice. finish() then ends the query, so that it does not keep the database busy while
        // the sending writes to it.
        QVERIFY(q.exec(QStringLiteral("SELECT MAX(dok_id) FROM dokument")) && q.next());
        const int id = q.value(0).toInt();
        q.finish();
        // The command is started without a window to type these in, so they go into the main
        // window's settings, where the next test finds them too.
        m_main->DbMain()->SetStr(QStringLiteral("KsefToken"), QString::fromLatin1(KsefTestServer::Token));
        m_main->DbMain()->SetStr(QStringLiteral("KsefNip"), QString::fromLatin1(KsefTestServer::Nip));
        // Eight polls at the 100 ms set below take about 800 ms, longer than the 300 ms waited
        // before the progress window is grabbed.
        m_server->control({{QStringLiteral("reset"), true}, {QStringLiteral("processingPolls"), 8}});
        SetKsefOptionsHook([this](TKsefOptions& o) {
            o.Base = QUrl(m_server->httpsBase());
            o.CaFile = m_server->caFile();
            o.PollIntervalMs = 100;
        });
        QStringList asked;
        // Answers yes to whatever is asked, so no message box stops the test. The first text kept
        // is the question, the last one the summary.
        SetMessageAnswerer([&asked](TMessageRequest& r) {
            asked << r.Text;
            return mrYes;
        });
        SendToKsef(*m_main, {id});
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first(), QStringLiteral("Czy wysłać dokument do KSeF?"));
        // The window stays usable: the progress window is not modal.
        auto* progress = m_main->findChild<QProgressDialog*>(QStringLiteral("dlgKsefProgress"));
        QVERIFY(progress);
        QVERIFY(!progress->isModal());
        QTest::qWait(300);
        progress->grab().save(QStringLiteral("/tmp/ksef-progress.png"));
        TKsefStore store(db);
        // The state is read from the store again on each try. The summary gets its own wait
        // because it may appear later than the stored state.
        QTRY_COMPARE_WITH_TIMEOUT(store.State(id), TKsefStan::Accepted, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(asked.last().startsWith(QStringLiteral("Przyjęte przez KSeF: 1 z 1")), 10000);

        QTemporaryDir out;
        // Stands in for the file dialog. The proposed directory is dropped and the proposed name
        // kept, so finding UPO_<number>.xml below also proves the name.
        m_main->SaveFileName = [&out](const QString& proposed) { return out.filePath(QFileInfo(proposed).fileName()); };
        SaveKsefUpo(*m_main, id);
        QFile upo(out.filePath(QStringLiteral("UPO_%1.xml").arg(store.KsefNumber(id))));
        QVERIFY(upo.open(QIODevice::ReadOnly));
        QVERIFY(upo.readAll().contains(store.KsefNumber(id).toLatin1()));

        QUrl opened;
        // Catches the link instead of opening a browser.
        SetKsefOpenUrlHook([&opened](const QUrl& u) { opened = u; });
        ShowInKsef(*m_main, id);
        QVERIFY2(opened.toString().contains(QStringLiteral("/invoice/") + QLatin1String(KsefTestServer::Nip)),
                 qPrintable(opened.toString()));
        // The message, link and file name hooks refer to locals of this test, so they are removed
        // before those locals go.
        SetKsefOpenUrlHook({});
        SetKsefOptionsHook({});
        SetMessageAnswerer({});
        m_main->SaveFileName = nullptr;
    }

    // After connecting, invoices issued offline are named when their deadline is near and sent
    // in the background, in offline mode.
    void resumesOfflineInvoices()
    {
        QSqlDatabase db = m_main->Db().MainADConnection().Db();
        QProcess cli;
        cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2-cli"),
                  {QStringLiteral("db"), QStringLiteral("issue"), db.databaseName(),
                   QStringLiteral(KV_TEST_DATA "/documents/faktura_eur.xml")});
        QVERIFY(cli.waitForFinished(30000));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT MAX(dok_id) FROM dokument")) && q.next());
        const int id = q.value(0).toInt();
        q.finish();
        QTemporaryDir scratch;
        cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2-cli"),
                  {QStringLiteral("ksef"), QStringLiteral("xml"), db.databaseName(), QString::number(id),
                   scratch.filePath(QStringLiteral("fa3.xml"))});
        QVERIFY(cli.waitForFinished(30000));
        TKsefStore store(db);
        store.MarkOffline(id, QString());
        // The invoice of the previous test must not be counted with this one, as exactly one is
        // expected below.
        m_server->control({{QStringLiteral("reset"), true}});
        SetKsefOptionsHook([this](TKsefOptions& o) {
            o.Base = QUrl(m_server->httpsBase());
            o.CaFile = m_server->caFile();
            o.PollIntervalMs = 50;
        });
        QStringList told;
        SetMessageAnswerer([&told](TMessageRequest& r) {
            told << r.Text;
            return mrOk;
        });
        // Called directly in place of a new connection. The warning must already be there when it
        // returns, while the sending goes on in the background.
        ResumeKsef(*m_main);
        QVERIFY(!told.isEmpty());
        QVERIFY2(told.first().contains(QStringLiteral("trybie offline")), qPrintable(told.first()));
        QTRY_COMPARE_WITH_TIMEOUT(store.State(id), TKsefStan::Accepted, 30000);
        // The server's own record shows what arrived: this invoice alone, sent as offline. The
        // size is checked before the first element is read.
        const QJsonArray inv = m_server->stats().value(QLatin1String("invoices")).toArray();
        QCOMPARE(inv.size(), 1);
        QVERIFY(inv.at(0).toObject().value(QLatin1String("offline")).toBool());
        QTest::qWait(200); // the job's end reaches the window
        SetKsefOptionsHook({});
        SetMessageAnswerer({});
    }

    void sendCommandIsInTheFileMenu()
    {
        QAction* a = m_main->Action(Cmd::KsefSend);
        QVERIFY(a);
        QCOMPARE(a->text(), QStringLiteral("Wyślij do &KSeF"));
        QVERIFY(m_main->HasHandler(Cmd::KsefSend));
        // Works out again which commands are enabled; the state read on the next line depends on
        // it.
        m_main->UpdateMenus();
        QVERIFY(!a->isEnabled()); // no document window
        auto* file = m_main->findChild<QMenu*>(QStringLiteral("mnuPlik"));
        QVERIFY(file);
        QVERIFY(file->actions().contains(a));
    }
};

int main(int argc, char* argv[])
{
    // Made before QApplication and destroyed after it. The test object is declared last and so
    // goes first, while the application that widgets need still exists.
    TAppTestHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    TestKsefWindows t(home);
    return QTest::qExec(&t, argc, argv);
}
#include "tst_ksefwindows.moc"
