/*
 * Checks the copying of a legacy database folder into the program's own database, first through
 * the transfer dialog alone and then through the main window's menu command and start-up
 * questions. writeFolder produces the source folder, with one damaged document at its end, and
 * count reads back what arrived. The dialog works synchronously, so the tests look at it or press
 * its buttons from the OnRow hook while Transfer is still running. Message boxes of the main
 * window are answered by TAnswers, which has to be installed before the window is created.
 */
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "app/dialogs/frmdbtransfer.h"
#include "app/shell/frmmain.h"
#include "app/widgets/messagedlg.h"
#include "app/wiring/legacyimportwiring.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "legacyfolder.h"
#include "storage/connection.h"
#include "storage/dokservices.h"
#include "storage/regsettings.h"
#include "storage/settingsmanager.h"
#include "support/apptestenv.h"

namespace {

// A small legacy folder: two customers and `documents` invoices.
void writeFolder(const QString& folder, int documents)
{
    // Customer 0 and customer 1 are both real rows, so a transfer that took id 0 for "no customer"
    // would come out one short in the counts below.
    TLegacyRows rows;
    rows.Add("kontrahent", {0, "ŁAD", "Ład i Skład", "Łąkowa 3", "", "", "", "", "", "", "", 0, "", QDate(2009, 1, 1), 7});
    rows.Add("kontrahent", {1, "BIS", "Bis", "Polna 1", "", "", "", "", "", "", "", 0, "", QDate(2009, 1, 1), 7});
    rows.Add("towar", {1, "PAP", "Papier", "", "ryza", 1, 0, QDate(2009, 1, 1)});
    for (int i = 1; i <= documents; ++i) {
        TDokLoader loader;
        loader.OpenNew(30);
        const QString numer = QStringLiteral("FV/%1/2010").arg(i);
        loader.Dok()->SetNumer(numer);
        loader.Dok()->SetDataWyst(QDate(2010, 1, 5));
        // Refers to the customer with id 0 added above, with the same name as in that row.
        loader.Dok()->Nabywca().ID = 0;
        loader.Dok()->Nabywca().SetName(QStringLiteral("Ład i Skład"));
        // The number, date and GUID columns repeat what is inside the stored XML, so the row and
        // its document agree.
        rows.Add("dokument", {i, 30, numer, QDate(2010, 1, 5), QDate(2010, 1, 5), QDate(), 0, "PLN", 0, 0, 0,
                              LegacyStoredValue(loader.XmlBytes(false)), loader.Dok()->GUID()});
    }
    // The damaged row takes the next free id: after 40 good documents it is record 41, which is
    // the number the log check in transfer() looks for. Its blob is plain text that did not come
    // from a loader.
    rows.Add("dokument", {documents + 1, 30, "ZŁY/1", QDate(2010, 1, 5), QDate(2010, 1, 5), QDate(), 0, "PLN", 0, 0, 0,
                          QByteArray("123456uszkodzony"), "{x}"});
    rows.Write(folder);
}

// Returns -1 when the query fails, so a missing table is not mistaken for an empty one. The table
// name goes into the text of the statement because SQL cannot bind identifiers.
int count(QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table)) && q.next() ? q.value(0).toInt() : -1;
}

// Stands in for the user at message boxes: it records the text of each question and hands out the
// prepared answers in order. The installed handler holds a pointer to this object, so the object
// must stay in place while installed; the destructor removes the handler.
struct TAnswers {
    QStringList asked;
    QList<int> answers;
    void install()
    {
        SetMessageAnswerer([this](TMessageRequest& r) {
            asked << r.Text;
            // When the prepared answers run out the reply is No, so an unexpected question starts
            // nothing and still shows up in asked.
            return answers.isEmpty() ? mrNo : answers.takeFirst();
        });
    }
    ~TAnswers() { SetMessageAnswerer({}); }
};

} // namespace

class TestFrmDbTransfer : public QObject {
    Q_OBJECT
public:
    explicit TestFrmDbTransfer(TAppTestHome& home) : m_home(home) {}

private:
    TAppTestHome& m_home;

