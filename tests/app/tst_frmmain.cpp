/*
 * Drives a real main window through start-up, opening, issuing, saving and closing documents, and
 * checks labels, menus, stored settings and the files left on disk. A test that builds a window
 * puts a scripted message answerer in place first and takes an environment from the shared home by
 * name, so its database and ini file stay apart from those of other tests. FirstShow then connects
 * and logs in, and installing the document windows comes after it where a test needs both. Modal
 * dialogs block their caller, so the code that fills or closes them is put on a timer before the
 * command that opens them.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QTableWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/dialogs/frmdokset.h"
#include "app/dialogs/frmkreator.h"
#include "app/dialogs/frmreport.h"
#include "app/dialogs/frmrepsprzedaz.h"
#include "app/docwindow/frmdok.h"
#include "app/maintenance/frmsettinspector.h"
#include "app/shell/frmabout.h"
#include "app/shell/frmmain.h"
#include "app/views/startpage.h"
#include "app/widgets/pgpreview.h"
#include "app/wiring/dokwindowwiring.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/lang.h"
#include "document/textutils.h"
#include "document/variablelist.h"
#include "document/xmlvalues.h"
#include "storage/connection.h"
#include "storage/pathtool.h"
#include "storage/regsettings.h"
#include "storage/settings.h"
#include "storage/settingsinspectormodel.h"
#include "storage/settingsmanager.h"
#include "support/apptestenv.h"

namespace {

// Answers the program's message boxes in order and keeps what they said.
struct TAnswers {
    // Texts in the order the boxes appeared. Tests clear it between phases, so that a later count
    // covers the latest step alone.
    QStringList asked;
    // Consumed from the front, one per box. Leftovers stay queued for the next box, so the tests
    // assign the list anew before a step that asks.
    QList<int> answers;
    // Given when the queue is empty. It is mrOk by default, which differs from both Yes and No, so
    // a question nobody scripted does not pass for a deliberate answer.
    int fallback = mrOk;
    // What the "show again" tick box is set to in requests that have one; false means the user
    // does not want to see the box again.
    bool showAgain = true;

    void install()
    {
        // The lambda keeps a pointer to this object, so it must not be copied or moved after
        // install() and must live as long as boxes can appear.
        SetMessageAnswerer([this](TMessageRequest& r) {
            asked << r.Text;
            if (r.ShowAgain)
                *r.ShowAgain = showAgain;
            // With answers = {mrYes, mrCancel} the first box gets mrYes, the second mrCancel and a
            // third the fallback.
            return answers.isEmpty() ? fallback : answers.takeFirst();
        });
    }
    // Clears the global answerer before the captured object dies, also when a failed check returns
    // from the test early. The tests declare this object before the window, so the window is
    // destroyed first and can still ask during its own destruction.
    ~TAnswers() { SetMessageAnswerer({}); }
};

QString label(TfrmMain& w, const char* name)
{
    // The result of findChild is used without a null check, so the name has to be the object name
    // of an existing label.
    return w.findChild<QLabel*>(QLatin1String(name))->text();
}

// The workflow's document windows in the main window (once connected), with the seller a
// document needs to be issued and the window kept open after issuing.
void installDokWindows(TfrmMain& w)
{
    InstallDokWindows(w, [&w](TFrmDokBase* x) { w.AddDokWindow(x); });
    TVariableList* db = w.DbMain();
    db->SetStr(QStringLiteral("SprzedNazwa"), QStringLiteral("Sklep"));
    db->SetStr(QStringLiteral("SprzedAdres"), QStringLiteral("Rynek 1, Kraków"));
    db->SetStr(QStringLiteral("SprzedKodKraju"), QStringLiteral("PL"));
    db->SetBool(QStringLiteral("ItfAutoCloseMadeDok"), false);
}

// Counts the texts that contain the part, not its occurrences: a text holding it twice counts
// once.
int countOf(const QStringList& list, const QString& part)
{
    return static_cast<int>(std::count_if(list.begin(), list.end(), [&](const QString& s) { return s.contains(part); }));
}

// Closes the modal dialog that the next event loop shows (the after-issue dialog).
void closeNextModal()
{
    // The zero timer fires when an event loop next runs, which is the loop of the modal dialog
    // opened right after this call. It is spent after one shot: if no modal widget is active at
    // that moment nothing is closed, so call it immediately before the command that opens the
    // dialog.
    QTimer::singleShot(0, [] {
        if (QWidget* dlg = QApplication::activeModalWidget())
            dlg->close();
    });
}

} // namespace

// QtTest runs the private slots in the order they are declared. A new test belongs among them and
// needs an environment name of its own, because a database and settings stored under a name are
// found again by the next window that uses it.
class TestFrmMain : public QObject {
    Q_OBJECT
public:
    // Keeps a reference, so the home must outlive this object.
    explicit TestFrmMain(TAppTestHome& home) : m_home(home) {}

private slots:
    void firstStartCreatesDefaultDatabase();
    void firstStartOpensTheWizardWithoutSeller();
    void firstStartDialogNotUnderTheSplash();
    void firstStartFillsTheScreen();
    void startPageWhileNoWindows();
    void askedBeforeCreatingWhenSwitchedOff();
    void failedLoginKeepsMenusDisabled();
    void commandLineOpensOnceConnected();
    void handOverOpensAndAsksBeforeReload();
    void showAgainRemembersTheAnswer();
    void resetGridsDeletesStoredLayouts();
    void maintenancePanelAndInspector();
    void databaseManagerClosesDocumentsFirst();
    void closingOffersBackupAndWritesLog();
    void missingLabelFileIsShown();
    void plainXmlFileOpens();
    void savingAfterIssueWritesTheFile();
    // QtTest pairs this slot with the test of the same name through the _data suffix and runs that
    // test once per row.
    void changedDocumentAskedOnce_data();
    void changedDocumentAskedOnce();
    void everyCommandHasItsHandler();
    void wizardFromThePlikMenu();
    void salesReportFromTheRaportyMenu();
    void numberingTableThroughDataDialog();

private:
    TAppTestHome& m_home;
};

// The first start offers a new document; the start-up splash is gone by then, not left over it.
void TestFrmMain::firstStartDialogNotUnderTheSplash()
{
    TAnswers a;
    a.install();
    TfrmMain w(m_home.Environment(QStringLiteral("firstdialog")));
    bool ran = false;
    bool splashShown = false;
    // Replaces the new-document command, so the splash is looked at in the very moment the first
    // start would open its dialog. After FirstShow returns it would be too late to tell.
    w.SetCommandHandler(Cmd::NewDok, [&] {
        ran = true;
        // A splash that has been deleted is not found and one that is hidden does not count, so
        // either way of removing it passes.
        for (const TfrmAbout* s : w.findChildren<TfrmAbout*>())
            splashShown = splashShown || s->isVisible();
    });
    w.FirstShow();
    // splashShown starts as false, so without this check the test would also pass if the command
    // had not run.
    QVERIFY(ran);
    QVERIFY(!splashShown);
}

// A database without a seller starts with the settings wizard, then the first start's new
// document follows.
void TestFrmMain::firstStartOpensTheWizardWithoutSeller()
{
    TAnswers a;
    a.install();
    TfrmMain w(m_home.Environment(QStringLiteral("firstwizard")));
    QStringList ran;
    w.SetCommandHandler(Cmd::Wizard, [&] { ran << QStringLiteral("wizard"); });
    w.SetCommandHandler(Cmd::NewDok, [&] { ran << QStringLiteral("new"); });
    w.FirstShow();
    // Comparing the whole list checks the order and also that both commands ran exactly once.
    QCOMPARE(ran, (QStringList{QStringLiteral("wizard"), QStringLiteral("new")}));
}

// The first start fills the screen; the next comes back as the window was left.
void TestFrmMain::firstStartFillsTheScreen()
{
    TAnswers a;
    a.install();
    // Both windows share this environment, since the second has to read what the first one stored.
    const TAppEnvironment env = m_home.Environment(QStringLiteral("maximized"));
    {
        TfrmMain w(env);
        w.show();
        QVERIFY(w.isMaximized());
        w.showNormal();
        QVERIFY(!w.isMaximized());
    }
    // The first window was destroyed at the end of the block above, so whatever it saves while
    // closing down is stored before this one reads its settings.
    TfrmMain again(env);
    again.show();
    QVERIFY(!again.isMaximized());
}

// With no document window open the main area shows the start page: what is left to pay and
// overdue, read again on demand; a double-click opens a document; a window hides the page.
void TestFrmMain::startPageWhileNoWindows()
{
    TAnswers a;
    a.install();
    TfrmMain w(m_home.Environment(QStringLiteral("startpage")));
    // The first start runs this command. An empty handler keeps it from opening a document window,
    // which would hide the page under test.
    w.SetCommandHandler(Cmd::NewDok, [] {});
    w.FirstShow();
    QVERIFY(w.Connected() && w.IsLogged());
    // The page and the MDI area are pages of one stacked widget, so its current widget tells which
    // of them the user sees.
    auto* stack = qobject_cast<QStackedWidget*>(w.StartPage()->parentWidget());
    QVERIFY(stack);
    QCOMPARE(stack->currentWidget(), w.StartPage());
    QCOMPARE(w.StartPage()->Unpaid()->text(), QStringLiteral("<b>brak</b>"));

    QSqlQuery q(w.Db().MainADConnection().Db());
    // The row goes in behind the window's back, so the page shows it only after the refresh below.
    // Its due date, 2020-01-24, has passed and the whole 123.45 is outstanding, so it counts both
    // as unpaid and as overdue. The point in the stored amount becomes a comma on the page.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO `dokument` (`dok_id`, `user_id`, `guid`, `dok_typ`, `numer`, `num_rok_mies`, "
                                  "`datawyst`, `termin`, `waluta`, `dozaplaty`, `pozdozapl`) VALUES (77, 1, '{START-77}', 30, "
                                  "'F7/2020', 202001, '2020-01-10', '2020-01-24', 'PLN', '123.45', '123.45')")));
    w.RefreshStartPage();
    QVERIFY2(w.StartPage()->Unpaid()->text().contains(QStringLiteral("123,45 PLN")), qPrintable(w.StartPage()->Unpaid()->text()));
    QVERIFY(w.StartPage()->Overdue()->text().contains(QStringLiteral("123,45 PLN")));
    QCOMPARE(w.StartPage()->OverdueList()->rowCount(), 1);
    QCOMPARE(w.StartPage()->OverdueList()->item(0, 0)->text(), QStringLiteral("F7/2020"));
    // A value that is no document id, so a hook that was not called cannot be mistaken for a
    // match.
    int opened = -1;
    w.OpenStoredDocument = [&](int id) { opened = id; };
    // The signal is sent directly, without a simulated mouse. Row 0 has to lead to document 77
    // whichever column was hit, here the second one.
    emit w.StartPage()->OverdueList()->cellDoubleClicked(0, 1);
    QCOMPARE(opened, 77);

    QMdiArea* mdi = w.findChild<QMdiArea*>(QStringLiteral("MDIArea"));
    QMdiSubWindow* sub = mdi->addSubWindow(new QWidget);
    sub->show();
    mdi->setActiveSubWindow(sub);
    // The page may switch through queued events, so the check retries for a while. The cast gives
    // both sides the same pointer type, which QCOMPARE needs.
    QTRY_COMPARE(stack->currentWidget(), static_cast<QWidget*>(mdi));
    sub->close();
    // Closing alone can leave the subwindow waiting for a deferred deletion; deleting it here
    // takes it out of the MDI area at once.
    delete sub;
    QTRY_COMPARE(stack->currentWidget(), w.StartPage());
}

void TestFrmMain::firstStartCreatesDefaultDatabase()
{
    TAnswers a;
    a.install();
    const TAppEnvironment env = m_home.Environment(QStringLiteral("first"));
    TfrmMain w(env);
    w.FirstShow();

    QVERIFY(a.asked.isEmpty()); // the default database is made without a question
    QVERIFY(w.Connected());
    QVERIFY(QFile::exists(env.LocalAppData + QStringLiteral("data/kalvero2.sqlite")));
    QFile ini(env.LocalAppData + QStringLiteral("ADConnDef.ini"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The section name in the ini file is the same string that DbConnDef holds in the settings;
    // that name is used further down to open the database again.
    QVERIFY(ini.readAll().contains("[kalvero2.sqlite, Lokalna baza SQLite]"));
    QCOMPARE(w.SettingsManager().RegMain().GetStr(QStringLiteral("DbConnDef")),
             QStringLiteral("kalvero2.sqlite, Lokalna baza SQLite"));

    QCOMPARE(label(w, "stDb"), QStringLiteral("Baza danych aktywna."));
    QVERIFY(w.IsLogged());
    QCOMPARE(w.UserId(), 1);
    QVERIFY(w.Menu(QStringLiteral("mnuTabele"))->isEnabled());
    QVERIFY(w.Menu(QStringLiteral("mnuNarzedzia"))->isEnabled());
    QVERIFY(w.Menu(QStringLiteral("mnuRaporty"))->isEnabled());
    // The warehouse is off in a new database: its menu is gone.
    QVERIFY(!w.Menu(QStringLiteral("mnuMagazyn"))->menuAction()->isVisible());

    // Commands follow connection, login, an active document and an installed window.
    QVERIFY(!w.Action(QStringLiteral("actSave"))->isEnabled());
    QVERIFY(!w.Action(QStringLiteral("actViewNext"))->isEnabled());
    QVERIFY(w.Action(QStringLiteral("actOpen"))->isEnabled());
    // Login and connection are not enough: this command stays disabled until a handler is set for
    // it on the next line, which enables it at once without a separate menu update.
    QVERIFY(!w.Action(QStringLiteral("actTableDokumenty"))->isEnabled());
    w.SetCommandHandler(Cmd::TableDokumenty, [] {});
    QVERIFY(w.Action(QStringLiteral("actTableDokumenty"))->isEnabled());
    w.SetCommandHandler(Cmd::ToolImportKV1, [] {});
    // Here the handler does not help, so the action stays disabled even in a connected and
    // logged-in window.
    QVERIFY(!w.Action(QStringLiteral("actToolImportKV1"))->isEnabled());
    w.SetCommandHandler(Cmd::ToolImport215, [] {});
    QVERIFY(w.Action(QStringLiteral("actToolImport215"))->isEnabled()); // a new database
    QVERIFY(w.Action(QStringLiteral("actDbManager"))->isEnabled());

    // Closing the database takes the user and the menus with it.
    w.Db().CloseDatabase(w.Db().MainADConnection());
    QCOMPARE(label(w, "stDb"), QStringLiteral("Baza danych nieaktywna."));
    QCOMPARE(label(w, "stUser"), QStringLiteral("Niezalogowany"));
    QVERIFY(!w.Menu(QStringLiteral("mnuTabele"))->isEnabled());
    QVERIFY(!w.Action(QStringLiteral("actTableDokumenty"))->isEnabled());
    QVERIFY(!w.Action(QStringLiteral("actOpen"))->isEnabled());

    // The user panel names the user logged in from the database's users.
    {
        // The user is renamed over a second, named connection while the main one is closed. The
        // block matters: Qt warns about a connection still in use if the database or query object
        // exists when removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rename"));
        db.setDatabaseName(env.LocalAppData + QStringLiteral("data/kalvero2.sqlite"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("UPDATE `user` SET `firstname` = 'Jan', `lastname` = 'Kowalski' WHERE `user_id` = 1")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rename"));
    // Opening the database again is enough to log the user in and fill the user label; FirstShow
    // is not called a second time.
    w.Db().OpenDatabase(w.Db().MainADConnection(), w.SettingsManager().RegMain().GetStr(QStringLiteral("DbConnDef")));
    QVERIFY(w.Connected());
    QCOMPARE(label(w, "stUser"), QStringLiteral("Użytkownik: Jan Kowalski"));
    QCOMPARE(w.UserId(), 1);
}

void TestFrmMain::askedBeforeCreatingWhenSwitchedOff()
{
    TAnswers a;
    a.answers = {mrNo};
    a.install();
    const TAppEnvironment env = m_home.Environment(QStringLiteral("ask"));
    {
        // The switch has to be in the ini file before the window is built, so a separate settings
        // manager writes it and is gone by the time the window reads the file.
        TDbSettingsManager m(QStringLiteral("Software\\Orvelt\\kalvero2"), QString(), env.IniFile);
        m.RegMain().SetBool(QStringLiteral("DbCreateConnDef"), false);
        m.SaveAll();
    }
    TfrmMain w(env);
    w.FirstShow();
    QCOMPARE(a.asked.size(), 1);
    QVERIFY(a.asked.first().startsWith(QStringLiteral("Uwaga! Nie ustanowiono jeszcze połączenia z bazą danych.")));
    QVERIFY(!w.Connected());
    QVERIFY(!QFile::exists(env.LocalAppData + QStringLiteral("data/kalvero2.sqlite")));
    QCOMPARE(label(w, "stDb"), QStringLiteral("Brak połączenia z bazą danych."));
    QCOMPARE(label(w, "stUser"), QStringLiteral("Niezalogowany"));
    QVERIFY(!w.Menu(QStringLiteral("mnuTabele"))->isEnabled());

    // A file handed over without a database waits for the connection.
    const QString file = MakeKv2Fixture(m_home.Path() + QStringLiteral("/ask"), QStringLiteral("faktura_eur.xml"),
                                        QStringLiteral("a.kv2"));
    w.HandOverReceived({QStringLiteral("/Print:") + file});
    // The prefix is cut off: "/Print:" followed by a path leaves the path alone as the waiting
    // file and turns on the print flag checked next.
    QCOMPARE(w.FileToTryOpen(), file);
    QVERIFY(w.TryToPrint());
    QVERIFY(w.DokWindows().isEmpty());
}

void TestFrmMain::failedLoginKeepsMenusDisabled()
{
    TAnswers a;
    a.install();
    TfrmMain w(m_home.Environment(QStringLiteral("nologin")));
    // An empty result from the hook stands for a login that did not succeed. The connection stays
    // open, yet the menus and commands that need a user remain disabled.
    w.LoginHook = [] { return QString(); };
    w.FirstShow();
    QVERIFY(w.Connected());
    QVERIFY(!w.IsLogged());
    QCOMPARE(label(w, "stUser"), QStringLiteral("Niezalogowany"));
    QVERIFY(!w.Menu(QStringLiteral("mnuTabele"))->isEnabled());
    QVERIFY(!w.Action(QStringLiteral("actOpen"))->isEnabled());
}

void TestFrmMain::commandLineOpensOnceConnected()
{
    TAnswers a;
    a.install();
    const QString folder = m_home.Path() + QStringLiteral("/cmdline");
    const QString file = MakeKv2Fixture(folder, QStringLiteral("faktura_eur.xml"), QStringLiteral("moje-faktury.kv2"));
    QVERIFY(!file.isEmpty());
    TfrmMain w(m_home.Environment(QStringLiteral("cmdline")));
    // One name with a prefix, one bare name of a file that does not exist, and a switch: the first
    // alone yields a window, hence the size of 1 below. The arguments have to be set before
    // FirstShow, which opens them once the database is connected.
    w.SetStartArgs({QStringLiteral("/Open:") + file, folder + QStringLiteral("/brak.kv2"), QStringLiteral("-x")});
    w.FirstShow();
    QCOMPARE(w.DokWindows().size(), 1);
    QCOMPARE(w.DokWindows().first()->DokFileName(), file);
    QVERIFY(a.asked.isEmpty()); // a missing file is ignored without a message
    QVERIFY(w.Action(QStringLiteral("actSave"))->isEnabled());
    QVERIFY(w.Action(QStringLiteral("actSaveAs"))->isEnabled());
    QVERIFY(w.Action(QStringLiteral("actWindowCascade"))->isEnabled());
}

void TestFrmMain::handOverOpensAndAsksBeforeReload()
{
    TAnswers a;
    a.install();
    const QString folder = m_home.Path() + QStringLiteral("/handover");
    const QString f1 = MakeKv2Fixture(folder, QStringLiteral("faktura_eur.xml"), QStringLiteral("a.kv2"));
    const QString f2 = MakeKv2Fixture(folder, QStringLiteral("nota.xml"), QStringLiteral("b.kv2"));
    TfrmMain w(m_home.Environment(QStringLiteral("handover")));
    w.FirstShow();

    // Every name of a later start opens, each on its own.
    w.HandOverReceived({f1, QStringLiteral("/Open:") + f2});
    // One name came bare and one with "/Open:", and both gave a window.
    QCOMPARE(w.DokWindows().size(), 2);
    TFrmDokBase* first = nullptr;
    // The last argument chooses what the first one means: false looks for a file name, true for
    // the GUID of a document. The pointer receives the window found and may be null when the
    // caller does not need it.
    QVERIFY(w.IsDocOpened(f1, &first, false));
    QVERIFY(w.IsDocOpened(first->DokGUID(), nullptr, true));

    // The same file again: asked; No leaves the open window alone.
    a.answers = {mrNo};
    w.HandOverReceived({f1});
    QCOMPARE(a.asked.size(), 1);
    QVERIFY(a.asked.first().startsWith(QStringLiteral("Plik jest już otwarty. Czy przeładować ten plik?")));
    QCOMPARE(w.DokWindows().size(), 2);
    QVERIFY(w.DokWindows().contains(first));

    // Yes reloads it: the old window goes, a new one holds the file.
    a.answers = {mrYes};
    // The pointer turns null when the window is really destroyed, which a plain pointer could not
    // show.
    QPointer<TFrmDokBase> old(first);
    w.HandOverReceived({f1});
    // A window released with deleteLater lives on until its deferred delete event is handled. No
    // event loop runs here, so these events are delivered by hand before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());
    QCOMPARE(w.DokWindows().size(), 2);
    QVERIFY(w.IsDocOpened(f1, nullptr, false));

    // An unreadable file: the error is shown and no window is made.
    QFile bad(folder + QStringLiteral("/zly.kv2"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // A .kv2 file is read as a zip archive, and this text is not one, so loading fails at the
    // container and one error box appears.
    bad.write("to nie jest plik zip");
    bad.close();
    a.asked.clear();
    w.OpenDokFile(bad.fileName());
    QCOMPARE(a.asked.size(), 1);
    QCOMPARE(w.DokWindows().size(), 2);
}

void TestFrmMain::showAgainRemembersTheAnswer()
{
    TAnswers a;
    a.install();
    TMemorySettings db;
    const QString msg = QStringLiteral("Dokument nie jest wystawiony. Czy na pewno chcesz drukować?");

    // An answer other than the remembered one stores nothing.
    a.answers = {mrNo};
    // The tick is cleared for this and the following call. Here the answer is No while the
    // remembered one would be Yes, so clearing the tick has no effect.
    a.showAgain = false;
    QCOMPARE(bsMessageDlgShowAgain(msg, mtConfirmation, mrYes, QStringLiteral("ANSWER_X"), QStringLiteral("DLG_SA_X"),
                                   mbYesNo, &db),
             mrNo);
    QVERIFY(!db.Exists(QStringLiteral("DLG_SA_X")));

    a.answers = {mrYes};
    QCOMPARE(bsMessageDlgShowAgain(msg, mtConfirmation, mrYes, QStringLiteral("ANSWER_X"), QStringLiteral("DLG_SA_X"),
                                   mbYesNo, &db),
             mrYes);
    // The first key holds whether to show the box, the second the answer to give in its place;
    // both are written together once the tick is cleared and the answer matches.
    QCOMPARE(db.GetBool(QStringLiteral("DLG_SA_X")), false);
    QCOMPARE(db.GetInt(QStringLiteral("ANSWER_X")), mrYes);

    // Not shown again: the stored answer comes back without a box.
    a.asked.clear();
    QCOMPARE(bsMessageDlgShowAgain(msg, mtConfirmation, mrYes, QStringLiteral("ANSWER_X"), QStringLiteral("DLG_SA_X"),
                                   mbYesNo, &db),
             mrYes);
    QVERIFY(a.asked.isEmpty());

    // Without database settings the box is always shown and nothing is kept.
    QCOMPARE(bsMessageDlgShowAgain(msg, mtConfirmation, mrYes, QStringLiteral("ANSWER_X"), QStringLiteral("DLG_SA_X"),
                                   mbYesNo, nullptr),
             mrOk);
    QCOMPARE(a.asked.size(), 1);

    // Caller-captioned buttons answer 6 and 7; anything else cancels.
    a.answers = {mrYes, mrCancel};
    QCOMPARE(bsMessageDlgBtn(msg, mtConfirmation, QString(), {QStringLiteral("Drukuj"), QStringLiteral("Anuluj")}), mrYes);
    QCOMPARE(bsMessageDlgBtn(msg, mtConfirmation, QString(), {QStringLiteral("Drukuj"), QStringLiteral("Anuluj")}),
             mrCancel);
}

void TestFrmMain::resetGridsDeletesStoredLayouts()
{
    TAnswers a;
    a.install();
    const TAppEnvironment env = m_home.Environment(QStringLiteral("grids"));
    TfrmMain w(env);
    w.ResetGrids(); // nothing stored: nothing happens
    {
        TRegistry reg(env.IniFile);
        reg.OpenKey(QStringLiteral("Software\\ORVELT\\kalVERO2\\Grids2\\TfrmDokumenty"));
        // The length is given explicitly, so the stored value is exactly these two bytes without
        // the terminating zero of the literal.
        reg.WriteBinaryData(QStringLiteral("Columns"), QByteArray("\x01\x02", 2));
        reg.OpenKey(QStringLiteral("Software\\ORVELT\\kalVERO2\\Grids2\\TfrmTowary"));
        reg.WriteInteger(QStringLiteral("Width"), 5);
        reg.OpenKey(QStringLiteral("Software\\ORVELT\\kalVERO2\\Settings"));
        reg.WriteInteger(QStringLiteral("LogoWidth"), 40);
        // Writes the keys out to the ini file, so the window's own access to that file finds them
        // when it resets the grids.
        reg.Flush();
    }
    w.ResetGrids();
    // A new reader sees the state after the reset. Both grid keys must be gone, whatever type of
    // value they held, while LogoWidth next to them survives: the reset is confined to the Grids2
    // branch.
    TRegistry reg(env.IniFile);
    QVERIFY(!reg.KeyExists(QStringLiteral("Software\\ORVELT\\kalVERO2\\Grids2\\TfrmDokumenty")));
    QVERIFY(!reg.KeyExists(QStringLiteral("Software\\ORVELT\\kalVERO2\\Grids2\\TfrmTowary")));
    reg.OpenKey(QStringLiteral("Software\\ORVELT\\kalVERO2\\Settings"));
    QCOMPARE(reg.ReadInteger(QStringLiteral("LogoWidth")), 40);
}

void TestFrmMain::maintenancePanelAndInspector()
{
    TAnswers a;
    a.install();
    TfrmMain w(m_home.Environment(QStringLiteral("panel")));
    w.resize(1000, 700);
    QVERIFY(!w.MaintenancePanelVisible());
    w.show();
    w.FirstShow();
    w.ToggleMaintenancePanel();
    QVERIFY(w.MaintenancePanelVisible());
    // The connection was made before the panel was first opened, so the log collects its lines
    // while the panel is hidden.
    QVERIFY(w.LogView()->toPlainText().contains(
        QStringLiteral("[AnyDacModule]: MainADConnection: database connection established.")));
    w.ToggleMaintenancePanel();
    QVERIFY(!w.MaintenancePanelVisible());

    TfrmSettInspector* ins = w.SettingsInspector();
    // The models show the stores as they were at the last Refill, so it is called again after the
    // database is closed below; the first page is then empty.
    ins->Refill();
    QVERIFY(ins->Model(0)->rowCount() > 0); // DbMain while the database is open
    QVERIFY(ins->Model(1)->rowCount() > 0);
    QCOMPARE(ins->Pages()->tabText(0), QStringLiteral("DbMain"));
    QCOMPARE(ins->Pages()->tabText(2), QStringLiteral("RegForms"));
    w.Db().CloseDatabase(w.Db().MainADConnection());
    ins->Refill();
    QCOMPARE(ins->Model(0)->rowCount(), 0);

    // An edit that does not parse keeps the dialog open with the message.
    TSettingsInspectorModel* reg = ins->Model(1);
    const int row = reg->List()->IndexOf(QStringLiteral("StartsCount"));
    QVERIFY(row >= 0);
    TfrmSettEdit edit(*reg, row);
    edit.TypeBox()->setCurrentIndex(TSettingsInspectorModel::ChoiceOfType(stInteger));
    edit.TextEdit()->setText(QStringLiteral("dwanaście"));
    a.asked.clear();
    // TryStore is called directly, without running the dialog. A word cannot be stored as an
    // integer, so it reports the error and returns false; the same dialog object then accepts
    // "12".
    QVERIFY(!edit.TryStore());
    QCOMPARE(a.asked.size(), 1);
    QVERIFY(a.asked.first().startsWith(QStringLiteral("Nie można zapisać zmiennej. Treść błędu:")));
    edit.TextEdit()->setText(QStringLiteral("12"));
    QVERIFY(edit.TryStore());
    QCOMPARE(w.SettingsManager().RegMain().GetInt(QStringLiteral("StartsCount")), 12);
}

void TestFrmMain::databaseManagerClosesDocumentsFirst()
{
    TAnswers a;
    a.install();
    const QString folder = m_home.Path() + QStringLiteral("/dbman");
    const QString f1 = MakeKv2Fixture(folder, QStringLiteral("faktura_eur.xml"), QStringLiteral("a.kv2"));
    TfrmMain w(m_home.Environment(QStringLiteral("dbman")));
    w.FirstShow();
    w.OpenDokFile(f1);
    QCOMPARE(w.DokWindows().size(), 1);

    a.answers = {mrNo};
    // No returns false before anything has been closed, so the document window is still counted
    // afterwards.
    QVERIFY(!w.RunDbManager());
    QVERIFY(a.asked.first().startsWith(QStringLiteral("Aby przejść do konfiguracji bazy danych program zamknie")));
    QCOMPARE(w.DokWindows().size(), 1);

    a.answers = {mrYes};
    // Answering Yes leads to the modal manager dialog, which would block the test. Closing it
    // unchanged still makes RunDbManager return true, since its result tells that the manager was
    // run.
    QTimer::singleShot(0, [] {
        if (QWidget* dlg = QApplication::activeModalWidget())
            dlg->close();
    });
    QVERIFY(w.RunDbManager());
    QVERIFY(w.DokWindows().isEmpty());
}

void TestFrmMain::closingOffersBackupAndWritesLog()
{
    TAnswers a;
    a.install();
    const TAppEnvironment env = m_home.Environment(QStringLiteral("close"));
    {
        TfrmMain w(env);
        w.FirstShow();
        // A backup within the interval: no question.
        w.OfferBackup();
        QVERIFY(a.asked.isEmpty());

        // The date is stored as a number of days from ZeroDate. Ten days ago is beyond the
        // interval of 3 set below, so closing the window offers a backup.
        const double old = static_cast<double>(ZeroDate().daysTo(QDate::currentDate().addDays(-10)));
        w.DbMain()->SetDateTimeDays(QStringLiteral("LastDbBackupDate"), old);
        w.ProgramSettings().DbfRestrInterval = 3;
        a.answers = {mrYes};
        w.show();
        w.close();
        // The first box takes the Yes from the queue and starts the backup. The second reports it
        // and gets the fallback, as the queue is empty by then.
        QCOMPARE(a.asked.size(), 2);
        QVERIFY(a.asked.first().startsWith(QStringLiteral("Zalecane jest aby co pewien czas utworzyć kopię zapasową")));
        QVERIFY(a.asked.last().startsWith(QStringLiteral("Utworzono kopię zapasową bazy danych. Szczegóły kopii "
                                                         "zapasowej: \r\n")));
        QVERIFY(!w.Connected());
    }
    QDir backups(env.LocalAppData + QStringLiteral("data/kopie_zap"));
    QVERIFY(!backups.entryList(QDir::Files).isEmpty());
    // The window has been destroyed by now, so the line about the closed connection has reached
    // the file.
    QFile log(env.LocalAppData + QStringLiteral("applog.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("database connection closed."));
}

void TestFrmMain::missingLabelFileIsShown()
{
    QTemporaryDir lang;
    const QDir source(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
    for (const QString& f : source.entryList({QStringLiteral("*.lang.txt")}))
        if (f != QLatin1String("FR.lang.txt"))
            QVERIFY(QFile::copy(source.filePath(f), lang.filePath(f)));
    QStringList boxes;
    // A separate answerer is used because the caption is checked along with the text. It refers to
    // a local list, so it is removed by hand further down.
    SetMessageAnswerer([&](TMessageRequest& r) {
        boxes << r.Caption + QLatin1Char('|') + r.Text;
        return mrOk;
    });
    // Has to come before the window is built: the box checked below already appears during
    // construction, without FirstShow.
    SetLanguageFolder(lang.path());
    {
        TfrmMain w(m_home.Environment(QStringLiteral("lang")));
        QCOMPARE(boxes, QStringList{QStringLiteral("kalVERO 2|Nie można załadować pliku językowego: \r\n") +
                                    QDir::toNativeSeparators(lang.filePath(QStringLiteral("FR.lang.txt")))});
    }
    SetMessageAnswerer({});
    SetLanguageFolder(QString());
    // Loads the labels again from the default folder, so the tests that follow do not run with an
    // incomplete set. An empty result means no file was missing.
    QVERIFY(LoadLanguageFiles().isEmpty());
}

void TestFrmMain::plainXmlFileOpens()
{
    TAnswers a;
    a.install();
    const QString folder = m_home.Path() + QStringLiteral("/plainxml");
    QDir().mkpath(folder);
    const QString xml = folder + QStringLiteral("/faktura.xml");
    // Works on a copy, so the shared test document stays untouched whatever the window does with
    // its file.
    QVERIFY(QFile::copy(QStringLiteral(KV_TEST_DATA "/documents/faktura_eur.xml"), xml));
    TfrmMain w(m_home.Environment(QStringLiteral("plainxml")));
    w.FirstShow();
    // Comes after FirstShow for two reasons: the seller data needs the open database, and the
    // first start's new-document command has no handler yet, so it adds no window to the count
    // below.
    installDokWindows(w);
    // Handed over by the shell or a later start, as a file chosen in the open dialog is.
    w.HandOverReceived({QStringLiteral("/Open:") + xml});
    QVERIFY2(a.asked.isEmpty(), qPrintable(a.asked.join(QLatin1Char('\n'))));
    QCOMPARE(w.DokWindows().size(), 1);
    QCOMPARE(w.DokWindows().first()->DokFileName(), xml);
    QVERIFY(!w.DokWindows().first()->DokGUID().isEmpty());
}

void TestFrmMain::savingAfterIssueWritesTheFile()
{
    TAnswers a;
    // Issuing may ask for confirmation, and with this fallback such questions are answered Yes.
    a.fallback = mrYes;
    a.install();
    const QString folder = m_home.Path() + QStringLiteral("/saveissued");
    const QString file = MakeKv2Fixture(folder, QStringLiteral("faktura_eur.xml"), QStringLiteral("a.kv2"));
    TfrmMain w(m_home.Environment(QStringLiteral("saveissued")));
    w.FirstShow();
    installDokWindows(w);
    w.OpenDokFile(file);
    auto* dok = qobject_cast<TfrmDok*>(w.ActiveFrmDok());
    QVERIFY(dok);
    closeNextModal();
    QCOMPARE(dok->Gotowe(), TIssueResult::Issued);
    QVERIFY(dok->Dok()->Wystawiony());
    // The document still knows its file: "Zapisz do pliku" writes the issued document there.
    QCOMPARE(dok->DokFileName(), file);
    // Drops what was asked while issuing, so the check after saving proves that the save itself
    // asked nothing.
    a.asked.clear();
    w.Action(QStringLiteral("actSave"))->trigger();
    QVERIFY2(a.asked.isEmpty(), qPrintable(a.asked.join(QLatin1Char('\n'))));
    TDokLoader back;
    back.OpenFromFile(file);
    QVERIFY(back.Dok()->Wystawiony());
    QCOMPARE(back.Dok()->Numer(), dok->Dok()->Numer());

    // A document without a file (from the documents table) proposes its title, made safe, in the
    // documents folder.
    QSqlQuery q(w.Db().MainADConnection().Db());
    // The environment is new and one document has been issued in it, so the first row is that
    // document. next() must succeed before a value can be read.
    QVERIFY(q.exec(QStringLiteral("SELECT `fileblob` FROM `dokument`")) && q.next());
    TFrmDokBase* stored = w.CreateFrmDokFromStream(q.value(0).toByteArray());
    QVERIFY(stored && stored->DokFileName().isEmpty());
    QString proposed;
    const QString chosen = folder + QStringLiteral("/wybrany.kv2");
    // Stands in for the file dialog: it receives the proposed path and returns the chosen one. The
    // two differ on purpose, so the checks can tell that the returned path is the one used.
    w.SaveFileName = [&](const QString& p) {
        proposed = p;
        return chosen;
    };
    w.Action(QStringLiteral("actSave"))->trigger();
    QVERIFY2(a.asked.isEmpty(), qPrintable(a.asked.join(QLatin1Char('\n'))));
    // Both sides are turned into absolute folder paths, so a trailing separator in the settings
    // makes no difference.
    QCOMPARE(QFileInfo(proposed).absolutePath(), QDir(TPathTool::Instance().DocumentsPath).absolutePath());
    const QString numer = dok->Dok()->Numer();
    QVERIFY2(numer.contains(QLatin1Char('/')), qPrintable(numer));
    QCOMPARE(QFileInfo(proposed).fileName(), SafeFileName(stored->DokTitle()) + QStringLiteral(".kv2"));
    // The number contains a slash, which would split a file name into folders. SafeFileName puts a
    // dash there, so a number such as F7/2020 appears as F7-2020.
    QVERIFY(QFileInfo(proposed).fileName().contains(QString(numer).replace(QLatin1Char('/'), QLatin1Char('-'))));
    QCOMPARE(stored->DokFileName(), chosen);
    back.OpenFromFile(chosen);
    // Equal GUIDs show that the file holds the issued document itself, read from the database, and
    // not a new one made from it.
    QCOMPARE(back.Dok()->GUID(), dok->Dok()->GUID());
}

// A changed document is asked about once, whichever command closes it.
void TestFrmMain::changedDocumentAskedOnce_data()
{
    QTest::addColumn<QString>("command");
    // The answer to the question about unsaved changes. No keeps the document open and stops the
    // command that wanted to close it.
    QTest::addColumn<int>("answer");
    QTest::newRow("closing the program") << "close" << int(mrYes);
    QTest::newRow("closing the program, No") << "close" << int(mrNo);
    QTest::newRow("database manager") << "dbmanager" << int(mrYes);
    QTest::newRow("database manager, No") << "dbmanager" << int(mrNo);
}

void TestFrmMain::changedDocumentAskedOnce()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    TAnswers a;
    a.install();
    // The row's name becomes part of the environment name, so no row finds the database of
    // another. The spaces are taken out: "database manager, No" ends up as
    // "askoncedatabasemanager,No".
    const QString name = QStringLiteral("askonce") + QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' '));
    const QString folder = m_home.Path() + QLatin1Char('/') + name;
    const QString file = MakeKv2Fixture(folder, QStringLiteral("faktura_eur.xml"), QStringLiteral("a.kv2"));
    // Held by a pointer so that the test can destroy the window at a chosen moment, while the last
    // answerer is still in place.
    auto w = std::make_unique<TfrmMain>(m_home.Environment(name));
    w->FirstShow();
    installDokWindows(*w);
    w->show();
    w->OpenDokFile(file);
    QCOMPARE(w->DokWindows().size(), 1);
    QCoreApplication::processEvents();
    w->DokWindows().first()->Dok()->SetUwagi(QStringLiteral("zmiana"));
    QVERIFY(w->DokWindows().first()->DokModified());

    // Every other question (close all, backup) is answered Yes.
    SetMessageAnswerer([&](TMessageRequest& r) {
        a.asked << r.Text;
        return r.Text.contains(QStringLiteral("zostały wykonane zmiany")) ? answer : int(mrYes);
    });
    if (command == QLatin1String("close")) {
        // close() returns whether the window accepted the event, so No has to make it return
        // false.
        QCOMPARE(w->close(), answer == mrYes);
    } else {
        QTimer::singleShot(0, [] {
            if (QWidget* dlg = QApplication::activeModalWidget())
                dlg->close();
        });
        QCOMPARE(w->RunDbManager(), answer == mrYes);
    }
    QCOMPARE(countOf(a.asked, QStringLiteral("zostały wykonane zmiany")), 1);
    // Closed document windows may still wait for their deferred deletion; it is carried out before
    // they are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(w->DokWindows().isEmpty(), answer == mrYes);
    // After a No the changed document is still open and could ask again while the window is
    // destroyed. This answerer captures nothing and says Yes, so the clean-up cannot be stopped by
    // a box.
    SetMessageAnswerer([](TMessageRequest&) { return int(mrYes); });
    w.reset();
}


// The program installs the handler of every command whose window exists. The commands whose
// windows are still to come are listed here, so the list shrinks as they arrive.
// Plik → "Kreator ustawień...": the wizard over the program's own stores; what it stores
// changes the menus at once.
void TestFrmMain::wizardFromThePlikMenu()
{
    TAnswers a;
    a.install();
    TfrmMain w(m_home.Environment(QStringLiteral("wizardmenu")));
    w.FirstShow();
    installDokWindows(w);
    w.UpdateMenus();
    QAction* wizard = w.Action(Cmd::Wizard);
    QVERIFY(wizard->isEnabled());
    QCOMPARE(wizard->text(), QStringLiteral("&Kreator ustawień..."));
    bool shown = false;
    // Queued before trigger(), which does not return until the wizard is closed. If another dialog
    // or none is active, shown stays false and the check after the command fails.
    QTimer::singleShot(0, [&] {
        auto* k = qobject_cast<TfrmKreator*>(QApplication::activeModalWidget());
        if (!k)
            return;
        shown = true;
        // The quotation marks are part of the test: the name has to come back from the database
        // unchanged.
        k->Field<QLineEdit>(QStringLiteral("SprzedNazwa"))->setText(QStringLiteral("Sklep \"Pod Lipą\""));
        k->Field<QCheckBox>(QStringLiteral("ItfAllowForeignCurrency"))->setChecked(false);
        // Walks through the pages as a user would. The loop stops on the last page, and the
        // further Next after it finishes the wizard and stores the fields.
        while (k->CurrentPage() != TfrmKreator::Koniec)
            k->Next();
        k->Next();
    });
    wizard->trigger();
    QVERIFY(shown);
    QCOMPARE(w.DbMain()->GetStr(QStringLiteral("SprzedNazwa")), QStringLiteral("Sklep \"Pod Lipą\""));
    QVERIFY(!w.DbMain()->GetBool(QStringLiteral("ItfAllowForeignCurrency")));
    // The currency table's command vanishes because foreign currencies were switched off, and no
    // menu update is called here in between.
    QVERIFY(!w.Action(Cmd::TableWaluty)->isVisible());
}

// Raporty → "Zestawienie Sprzedaży...": the parameter dialog, then the report window showing
// the laid-out register.
void TestFrmMain::salesReportFromTheRaportyMenu()
{
    TAnswers a;
    a.install();
    TfrmMain w(m_home.Environment(QStringLiteral("salesmenu")));
    w.FirstShow();
    installDokWindows(w);
    w.UpdateMenus();
    QAction* report = w.Action(Cmd::RepSprzedaz);
    QVERIFY(report->isEnabled());
    bool asked = false;
    int pages = 0;
    // Two modal dialogs follow one another, so a single shot would handle just the first. The
    // repeating timer accepts the parameters on one tick and finds the report window on a later
    // one.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<TfrmRepSprzedaz*>(modal)) {
            asked = true;
            d->accept();
        } else if (auto* r = qobject_cast<TfrmReport*>(modal)) {
            // The pages are counted before the window is rejected, while the preview still exists.
            pages = r->Preview()->AllPages();
            r->reject();
        }
    });
    poll.start();
    report->trigger();
    poll.stop();
    QVERIFY(asked);
    // This database has no documents, yet the register still takes up one page.
    QCOMPARE(pages, 1);
}

void TestFrmMain::everyCommandHasItsHandler()
{
    TAnswers a;
    a.install();
    TfrmMain w(m_home.Environment(QStringLiteral("handlers")));
    // Called directly because the helper above also writes seller data, which needs an open
    // database, and this test does not connect.
    InstallDokWindows(w, [&w](TFrmDokBase* x) { w.AddDokWindow(x); });
    const QList<Cmd> toCome{
    };
    // Offered by no version of the program.
    const QList<Cmd> never{Cmd::ToolImportKV1};
    for (const TCmdDef& d : CmdTable()) {
        const bool expected = !toCome.contains(d.Id) && !never.contains(d.Id);
        // Fails in both directions: a command without a handler that should have one, and a listed
        // command that has received one. The message names the command, which a plain comparison
        // inside the loop would not.
        if (w.HasHandler(d.Id) != expected)
            QFAIL(qPrintable(d.name() + (expected ? QStringLiteral(" has no handler")
                                                  : QStringLiteral(" has a handler: take it off the list"))));
        QCOMPARE(w.Action(d.Id)->objectName(), d.name());
        QCOMPARE(w.Action(d.name()), w.Action(d.Id));
    }
}

// "&Numeracja dokumentów..." while the data dialog is open rebuilds its number box from the
// edited schemes; closing the dialog stores its bounds.
void TestFrmMain::numberingTableThroughDataDialog()
{
    TAnswers a;
    a.install();
    TfrmMain w(m_home.Environment(QStringLiteral("numberingdata")));
    w.FirstShow();
    installDokWindows(w);
    auto* dok = qobject_cast<TfrmDok*>(w.CreateFrmDok(30, -1));
    QVERIFY(dok);
    // This dialog is not modal: trigger() returns with it still open, so the numbering command can
    // run beside it.
    dok->Command(QStringLiteral("actDaneDokumentu"))->trigger();
    auto* data = w.findChild<TfrmDokSet*>();
    QVERIFY(data && data->isVisible());
    const int numId = data->NumberBox()->currentData().toInt();
    QVERIFY(numId > 0);
    {
        // The scheme is changed directly in the table, in place of typing in the numbering window,
        // so closing that window is enough to bring the new prefix in.
        QSqlQuery q(w.Db().MainADConnection().Db());
        QVERIFY(q.exec(QStringLiteral("UPDATE `numer` SET `prefix` = 'ZM/' WHERE `num_id` = %1").arg(numId)));
    }
    closeNextModal();
    w.Action(Cmd::TableNumeracja)->trigger();
    // The document's own number is rebuilt too, not just the entry in the box.
    QVERIFY(dok->Dok()->Numer().startsWith(QStringLiteral("ZM/")));
    QVERIFY(data->NumberBox()->currentText().contains(QStringLiteral("[ZM/")));
    data->close();
    QVERIFY(w.SettingsManager().RegForms().Exists(QStringLiteral("TfrmDokSetBounds")));
}

int main(int argc, char* argv[])
{
    // Made before the application object and the test, so it is destroyed after both and the
    // folders exist as long as anything can write to them.
    TAppTestHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    TestFrmMain t(home);
    // The result is the number of failed tests, so the process ends with 0 when they pass.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_frmmain.moc"