    // Builds the environment for a dialog that runs without the main window. The database and the
    // counter are used through references and pointers, so callers declare them before the dialog
    // and they outlive it.
    TDbTransferEnv env(TDokWindowDb& db, const QString& folder, const QString& logFile, int* transferred)
    {
        TDbTransferEnv e;
        e.Db = db.Db();
        e.Services = std::make_shared<TDbDokServices>(db.DbMain(), &db.RegMain(), nullptr, db.Db());
        e.UserId = 1;
        e.Folder = folder;
        e.LogFile = logFile;
        e.Transferred = [transferred] { ++*transferred; };
        return e;
    }

private slots:
    void initTestCase()
    {
        // The macro is joined to the path as adjacent string literals, so the build has to define
        // it as a quoted string.
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
    }

    // "Anuluj" while the rows are copied: nothing stays, the dialog can start again.
    void cancel()
    {
        QTemporaryDir tmp;
        writeFolder(tmp.path() + "/BazaDanych", 20);
        TDokWindowDb db(tmp.path() + "/data");
        int transferred = 0;
        TfrmDbTransfer dlg(env(db, tmp.path() + "/BazaDanych", tmp.path() + "/transferlog.txt", &transferred));
        dlg.show();
        QCOMPARE(dlg.Status(), QStringLiteral("Aby rozpocząć kliknij [Transferuj]."));
        QVERIFY(!dlg.CancelButton()->isEnabled());
        int rows = 0;
        bool runningState = true;
        // Runs inside Transfer, on the same call stack. The button states are stored and checked
        // afterwards, because a failing QVERIFY in a lambda would leave just the lambda. If the
        // tenth call never came, nobody would press Cancel and the check that Transfer returns
        // false would catch it.
        dlg.OnRow = [&] {
            if (++rows == 10) {
                runningState = !dlg.TransferButton()->isEnabled() && dlg.CancelButton()->isEnabled() &&
                               !dlg.PathBox()->isEnabled();
                QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
            }
        };
        QVERIFY(!dlg.Transfer());
        QVERIFY(runningState);
        QCOMPARE(dlg.Status(), QStringLiteral("Transferowanie danych nie zostało wykonane."));
        QVERIFY(dlg.LogText().contains(": Transfer danych: Błąd: Zadanie anulowane przez użytkownika.\n"));
        QVERIFY(dlg.TransferButton()->isEnabled());
        QVERIFY(dlg.PathBox()->isEnabled());
        QVERIFY(!dlg.CancelButton()->isEnabled());
        QCOMPARE(transferred, 0);
        // Exactly 0 is wanted: rows left from the part already copied would give more, and a
        // failed query would give -1.
        QCOMPARE(count(db.Db(), "kontrahent"), 0);
        QCOMPARE(count(db.Db(), "dokument"), 0);
        // The log file is written for a cancelled transfer too.
        QVERIFY(QFile::exists(tmp.path() + "/transferlog.txt"));
    }

    // A whole transfer through the dialog, pictured while it runs and after it.
    void transfer()
    {
        QTemporaryDir tmp;
        writeFolder(tmp.path() + "/BazaDanych", 40);
        TDokWindowDb db(tmp.path() + "/data");
        int transferred = 0;
        const QString logFile = tmp.path() + "/transferlog.txt";
        TfrmDbTransfer dlg(env(db, tmp.path() + "/BazaDanych", logFile, &transferred));
        dlg.show();
        int rows = 0;
        int progressMax = 0;
        dlg.OnRow = [&] {
            // Counts calls of the hook, not source rows: writeFolder adds 2 customers, 1 article
            // and 41 documents, 44 in all. The 60th call has to come while the bar is set up for
            // the documents; if it never came, progressMax would stay 0 and fail the comparison
            // with 41.
            if (++rows == 60) {
                progressMax = dlg.findChild<QProgressBar*>()->maximum();
                dlg.grab().save(QStringLiteral("/tmp/frmdbtransfer_running.png"));
            }
        };
        // The damaged document does not fail the transfer: it is logged and left out, which gives
        // 40 stored documents out of 41 read.
        QVERIFY(dlg.Transfer());
        dlg.grab().save(QStringLiteral("/tmp/frmdbtransfer_done.png"));
        QCOMPARE(progressMax, 41); // the documents' rows
        QCOMPARE(dlg.Status(), QStringLiteral("Transferowanie danych zakończone."));
        // The callback fires for a completed transfer; cancel() expects it not to fire.
        QCOMPARE(transferred, 1);
        QCOMPARE(count(db.Db(), "kontrahent"), 2);
        QCOMPARE(count(db.Db(), "dokument"), 40);
        const QString log = dlg.LogText();
        QVERIFY(log.contains(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: Transfer danych: Rozpoczęto.\n")));
        QVERIFY(log.contains(": AppDataModule: 41: Dokument [ZŁY/1]: . Błąd: Plik dokument.dbf, rekord 41, pole FILEBLOB: "));
        QVERIFY(log.endsWith(": Transfer danych: Zakończono."));
        // Once transferred, the folder is not offered again in this run.
        QVERIFY(!dlg.TransferButton()->isEnabled());
        QVERIFY(!dlg.PathBox()->isEnabled());
        QFile f(logFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString saved = QString::fromUtf8(f.readAll());
        // The file has CR LF line ends, while the text in the dialog has plain LF.
        QVERIFY(saved.contains("Transfer danych: Rozpoczęto.\r\n"));
        QVERIFY(saved.contains("Transfer danych: Zakończono.\r\n"));
        // Calls the method directly, so the refusal does not rest on the disabled button alone.
        QVERIFY(!dlg.Transfer());
    }

    // Narzędzia → "&Import danych z kalVERO2.15...": the transfer runs on the program's database,
    // stamps the per-user setting and leaves its log in the per-user data folder.
    void menuCommand()
    {
        const TAppEnvironment e = m_home.Environment(QStringLiteral("menu"));
        QTemporaryDir tmp;
        writeFolder(tmp.path(), 3);
        {
            // The path must be in the ini file before the main window is created over the same
            // environment. The inner scope also ends this registry object before the window opens
            // its own settings.
            TRegistry reg(e.IniFile);
            reg.OpenKey(QStringLiteral("Software\\ORVELT\\kalVERO2"));
            reg.WriteString(QStringLiteral("DBPath"), tmp.path());
            reg.Flush();
        }
        TAnswers a;
        a.answers = {mrNo, mrNo}; // no transfer at the first start, nor when the new database connects
        a.install();
        TfrmMain w(e);
        InstallLegacyImport(w);
        w.FirstShow();
        QVERIFY(w.Connected());
        // A stamp of 0 means that no transfer has been made, which is the state expected after the
        // two refusals.
        QCOMPARE(w.SettingsManager().RegMain().GetDateTimeDays(QStringLiteral("ImportedKV2DbfBase")), 0.0);
        QAction* cmd = w.Action(QStringLiteral("actToolImport215"));
        QVERIFY(cmd->isEnabled());
        bool ok = false;
        QString shownFolder;
        // Queued before the trigger because the command does not return until the dialog is
        // closed. The timer fires in the dialog's event loop, runs the transfer and closes the
        // dialog, and then trigger() comes back with the results filled in.
        QTimer::singleShot(0, &w, [&] {
            auto* dlg = w.findChild<TfrmDbTransfer*>();
            QVERIFY(dlg);
            shownFolder = dlg->PathBox()->text();
            ok = dlg->Transfer();
            dlg->close();
        });
        cmd->trigger();
        QVERIFY(ok);
        QCOMPARE(shownFolder, tmp.path());
        QVERIFY(w.SettingsManager().RegMain().GetDateTime(QStringLiteral("ImportedKV2DbfBase")).secsTo(QDateTime::currentDateTime()) < 60);
        QVERIFY(QFile::exists(e.LocalAppData + QStringLiteral("transferlog.txt")));
        // Counts through the window's own connection, which shows that the rows went into the
        // database the program is using.
        QSqlDatabase db = w.Db().MainADConnection().Db();
        QCOMPARE(count(db, "dokument"), 3);
        QCOMPARE(count(db, "kontrahent"), 2);

        // Once transferred, the command's dialog offers no second transfer in this run.
        bool offered = true;
        QTimer::singleShot(0, &w, [&] {
            auto* dlg = w.findChild<TfrmDbTransfer*>();
            // Transfer is tried here when the button is disabled, so a refusal needs both the
            // button and the method to say no. offered starts as true, so a timer that never fired
            // would fail the test.
            offered = dlg->TransferButton()->isEnabled() || dlg->Transfer();
            dlg->close();
        });
        cmd->trigger();
        QVERIFY(!offered);
    }

    // The start-up offers: the first start of the program asks before it makes the new
    // database, and the transfer starts once that database is connected; a later start with a
    // new database asks again while the transfer has not been made.
    void startupOffer_data()
    {
        QTest::addColumn<bool>("firstRun");
        QTest::addColumn<int>("answer");
        QTest::newRow("first start, yes") << true << mrYes;
        QTest::newRow("new database, yes") << false << mrYes;
        QTest::newRow("new database, no") << false << mrNo;
    }

    void startupOffer()
    {
        QFETCH(bool, firstRun);
        QFETCH(int, answer);
        // Each data row runs this function anew; the counter gives it a separate environment, so
        // settings saved by one row cannot change the questions of the next.
        static int n = 0;
        const TAppEnvironment e = m_home.Environment(QStringLiteral("offer%1").arg(++n));
        QTemporaryDir tmp;
        writeFolder(tmp.path(), 1);
        {
            TRegistry reg(e.IniFile);
            reg.OpenKey(QStringLiteral("Software\\ORVELT\\kalVERO2"));
            reg.WriteString(QStringLiteral("DBPath"), tmp.path());
            reg.Flush();
        }
        TAnswers a;
        // The first start asks twice: about the transfer, then about making the database. The
        // second answer is Yes, since without a database the window would not connect.
        a.answers = firstRun ? QList<int>{answer, mrYes} : QList<int>{answer};
        a.install();
        TfrmMain w(e);
        // The stored stamp is the one thing that makes this a later start: present but 0, it says
        // that the program has run before and the transfer is still to be made.
        if (!firstRun) {
            w.SettingsManager().RegMain().SetDateTimeDays(QStringLiteral("ImportedKV2DbfBase"), 0.0);
            w.SettingsManager().RegMain().Save();
        }
        InstallLegacyImport(w);
        QCOMPARE(QDir::fromNativeSeparators(LegacyDbFolder(e)), tmp.path());
        int ran = 0;
        // Replaces the real command, installed just above, with a counter. The order matters, and
        // without the replacement a Yes would open the dialog and wait for someone to close it.
        w.SetCommandHandler(Cmd::ToolImport215, [&] { ++ran; });
        w.FirstShow();
        QVERIFY(w.Connected());
        // Runs the event loop for a moment so that a command queued during the start is counted.
        // With the answer No it gives a wrongly queued command time to show.
        QTest::qWait(50);
        QCOMPARE(ran, answer == mrYes ? 1 : 0);
        if (firstRun) {
            QCOMPARE(a.asked.size(), 2);
            QVERIFY(a.asked[0].contains("Ważna informacja dla osób wykonujących aktualizację"));
            QVERIFY(a.asked[1].startsWith("Uwaga! Nie ustanowiono jeszcze połączenia z bazą danych."));
        } else {
            QCOMPARE(a.asked.size(), 1);
            QVERIFY(a.asked[0].contains("W systemie wykryto obecność bazy danych programu kalVERO2"));
        }
        // Whatever was answered, the transfer stays available from the menu.
        QVERIFY(w.Action(QStringLiteral("actToolImport215"))->isEnabled());
    }
};

int main(int argc, char* argv[])
{
    // Built before the application object, so whatever it sets up is in place when the application
    // starts, and it is destroyed last.
    TAppTestHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    TestFrmDbTransfer t(home);
    return QTest::qExec(&t, argc, argv);
}

#include "tst_frmdbtransfer.moc"
