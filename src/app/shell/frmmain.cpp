/*
 * Runs the program's main window: it builds the menus, tool bar, document area and log panel,
 * opens the database once the window is on the screen, and carries commands to their handlers. The
 * first showEvent posts FirstShow, which starts the database module; connectionNotify then logs
 * the user in and starts the integrity check. A command's QAction goes through runCommand to a
 * function in m_handlers, while UpdateMenus, run by a timer and after changes of state, decides
 * what is enabled. Documents are MDI sub-windows, and their coming and going switches the centre
 * between the document area and the start page. ShutDown runs once, guarded by m_shutDown:
 * documents first, then connections, then bounds and exit files; the destructor saves the settings
 * after it.
 */
#include "app/shell/frmmain.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinterInfo>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/dialogs/frmnumeracja.h"
#include "app/docwindow/dokprint.h"
#include "app/docwindow/frmdokview.h"
#include "app/docwindow/printdialogs.h"
#include "app/maintenance/appconnsettings.h"
#include "app/maintenance/frmdbexplorer.h"
#include "app/maintenance/frmdbmanager.h"
#include "app/maintenance/frmsettings.h"
#include "app/maintenance/frmsettinspector.h"
#include "app/maintenance/frmusers.h"
#include "app/shell/appicons.h"
#include "app/shell/desktopintegration.h"
#include "app/shell/frmabout.h"
#include "app/shell/frmlogin.h"
#include "app/shell/helptopics.h"
#include "app/shell/helpwindow.h"
#include "app/shell/shellcommand.h"
#include "app/views/frmdictionary.h"
#include "app/views/startpage.h"
#include "app/widgets/exportchoices.h"
#include "app/widgets/pgpreview.h"
#include "app/wiring/backupwiring.h"
#include "document/currencyformat.h"
#include "document/dokcontainer.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/settingnames.h"
#include "document/textutils.h"
#include "document/vatrates.h"
#include "document/xmlvalues.h"
#include "output/printersetup.h"
#include "storage/connection.h"
#include "masterdata/doklists.h"
#include "masterdata/goodsprices.h"
#include "storage/integritycheck.h"
#include "storage/pathtool.h"
#include "storage/regsettings.h"
#include "storage/settings.h"
#include "storage/settingscatalogue.h"
#include "storage/settingsmanager.h"
#include "storage/useradmin.h"
#include "storage/users.h"

namespace {

const char* const kRegKey = "Software\\Orvelt\\kalvero2";

// Asked in FirstShow before the database starts, on a run that finds no ImportedKV2DbfBase value
// and has old data present. Yes sets the flag that offerLegacyTransfer uses up after the login.
const QString kLegacyFirstRunQuestion = QStringLiteral(
    "Uwaga!\r\n\r\nWażna informacja dla osób wykonujących aktualizację programu kalVERO2 z wersji 2.15 lub "
    "wcześniejszej.\r\n\r\nW bieżącej wersji programu dokonano znaczących zmian. Program korzysta teraz z nowego "
    "silnika bazy danych, dzięki któremu jakość oraz stabilność pracy uległa poprawie. Za chwilę program utworzy nową "
    "pustą bazę danych działającą w oparciu o nowy silnik. W celu zachowania informacji zgromadzonych we wcześniejszej "
    "wersji bazy danych niezbędny jest transfer danych. Program wykona tę czynność automatycznie, ale potrwa to od "
    "kilkudziesięciu sekund do kilkudziesięciu minut w zależności od ilości zgromadzonych danych. Nie ma możliwości by "
    "wykonać transfer danych później, już po rozpoczęciu pracy. Jeżeli zrezygnujesz, program niczego nie przeniesie i "
    "uruchomi się z pustą bazą danych.\r\n\r\nCzy wykonać transfer danych z poprzedniej wersji programu kalVERO 2?");
// Asked in offerLegacyTransfer when no Yes to the question above is pending, the
// ImportedKV2DbfBase marker still holds 0.0 and old data is present.
const QString kLegacyNewDbQuestion = QStringLiteral(
    "Uwaga!\r\n\r\nW systemie wykryto obecność bazy danych programu kalVERO2 z wersji 2.15 lub wcześniejszej. Baza "
    "ta może zostać zaimportowana, a program wykona tę czynność automatycznie. Jest to możliwe tylko po utworzeniu nowej "
    "pustej bazy danych - tak jak teraz.\r\n\r\nCzy wykonać transfer danych z poprzedniej wersji programu kalVERO 2?");
const char* const kHelpOnlineUrl = "https://www.orvelt.pl/kalvero2/pomoc/";
const char* const kProductUrl = "https://www.orvelt.pl/kalvero2/";

QString prepareDefQuestion()
{
    return QStringLiteral(
        "Uwaga! Nie ustanowiono jeszcze połączenia z bazą danych. \r\n\r\nProgram może utworzyć domyślną bazę "
        "danych i łączyć się z nią automatycznie przy starcie. Domyślna baza ma formę pliku SQLite i nadaje się do "
        "pracy na jednym komputerze (bez wpółdzielenia).\r\n\r\nCzy utworzyć połączenie z domyślną bazą "
        "danych?\r\n\r\nNaciśnij Tak, aby połączyć się z domyślną bazą danych (zalecane).\r\nNaciśnij Nie, aby "
        "uruchomić program bez otwartej bazy danych. Będzie można później samodzielnie skonfigurować połączenie z "
        "bazą danych wchodząc w menu Plik -> Menadżer baz danych (zaawansowane).");
}

// A Windows colour value (0x00BBGGRR).
QColor fromColorRef(qint32 v)
{
    // Red sits in the lowest byte. The fallback background 9667123 is 0x938233, which gives red
    // 51, green 130 and blue 147; the top byte is masked away.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

} // namespace

// The first filter gathers every extension the document container knows into one entry, so "kv2"
// and "xml" would become "*.kv2 *.xml". dropEvent tests against the same list, so a new extension
// there reaches both ways of opening a file.
QString OpenFileFilter()
{
    QStringList patterns;
    for (const QString& ext : DokContainer::FileExtensions())
        patterns << QStringLiteral("*.") + ext;
    return QStringLiteral("Dokumenty programu kalVERO 2 (%1);;Pliki kv2 (*.kv2);;Pliki XML (*.xml);;"
                          "Wszystkie pliki (*)")
        .arg(patterns.join(QLatin1Char(' ')));
}

// Collects the real paths of this user and this installation. The window takes its paths from the
// structure it is given, so a caller can pass other folders instead of these.
TAppEnvironment TAppEnvironment::Default()
{
    TAppEnvironment e;
    TPathTool& paths = TPathTool::Instance();
    e.LocalAppData = paths.LocalAppDataPath;
    e.IniFile = TRegistry::DefaultFile();
    e.ExePath = QCoreApplication::applicationFilePath();
    // DataHome stays empty for a packaged program, and showEvent takes an empty DataHome as the
    // sign to leave the desktop integration alone.
    if (!DesktopIntegration::InstalledWithPackage(e.ExePath))
        e.DataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    e.ProgramFolder = QCoreApplication::applicationDirPath();
    return e;
}

// ---------------------------------------------------------------------------------------------
// Creation (before any database access)

TfrmMain::TfrmMain(const TAppEnvironment& env, QWidget* parent) : QMainWindow(parent), m_env(env)
{
    // This name is also the key under which applyBounds loads and ShutDown saves the window's
    // bounds; renaming it loses the stored position.
    setObjectName(QStringLiteral("TfrmMain"));
    setWindowTitle(QStringLiteral("kalVERO 2"));
    setAcceptDrops(true);
    // Made up front, because the database module, the printer set-up and the exit log are all
    // handed this folder.
    QDir().mkpath(m_env.LocalAppData);

    // The order matters. createCentral reads the background colour from m_settings, createMenus
    // and createToolBar place the actions that createActions made, and fillWindowMenu, called from
    // createMenus, lists the windows of m_mdi.
    createSettings();
    createCentral();
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();

    // Without a label file documents in that language print without their captions: say so.
    for (const QString& msg : LoadLanguageFiles()) {
        LogInfo(QStringLiteral("Lang"), msg);
        bsMessageDlg(msg, mtError, QStringLiteral("kalVERO 2"), mbOK, this);
    }


    // Has to run before the UpdateMainView call that ends the constructor, which reads
    // m_db->ConnDefs() and so needs the module. The database itself is started later, in
    // FirstShow.
    wireDatabase();

    // Both factories set here hold the new window in a unique_ptr until it has loaded, so an open
    // that throws destroys it. release() then passes ownership on, and addDokWindow gives the
    // window to the MDI area. m_factory.New is not set here; until it is, CreateFrmDok for a new
    // document returns null.
    m_factory.FromFile = [](const QString& fileName) -> TFrmDokBase* {
        auto w = std::make_unique<TFrmDokView>();
        w->OpenFromFile(fileName);
        return w.release();
    };
    m_factory.FromStream = [](const QByteArray& value) -> TFrmDokBase* {
        auto w = std::make_unique<TFrmDokView>();
        w->OpenFromStream(value);
        return w.release();
    };

    m_user = std::make_unique<TUser>();
    // login() goes through this hook and not straight to loginUser, so the hook can be replaced.
    // An empty name returned from it counts as not logged in.
    LoginHook = [this] { return loginUser(); };

    // The poll catches state that UpdateMenus reads and that no connection in this window
    // announces, such as the current page of a preview. At more than three calls a second,
    // UpdateMenus has to stay cheap.
    auto* idle = new QTimer(this);
    idle->setInterval(300);
    connect(idle, &QTimer::timeout, this, &TfrmMain::UpdateMenus);
    idle->start();
    UpdateMainView();
}

TfrmMain::~TfrmMain()
{
    // A window destroyed without a close request still closes its documents and connections here.
    // It must happen before SaveAll, because ShutDown puts the window's bounds into the settings
    // that are then written.
    if (!m_shutDown)
        ShutDown();
    // Destruction: the settings are saved last.
    try {
        m_settings->SaveAll();
    } catch (const KvError&) {
    }
    // A separate try, so a failure of the first save does not cost the second. Neither KvError may
    // leave the destructor: that would end the program through std::terminate.
    try {
        m_program->Save();
    } catch (const KvError&) {
    }
}

void TfrmMain::createSettings()
{
    m_settings = std::make_unique<TDbSettingsManager>(QLatin1String(kRegKey), QString(), m_env.IniFile);
    for (const QString& e : m_settings->LoadErrors())
        LogInfo(QStringLiteral("Settings"), e);
    m_program = std::make_unique<TSettings>(m_env.IniFile);
    // The next two calls copy values out of m_program, so it has to be loaded before them.
    m_program->Load();
    SetModelSettings(ModelSettingsFrom(*m_program));
    InstallApplicationDbDefaults(*m_settings, *m_program);
    m_settings->SetTableName(QStringLiteral("settings"));
}

void TfrmMain::wireDatabase()
{
    m_connSettings = std::make_unique<TAppConnSettings>(*m_settings);
    // The module is given a raw pointer to m_connSettings, which this window owns, so that object
    // must live as long as the module does.
    m_db = std::make_unique<TAnyDacModule>(m_env.LocalAppData, m_connSettings.get());
    m_db->DefaultDBFolderName = QStringLiteral("data");
    m_db->DefaultDBFileName = QStringLiteral("kalvero2.sqlite");
    m_db->FConnectionNotify = [this](TDbConnection& conn, TConnectionStatus status) {
        connectionNotify(conn, static_cast<int>(status));
    };
    UseApplicationSchema(*m_db);
    // A large file takes seconds to check: the window is ready first, the check follows.
    SetIntegrityCheckDeferred(true);
    // The answer travels back through the reference and is true for Yes alone; closing the box any
    // other way counts as No.
    m_db->FPrepareDefConnDefNotify = [this](bool& prepare) {
        prepare = bsMessageDlg(prepareDefQuestion(), mtConfirmation, QString(), mbYesNo, this) == mrYes;
    };
    // SQL lines are dropped unless the monitor button is down; the other kinds of message reach
    // the log in either state.
    m_db->FOnConsolePut = [this](const QString& message, TConsoleKind kind) {
        if (kind == ckSql && !m_sqlMonitor)
            return;
        LogInfo(QStringLiteral("AnyDacModule"), message);
    };
    m_db->FLogInfo = [this](const QString& sender, const QString& text) { LogInfo(sender, text); };
    // DbMain is passed as a function and not as a pointer because its result changes with the
    // connection: it is null while no database is open.
    WireBackups(*m_db, this, [this] { return DbMain(); });
}

// The centre is a vertical splitter: the maintenance panel, hidden at first, above a stack that
// shows either the MDI area or the start page. The widgets kept in members have Qt parents, so
// nothing here deletes them by hand.
void TfrmMain::createCentral()
{
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    m_mdi->setViewMode(QMdiArea::TabbedView);
    m_mdi->setTabsClosable(true);
    m_mdi->setTabsMovable(true);
    m_mdi->setDocumentMode(true);
    // Exists() tells "not set" from a stored 0, which is a valid colour (black).
    const qint32 bg = m_settings->RegMain().Exists(QStringLiteral("BgColor"))
                          ? m_settings->RegMain().GetInt(QStringLiteral("BgColor"))
                          : 9667123;
    m_mdi->setBackground(fromColorRef(bg));
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TfrmMain::onSubWindowActivated);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("MaintenancePanel"));
    auto* pl = new QVBoxLayout(m_panel);
    pl->setContentsMargins(4, 4, 4, 4);
    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const QString& caption, auto slot) {
        auto* b = new QToolButton(m_panel);
        b->setText(caption);
        // The object name comes from the caption without its spaces and dots: "Sett. Inspector"
        // gives "btnSettInspector". Changing a caption therefore changes the name by which the
        // button can be found.
        b->setObjectName(QStringLiteral("btn") + QString(caption).remove(QLatin1Char(' ')).remove(QLatin1Char('.')));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(b, &QToolButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    addButton(QStringLiteral("Sett. Inspector"), [this] {
        TfrmSettInspector* w = SettingsInspector();
        w->show();
        w->raise();
        w->activateWindow();
    });
    addButton(QStringLiteral("DB Explorer"), [this] { dbExplorer(); });
    addButton(QStringLiteral("LocalAppData"), [this] { openLocalAppData(); });
    addButton(QStringLiteral("Reset grids"), [this] { ResetGrids(); });
    // The slot reads the member instead of capturing the button, because addButton has not
    // returned it yet when the lambda is made. By the first click the member is set, and
    // isChecked() already tells the new state.
    m_sqlMonitorButton = addButton(QStringLiteral("SQL Monitor"), [this] {
        m_sqlMonitor = m_sqlMonitorButton->isChecked();
        LogInfo(QStringLiteral("AnyDacModule"),
                m_sqlMonitor ? QStringLiteral("SQL monitor: on.") : QStringLiteral("SQL monitor: off."));
    });
    m_sqlMonitorButton->setCheckable(true);
    buttons->addStretch(1);
    pl->addLayout(buttons);
    m_logView = new QPlainTextEdit(m_panel);
    m_logView->setObjectName(QStringLiteral("LogView"));
    m_logView->setReadOnly(true);
    m_logView->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_logView->setFont(mono);
    pl->addWidget(m_logView, 1);
    connect(&m_log, &TAppLog::lineAdded, m_logView, &QPlainTextEdit::appendPlainText);

    m_start = new TStartPage(this);
    // Going through the QAction and not runCommand keeps the rules of the menus: trigger() does
    // nothing while UpdateMenus has the action disabled. The actions are looked up at the click
    // because createActions runs after this method.
    m_start->NewInvoice = [this] { Action(Cmd::NewDok)->trigger(); };
    m_start->ShowDocuments = [this] { Action(Cmd::TableDokumenty)->trigger(); };
    m_start->ShowSettings = [this] { Action(Cmd::Settings)->trigger(); };
    m_start->OpenDocument = [this](int id) {
        if (OpenStoredDocument)
            OpenStoredDocument(id);
    };
    m_centre = new QStackedWidget(this);
    // The first widget added becomes the current one, so the MDI area shows until updateStartPage
    // decides otherwise.
    m_centre->addWidget(m_mdi);
    m_centre->addWidget(m_start);
    // A window added or gone, by whatever path: the start page follows.
    m_mdi->viewport()->installEventFilter(this);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->addWidget(m_panel);
    m_splitter->addWidget(m_centre);
    m_splitter->setChildrenCollapsible(false);
    m_panel->hide();
    setCentralWidget(m_splitter);
}

// Null for a name that is not in the command table, so callers with a name from outside have to
// test the result.
QAction* TfrmMain::Action(const QString& name) const
{
    const std::optional<Cmd> c = CmdByName(name);
    return c ? Action(*c) : nullptr;
}

bool TfrmMain::HasHandler(const QString& name) const
{
    const std::optional<Cmd> c = CmdByName(name);
    return c && HasHandler(*c);
}

// Installs or replaces what a command does. The menus are brought up to date at once, since a
// command without a handler stays disabled.
void TfrmMain::SetCommandHandler(Cmd c, std::function<void()> handler)
{
    m_handlers[int(c)] = std::move(handler);
    UpdateMenus();
}

void TfrmMain::runCommand(Cmd c)
{
    if (!HasHandler(c))
        return;
    // Run from a copy: a handler may replace its own entry through SetCommandHandler, which would
    // otherwise destroy the function while it is running.
    const std::function<void()> handler = m_handlers[int(c)];
    // Handlers may throw freely because their errors end here; Qt does not support exceptions
    // passing through its event loop. The detail of a KvError goes to the log, and the user sees
    // its message alone.
    try {
        handler();
    } catch (const KvError& e) {
        if (!e.detail().isEmpty())
            LogInfo(QStringLiteral("TfrmMain"), e.message() + QStringLiteral(" (") + e.detail() + QStringLiteral(")"));
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
    } catch (const std::exception& e) {
        bsMessageDlg(QString::fromUtf8(e.what()), mtError, QString(), mbOK, this);
    }
    // Reached after a failed handler too, since it may have changed something before it threw.
    UpdateMenus();
}

// Makes one QAction for each row of the command table and stores it at the command's own number,
// then fills the handlers this window supplies. The actions start disabled and stay so until
// UpdateMenus finds both a handler and the right state.
void TfrmMain::createActions()
{
    for (const TCmdDef& d : CmdTable()) {
        auto* a = new QAction(d.caption(), this);
        a->setObjectName(d.name());
        if (d.Key)
            a->setShortcut(d.key());
        // The tip is the caption without its mnemonic mark and dots: "&Drukuj..." becomes
        // "Drukuj".
        a->setStatusTip(d.caption().remove(QLatin1Char('&')).remove(QStringLiteral("...")));
        a->setCheckable(d.Checkable);
        a->setEnabled(false);
        const Cmd c = d.Id;
        connect(a, &QAction::triggered, this, [this, c] { runCommand(c); });
        m_actions[int(c)] = a;
        // Outside the menus only the key reaches a command.
        if (!d.Menu && d.Key)
            QMainWindow::addAction(a);
    }

    // The commands this window carries out itself.
    auto h = [this](Cmd c, std::function<void()> f) { m_handlers[int(c)] = std::move(f); };
    // These go straight into m_handlers. SetCommandHandler would call UpdateMenus, which looks up
    // menus that createMenus has not made yet.
    h(Cmd::Open, [this] { openFromFileDialog(); });
    h(Cmd::Save, [this] { saveDok(false); });
    h(Cmd::SaveAs, [this] { saveDok(true); });
    h(Cmd::Close, [this] {
        if (QMdiSubWindow* w = m_mdi->activeSubWindow())
            w->close();
    });
    h(Cmd::Print, [this] {
        if (PrintHook)
            PrintHook(ActiveFrmDok());
    });
    h(Cmd::PrinterSetup, [this] { printerSetup(); });
    h(Cmd::DbManager, [this] { RunDbManager(); });
    h(Cmd::Settings, [this] { SettingsDialog(); });
    h(Cmd::Exit, [this] { close(); });
    // Looked up again at each command, because the active window changes. The result is null
    // without a document or without a preview, and the view commands then do nothing.
    auto preview = [this]() -> TpgPreview* {
        TFrmDokBase* w = ActiveFrmDok();
        return w ? w->Preview() : nullptr;
    };
    h(Cmd::ViewPrev, [preview] {
        if (TpgPreview* p = preview())
            p->Prev();
    });
    h(Cmd::ViewNext, [preview] {
        if (TpgPreview* p = preview())
            p->Next();
    });
    const std::pair<Cmd, int> zooms[] = {
        {Cmd::ViewZoom50, 50}, {Cmd::ViewZoom75, 75}, {Cmd::ViewZoom100, 100}, {Cmd::ViewZoom150, 150}, {Cmd::ViewZoom200, 200}};
    for (const auto& [c, z] : zooms)
        h(c, [preview, z] {
            // Dividing by 100.0 keeps the fraction: 75 gives a scale of 0.75, where integer
            // division would give 0.
            if (TpgPreview* p = preview())
                p->SetScale(z / 100.0);
        });
    h(Cmd::ViewPageWidth, [preview] {
        if (TpgPreview* p = preview())
            p->PageWidthMode();
    });
    h(Cmd::ViewOnePage, [preview] {
        if (TpgPreview* p = preview())
            p->OnePageMode();
    });
    h(Cmd::ViewTwoPages, [preview] {
        if (TpgPreview* p = preview())
            p->TwoPagesMode();
    });
    h(Cmd::ToolKorektaVat, [this] { korektaVat(); });
    h(Cmd::TableNumeracja, [this] {
        TfrmNumeracja w(m_db->MainADConnection().Db(), this);
        w.ShowHelp = [this](const QString& page) { ShowHelp(THelpTopics::TopicOfPage(page)); };
        w.exec();
    });
    h(Cmd::TableUzytkownicy, [this] { usersWindow(); });
    h(Cmd::WindowHorizontal, [this] { arrange(Qt::Horizontal); });
    h(Cmd::WindowVertical, [this] { arrange(Qt::Vertical); });
    h(Cmd::WindowCascade, [this] {
        // Cascading needs free-standing windows, so the tabbed view is left first. The change
        // lasts until the WindowTabs command brings the tabs back.
        m_mdi->setViewMode(QMdiArea::SubWindowView);
        m_mdi->cascadeSubWindows();
    });
    h(Cmd::WindowTabs, [this] { m_mdi->setViewMode(QMdiArea::TabbedView); });
    h(Cmd::HelpGuide, [this] {
        // A PDF guide lying beside the program takes precedence; without it the same command opens
        // the built-in help topic.
        const QString pdf = QDir(m_env.ProgramFolder).filePath(QStringLiteral("kalVERO2_Przewodnik.pdf"));
        if (QFileInfo::exists(pdf))
            QDesktopServices::openUrl(QUrl::fromLocalFile(pdf));
        else
            ShowHelp(QStringLiteral("Przewodnik"));
    });
    h(Cmd::HelpOnline, [] { QDesktopServices::openUrl(QUrl(QLatin1String(kHelpOnlineUrl))); });
    h(Cmd::HelpWeb, [] { QDesktopServices::openUrl(QUrl(QLatin1String(kProductUrl))); });
    h(Cmd::HelpTopics, [this] { ShowHelp(QStringLiteral("Main")); });
    h(Cmd::HelpAbout, [this] { showAbout(false); });
    h(Cmd::Maintenance, [this] { ToggleMaintenancePanel(); });
}

// Makes the top-level menus in table order, then walks the commands and puts each into its menu.
// m_menus is keyed by object name, and UpdateMenus and fillWindowMenu find their menus by the same
// names.
void TfrmMain::createMenus()
{
    for (const TMenuDef& md : MenuTable()) {
        // A sub-menu is placed when its first command comes.
        if (md.Parent)
            continue;
        QMenu* m = menuBar()->addMenu(QString::fromUtf8(md.Caption));
        m->setObjectName(QLatin1String(md.Name));
        m_menus.insert(m->objectName(), m);
    }
    auto subMenu = [this](const QString& name) -> QMenu* {
        // The map doubles as a cache: the first command of a sub-menu creates it, and later ones
        // find it here.
        if (QMenu* m = m_menus.value(name))
            return m;
        for (const TMenuDef& md : MenuTable())
            if (name == QLatin1String(md.Name) && md.Parent) {
                // The parent is looked up and not created, so a sub-menu must hang on a top-level
                // menu or on a sub-menu that an earlier command has already brought in.
                QMenu* parent = m_menus.value(QLatin1String(md.Parent));
                if (md.SeparatorBefore)
                    parent->addSeparator();
                QMenu* m = parent->addMenu(QString::fromUtf8(md.Caption));
                m->setObjectName(name);
                m_menus.insert(name, m);
                return m;
            }
        return nullptr;
    };
    for (const TCmdDef& d : CmdTable()) {
        if (!d.Menu)
            continue;
        QMenu* m = subMenu(QLatin1String(d.Menu));
        if (d.SeparatorBefore)
            m->addSeparator();
        m->addAction(Action(d.Id));
    }
    // Rebuilt each time it opens, since windows and their titles change in between.
    connect(m_menus.value(QStringLiteral("mnuOkno")), &QMenu::aboutToShow, this, &TfrmMain::fillWindowMenu);
    fillWindowMenu();
}

void TfrmMain::fillWindowMenu()
{
    QMenu* m = m_menus.value(QStringLiteral("mnuOkno"));
    // clear() deletes the actions the menu owns, which are the window entries of the last time.
    // The command actions belong to this window, so they are merely taken out and can be added
    // again below.
    m->clear();
    for (const TCmdDef& d : CmdTable())
        if (d.Menu && m->objectName() == QLatin1String(d.Menu))
            m->addAction(Action(d.Id));
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    if (!windows.isEmpty())
        m->addSeparator();
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        ++n;
        // The number serves as the mnemonic, so the second window gets "&2" before its title. The
        // title is put in last, so a "%1" inside it is not taken for a placeholder.
        QAction* act = m->addAction(QStringLiteral("&%1 %2").arg(n).arg(w->windowTitle()));
        act->setCheckable(true);
        act->setChecked(w == m_mdi->activeSubWindow());
        // The captured pointer is good only while that window lives; the rebuild at each opening
        // keeps the list to windows that still exist.
        connect(act, &QAction::triggered, this, [this, w] { m_mdi->setActiveSubWindow(w); });
    }
}

void TfrmMain::createToolBar()
{
    QToolBar* tb = addToolBar(QStringLiteral("Narzędzia"));
    tb->setObjectName(QStringLiteral("ToolBar"));
    tb->setMovable(false);
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tb->setIconSize(QSize(22, 22));
    for (const std::optional<Cmd>& c : ToolBarCommands()) {
        // An empty optional in the list stands for a separator.
        if (!c) {
            tb->addSeparator();
            continue;
        }
        const TCmdDef& d = CmdDef(*c);
        QAction* a = Action(*c);
        a->setIcon(ToolIcon(QLatin1String(d.Icon)));
        a->setIconText(QString::fromUtf8(d.IconText));
        tb->addAction(a);
    }
    m_pageBox = new QSpinBox(tb);
    m_pageBox->setObjectName(QStringLiteral("PageBox"));
    m_pageBox->setMinimum(0);
    // The special text replaces the number at the minimum, so 0 looks blank while no document is
    // shown. It has to be a space: an empty string turns the feature off and a "0" would appear.
    m_pageBox->setSpecialValueText(QStringLiteral(" "));
    m_pageBox->setToolTip(QStringLiteral("Numer strony"));
    m_pageBox->setStatusTip(QStringLiteral("Numer strony dokumentu"));
    m_pageBox->setMinimumWidth(60);
    // The value 0 means "no page" and is skipped, and so is a page already shown. UpdateMenus
    // blocks the box's signals while it writes to it, so its own updates do not come back here as
    // page changes.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) {
        TFrmDokBase* w = ActiveFrmDok();
        if (w && w->Preview() && v > 0 && v != w->Preview()->Page())
            w->Preview()->SetPage(v);
    });
    tb->addWidget(m_pageBox);
}

void TfrmMain::createStatusBar()
{
    auto panel = [this](const QString& name, int minWidth) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setMinimumWidth(minWidth);
        l->setContentsMargins(4, 0, 4, 0);
        return l;
    };
    m_stUser = panel(QStringLiteral("stUser"), 160);
    m_stDb = panel(QStringLiteral("stDb"), 180);
    m_stIssued = panel(QStringLiteral("stIssued"), 80);
    m_stModified = panel(QStringLiteral("stModified"), 100);
    m_stHint = panel(QStringLiteral("stHint"), 100);
    statusBar()->addWidget(m_stUser);
    statusBar()->addWidget(m_stDb);
    statusBar()->addWidget(m_stIssued);
    statusBar()->addWidget(m_stModified);
    statusBar()->addWidget(m_stHint, 1);
}

bool TfrmMain::event(QEvent* event)
{
    // The hint of the control under the mouse goes to its own panel; the other panels stay.
    if (event->type() == QEvent::StatusTip) {
        if (m_stHint)
            m_stHint->setText(static_cast<QStatusTipEvent*>(event)->tip());
        // Reporting the event as handled keeps QMainWindow from passing the tip to the status bar
        // as a temporary message, which would cover the panels.
        return true;
    }
    return QMainWindow::event(event);
}

// ---------------------------------------------------------------------------------------------
// First show and the database

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window gets a show event each time it comes back from hiding, so the start-up work hangs
    // on this flag. ShutDown reads it as well and stores no bounds for a window that was never
    // shown.
    if (!m_firstShown) {
        m_firstShown = true;
        applyBounds();
        // The menu entry, the file type and the icon for the desktop (written only when they
        // differ), once the window is on the screen: nothing the window shows waits for them.
        if (!m_env.DataHome.isEmpty())
            QTimer::singleShot(0, this, [this] { DesktopIntegration::Install(m_env.DataHome, m_env.ExePath); });
        // Posted, so the show finishes before the database start blocks the thread or opens
        // dialogs over the window.
        QTimer::singleShot(0, this, &TfrmMain::FirstShow);
    }
}

void TfrmMain::applyBounds()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // The default takes three quarters of the free screen area, centred: 1440 by 780 on an area of
    // 1920 by 1040. Stored bounds replace it below.
    QRect r(0, 0, area.width() * 3 / 4, area.height() * 3 / 4);
    r.moveCenter(area.center());
    const auto stored = m_settings->LoadFormBounds(objectName(), r, area, false);
    if (stored)
        r = *stored;
    // Set before the maximised state, so that leaving that state returns to these bounds. ShutDown
    // relies on the same pair when it saves normalGeometry().
    setGeometry(r);
    // The first start fills the screen; later ones come back as the window was left.
    const QString maximized = QStringLiteral("MainFormMaximized");
    TVariableList& reg = m_settings->RegMain();
    if (!stored || (reg.Exists(maximized) && reg.GetBool(maximized)))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::FirstShow()
{
    if (m_startupDone)
        return;
    // Set before anything else, because processEvents() and the dialogs below run the event loop
    // and could bring a second call in here.
    m_startupDone = true;
    // A QPointer, since the splash is a child of this window and nested event loops run before it
    // is used again; it turns null if the splash is deleted meanwhile. m_splash lets loginUser
    // hide it before asking for a password.
    QPointer<TfrmAbout> splash = new TfrmAbout(this, true);
    m_splash = splash;
    splash->show();
    // Lets the splash paint itself before Startup keeps the thread busy.
    QCoreApplication::processEvents();

    TVariableList& reg = m_settings->RegMain();
    AnyDacFirstTryToImportKV2DBF = false;
    // The marker's mere presence ends the first run, whatever its value.
    AnyDacFirstRun = !reg.Exists(QStringLiteral("ImportedKV2DbfBase"));
    if (AnyDacFirstRun) {
        // Zero records that the first run has taken place but nothing was imported;
        // offerLegacyTransfer compares with exactly this value. It is saved at once, so a start
        // that breaks off later does not count as a first run again.
        reg.SetDateTimeDays(QStringLiteral("ImportedKV2DbfBase"), 0.0);
        try {
            m_settings->RegMain().Save();
        } catch (const KvError& e) {
            LogInfo(QStringLiteral("Settings"), e.message());
        }
        if (LegacyDbPresent && LegacyDbPresent() &&
            bsMessageDlg(kLegacyFirstRunQuestion, mtConfirmation, QString(), mbYesNo, this) == 6) {
            AnyDacFirstTryToImportKV2DBF = true;
            // The new database is made after the question of the default connection.
            reg.SetBool(Stng::DbCreateConnDef, false);
            try {
                m_settings->RegMain().Save();
            } catch (const KvError& e) {
                LogInfo(QStringLiteral("Settings"), e.message());
            }
        }
    }

    try {
        // An opened database reports through connectionNotify, which carries out the login, so
        // m_logged can be tested right after this call.
        m_db->Startup();
        // The start is done: the splash must not stand over the files and dialogs that follow.
        if (splash)
            splash->hide();
        // Without a login the files wait, as they do without a database.
        if (Connected() && m_logged)
            processStartArgs();
    } catch (const KvError& e) {
        if (!e.detail().isEmpty())
            LogInfo(QStringLiteral("TfrmMain"), e.message() + QStringLiteral(" (") + e.detail() + QStringLiteral(")"));
        // Hidden before the box opens, or the splash would stand over the error.
        if (splash)
            splash->hide();
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
    }
    if (splash) {
        splash->close();
        splash->deleteLater();
    }
    UpdateMainView();
}

// Runs after a start with a database and a login. The order is start parameters, then a file
// remembered by ShellCommand, then the seller's set-up, and last a new document, so that the last
// step can see whether a file has already been opened.
void TfrmMain::processStartArgs()
{
    // From the last parameter to the first, as the program always did.
    for (auto it = m_startArgs.crbegin(); it != m_startArgs.crend(); ++it)
        runStartRequest(*it);
    m_startArgs.clear();
    if (!m_fileToTryOpen.isEmpty()) {
        // Copied out and cleared before the call, because ShellCommand writes to the same two
        // members when it finds no database or login.
        const QString file = m_fileToTryOpen;
        const bool print = m_tryToPrint;
        m_fileToTryOpen.clear();
        m_tryToPrint = false;
        ShellCommand(print ? QStringLiteral("Print") : QStringLiteral("Open"), file);
    }
    // A database without a seller asks for the set-up first: a document needs the seller.
    if (HasHandler(Cmd::Wizard) && RememberedStr(DbMain(), Stng::SprzedNazwa).trimmed().isEmpty())
        runCommand(Cmd::Wizard);
    // At a count of 1 a new document is started whatever the settings say. At other counts it
    // takes the ItfAutoCreateNewDok setting and no document window left open by the steps above.
    const int starts = m_program->IloscUruchomien;
    if (starts == 1) {
        if (HasHandler(Cmd::NewDok))
            runCommand(Cmd::NewDok);
    } else if (dbBool(QStringLiteral("ItfAutoCreateNewDok"), false) && DokWindows().isEmpty() &&
               HasHandler(Cmd::QuickNew)) {
        runCommand(Cmd::QuickNew);
    }
}

void TfrmMain::runStartRequest(const QString& entry)
{
    const TStartRequest r = ClassifyEntry(entry);
    switch (r.kind) {
    case TStartRequest::Open:
        ShellCommand(QStringLiteral("Open"), r.FileName);
        break;
    case TStartRequest::Print:
        ShellCommand(QStringLiteral("Print"), r.FileName);
        break;
    case TStartRequest::Other:
    case TStartRequest::None:
        break;
    }
}

void TfrmMain::HandOverReceived(const QStringList& args)
{
    // Bring the running window to the user first, restoring it when minimised.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    // Handed-over parameters run in the order given, unlike processStartArgs, which goes from the
    // last to the first.
    for (const QString& a : args) {
        LogInfo(QStringLiteral("Shell"), a);
        runStartRequest(a);
    }
}

// The one entry for opening and printing files from outside, shared by start parameters and those
// handed over by another start. Commands other than "Open" and "Print", compared without regard to
// case, are ignored.
void TfrmMain::ShellCommand(const QString& command, const QString& fileName)
{
    const bool open = command.compare(QLatin1String("Open"), Qt::CaseInsensitive) == 0;
    const bool print = command.compare(QLatin1String("Print"), Qt::CaseInsensitive) == 0;
    if (!open && !print)
        return;
    if (!Connected() || !m_logged) {
        // Without a database and a login the request waits for processStartArgs. There is room for
        // one file: a further request before then replaces it.
        m_fileToTryOpen = fileName;
        m_tryToPrint = print;
        return;
    }
    // OpenDokFile returns nothing and shows its own errors, so the window count tells whether a
    // document came up. Going from 2 to 3 prints the new one; a missing file leaves 2, and without
    // this test the document that was active before would be printed.
    const int before = static_cast<int>(DokWindows().size());
    OpenDokFile(fileName);
    if (print && PrintHook && DokWindows().size() > static_cast<qsizetype>(before))
        PrintHook(ActiveFrmDok());
}

namespace {

// The running check is kept in no member: this object name, set by startIntegrityCheck, is how
// stopIntegrityCheck finds it again among the window's children.
const QString kIntegrityCheckName = QStringLiteral("kvIntegrityCheck");

// With no check running the search finds nothing and the call does nothing, so it can be made at
// any time.
void stopIntegrityCheck(TfrmMain* window)
{
    // Destroying the check stops it; it reports nothing then.
    qDeleteAll(window->findChildren<QObject*>(kIntegrityCheckName, Qt::FindDirectChildrenOnly));
}

// The full check of the open SQLite file runs beside the program; a damaged file is reported the
// moment the check ends.
void startIntegrityCheck(TfrmMain* window, TDbConnection& conn)
{
    // Opening another database must not leave the check of the previous file running beside the
    // new one.
    stopIntegrityCheck(window);
    if (conn.Dialect() != TDbDialect::SQLite)
        return;
    // Copied as a string, since the report comes later, when the connection may have changed.
    const QString file = conn.Def().Database();
    // The window is the check's parent, so the raw window pointer in the callback stays good for
    // as long as the check exists.
    auto* check = new TBackgroundIntegrityCheck(
        file,
        [window, file](const QStringList& problems) {
            if (problems.isEmpty()) {
                window->LogInfo(QStringLiteral("AnyDacModule"), QStringLiteral("Sprawdzono spójność bazy danych: bez błędów."));
                return;
            }
            for (const QString& p : problems)
                window->LogInfo(QStringLiteral("AnyDacModule"), QStringLiteral("Spójność bazy danych: ") + p);
            // The box lists at most five problems so that it fits the screen; with 40 found, all
            // 40 are in the log. Path and problems go in through one arg() call, so a "%2" inside
            // the path is not mistaken for a placeholder.
            const QString message =
                QStringLiteral("Plik bazy danych jest uszkodzony: %1\r\n\r\n%2\r\n\r\nZamknij program i "
                               "odtwórz bazę danych z kopii zapasowej (Plik → Menadżer baz danych).")
                    .arg(QDir::toNativeSeparators(file), problems.mid(0, 5).join(QStringLiteral("\r\n")));
            // Shown after the check's report has returned: the box waits for the user.
            QTimer::singleShot(0, window, [window, message] { bsMessageDlg(message, mtError, QString(), mbOK, window); });
        },
        window);
    check->setObjectName(kIntegrityCheckName);
}

} // namespace

void TfrmMain::connectionNotify(TDbConnection& conn, int status)
{
    // Opening and closing of any other connection leaves the login, the dictionaries and the view
    // alone.
    if (!conn.IsMain())
        return;
    switch (status) {
    case csOpened:
        try {
            InstallDictionaryServices(conn.Db());
        } catch (const KvError& e) {
            // Documents keep the built-in rates and currencies; the log says why.
            LogInfo(QStringLiteral("Dictionaries"), e.message() + QLatin1Char(' ') + e.detail());
        }
        // Everything below depends on m_logged, which login() settles either way. A refused or
        // cancelled login leaves the database open but without datasets and without an offer to
        // transfer old data.
        login();
        if (m_logged && OpenStaticDatasets)
            OpenStaticDatasets();
        if (m_logged)
            offerLegacyTransfer();
        // After the login's writes: the check holds a read lock for as long as it runs, and a
        // write waiting for it would stall the start.
        startIntegrityCheck(this, conn);
        break;
    case csClosing:
        // Stopped first, because the check reads the very file that is about to be closed.
        stopIntegrityCheck(this);
        m_logged = false;
        m_userName.clear();
        m_user->Logout();
        m_user->ClearConnection();
        if (CloseStaticDatasets)
            CloseStaticDatasets();
        // The services set at opening were given the connection that now closes, so the built-in
        // rates and currency formats take their place before it is gone.
        SetVatRates(std::make_shared<TDefaultVatRates>());
        SetCurrencyFormats(std::make_shared<TDefaultCurrencyFormats>());
        break;
    default:
        break;
    }
    UpdateMainView();
}

void TfrmMain::offerLegacyTransfer()
{
    // The offer needs a database still marked as new and an installed import command; otherwise
    // the pending answer is left as it is.
    if (!dbBool(Stng::NewDbFirstRun, false) || !HasHandler(Cmd::ToolImport215))
        return;
    // The answer from FirstShow is used up here. Another new database opened later in the same run
    // then gets its own question instead of an unasked transfer.
    bool run = AnyDacFirstTryToImportKV2DBF;
    AnyDacFirstTryToImportKV2DBF = false;
    if (!run) {
        TVariableList& reg = m_settings->RegMain();
        // The question stands last, so && reaches it only when the marker is exactly 0.0, as
        // FirstShow wrote it, and old data is really there.
        run = reg.Exists(QStringLiteral("ImportedKV2DbfBase")) &&
              reg.GetDateTimeDays(QStringLiteral("ImportedKV2DbfBase")) == 0.0 && LegacyDbPresent && LegacyDbPresent() &&
              bsMessageDlg(kLegacyNewDbQuestion, mtConfirmation, QString(), mbYesNo, this) == 6;
    }
    // The transfer starts once the connection's own start-up has finished.
    if (run)
        QTimer::singleShot(0, this, [this] {
            // Tested again, because the connection may have closed between the posting of this
            // call and its run.
            if (Connected() && m_logged)
                runCommand(Cmd::ToolImport215);
        });
}

// Resets the login state, asks LoginHook for a user name and keeps the outcome in m_logged and
// m_userName. It throws no KvError of its own: a refusal ends in m_loginRefused, is logged and
// shown, and leaves the menus without a user.
void TfrmMain::login()
{
    m_logged = false;
    m_userName.clear();
    // Emptied before the hook, since a refusal can arrive in two ways: as a KvError caught below,
    // or written straight into this member, whose address loginUser passes to LoginOnOpen.
    m_loginRefused.clear();
    try {
        const QString user = LoginHook ? LoginHook() : QString();
        m_logged = !user.isEmpty();
        m_userName = user;
    } catch (const KvError& e) {
        // A blocked account of the automatic login.
        m_loginRefused = e.message();
    }
    if (!m_loginRefused.isEmpty()) {
        // A refused account is named; without a login the menus stay disabled.
        LogInfo(QStringLiteral("Login"), m_loginRefused);
        bsMessageDlg(m_loginRefused, mtError, QString(), mbOK, this);
    }
    // The two are tested separately because a replaced LoginHook can return a name without m_user
    // being logged in.
    if (m_logged && m_user->IsLogged()) {
        LogInfo(QStringLiteral("Login"), QStringLiteral("Zalogowano użytkownika %1 (%2).")
                                             .arg(m_user->UserId())
                                             .arg(m_user->UserName().trimmed()));
        // LastUserId survives a crash as well.
        if (TVariableList* db = DbMain()) {
            try {
                db->Save();
            } catch (const KvError& e) {
                LogInfo(QStringLiteral("Settings"), e.message());
            }
        }
    }
    refreshRights();
}

// The right is worked out once and kept in m_mayBrowseUsers, because UpdateMenus needs it several
// times a second. Call it after anything that changes the user or the grants; on an error the
// right stays withheld.
void TfrmMain::refreshRights()
{
    m_mayBrowseUsers = false;
    if (!m_logged || !m_user->IsLogged())
        return;
    try {
        m_mayBrowseUsers = m_user->HasPermission(Perm::BrowseUsers) || m_user->HasPermission(Perm::ManageUsers);
    } catch (const KvError& e) {
        LogInfo(QStringLiteral("Login"), e.message());
    }
}

// Answers no when nobody is logged in and also when the lookup fails, so an error withholds a
// right and does not grant it.
bool TfrmMain::HasPermission(int permId) const
{
    if (!m_logged || !m_user->IsLogged())
        return false;
    try {
        return m_user->HasPermission(permId);
    } catch (const KvError&) {
        return false;
    }
}

void TfrmMain::usersWindow()
{
    TfrmUsers::Rights rights;
    rights.CurrentUserId = UserId();
    rights.ManageUsers = HasPermission(Perm::ManageUsers);
    rights.ManagePermissions = HasPermission(Perm::ManagePermissions);
    // The right to manage users includes seeing them. The error thrown here is shown by
    // runCommand, through which the command comes.
    if (!rights.ManageUsers && !HasPermission(Perm::BrowseUsers))
        throw KvError(QStringLiteral("Nie masz uprawnień do przeglądania użytkowników."));
    TfrmUsers w(m_db->MainADConnection().Db(), rights, this);
    w.exec();
    // Names and grants may have changed.
    try {
        m_user->Refresh();
        if (m_logged && m_user->IsLogged())
            m_userName = m_user->UserName();
    } catch (const KvError& e) {
        LogInfo(QStringLiteral("Login"), e.message());
    }
    // Goes before UpdateMainView, which enables the users command from the right stored by this
    // call.
    refreshRights();
    UpdateMainView();
}

QString TfrmMain::loginUser()
{
    // The automatic login of the database's users; a password-protected first user is asked for.
    m_user->SetConnection(m_db->MainADConnection().Db(), DbMain());
    // Handed to the login as a callback, so it may run more than once, with the reason for the
    // last refusal in error. Returning false means the user gave up.
    const auto prompt = [this](const QString& userName, const QString& error, QString& password) {
        // The start-up splash would stand over the question.
        if (m_splash)
            m_splash->hide();
        return TfrmLogin::Ask(this, userName, error, password);
    };
    // On failure the empty name tells login() that nobody is logged in, and m_loginRefused holds
    // the reason if one was given.
    if (!m_user->LoginOnOpen(prompt, &m_loginRefused))
        return QString();
    return m_user->UserName();
}

// Zero stands for nobody logged in.
int TfrmMain::UserId() const
{
    return m_logged && m_user->IsLogged() ? m_user->UserId() : 0;
}

bool TfrmMain::Connected() const
{
    // Until wireDatabase has made the module the answer is simply no, so the view code may ask
    // early.
    return m_db && const_cast<TAnyDacModule&>(*m_db).MainADConnection().Connected();
}

// Null whenever no database is open, so callers test the pointer. It should not be kept across a
// close of the connection.
TVariableList* TfrmMain::DbMain() const
{
    return Connected() ? m_settings->DbMainIfOpen() : nullptr;
}

// A setting that is absent, empty or not readable as a boolean gives the fallback, and so does
// having no database. UpdateMenus can therefore ask on its timer without handling errors.
bool TfrmMain::dbBool(const QString& name, bool fallback) const
{
    TVariableList* db = DbMain();
    if (!db || !db->Exists(name) || db->IsEmpty(name))
        return fallback;
    try {
        return db->GetBool(name);
    } catch (const KvError&) {
        return fallback;
    }
}

// ---------------------------------------------------------------------------------------------
// View

void TfrmMain::UpdateMainView()
{
    if (!m_mdi)
        return;
    // The area has a tab bar only in its tabbed view, hence the test. With no windows the empty
    // bar would show as a strip, so it is hidden.
    if (QTabBar* tabs = m_mdi->findChild<QTabBar*>())
        tabs->setVisible(!m_mdi->subWindowList().isEmpty());

    if (Connected())
        m_stDb->setText(StatusDbActive());
    else if (m_db->ConnDefs().Count() == 0)
        m_stDb->setText(QStringLiteral("Brak połączenia z bazą danych."));
    else
        m_stDb->setText(QStringLiteral("Baza danych nieaktywna."));
    m_stUser->setText(m_logged ? QStringLiteral("Użytkownik") + QStringLiteral(": ") + m_userName
                               : QStringLiteral("Niezalogowany"));
    UpdateMenus();
    updateStartPage(false);
}

// Decides which page the centre shows: the start page needs a connection, a login and no open
// windows. Its contents are read when it comes into view or when refresh is true; otherwise a page
// already showing is left as it stands, which keeps the many calls from UpdateMainView from
// querying the database.
void TfrmMain::updateStartPage(bool refresh)
{
    if (!m_centre)
        return;
    const bool show = Connected() && m_logged && m_mdi->subWindowList().isEmpty();
    m_centre->setCurrentWidget(show ? static_cast<QWidget*>(m_start) : m_mdi);
    // Leaving the page also empties it, so one user's figures do not stay behind after a logout or
    // a change of database.
    if (!show) {
        if (m_startShown)
            m_start->Clear();
        m_startShown = false;
        return;
    }
    if (m_startShown && !refresh)
        return;
    m_startShown = true;
    // The last arguments of Refresh carry three cases. The right to browse any order passes own =
    // false and none = false, the right to one's own passes true and false, and neither passes
    // false and true. An exception leaves both flags false and so lands in the last case.
    bool any = true, own = false;
    try {
        any = m_user->HasPermission(Perm::BrowseAnyOrder);
        own = !any && m_user->HasPermission(Perm::BrowseOwnOrder);
    } catch (const KvError&) {
        any = false;
    }
    m_start->Refresh(m_db->MainADConnection().Db(), QDate::currentDate(), own, !any && !own, UserId());
}

void TfrmMain::RefreshStartPage()
{
    updateStartPage(true);
}

bool TfrmMain::printerInstalled() const
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool TfrmMain::printersForMenus() const
{
    // The menus are brought up to date every 300 ms; asking the print system that often costs a
    // round trip to its server each time, so its answer is kept for a few seconds.
    if (!m_printersAsked.isValid() || m_printersAsked.hasExpired(5000)) {
        m_printersSeen = printerInstalled();
        m_printersAsked.start();
    }
    return m_printersSeen;
}

PrinterSetup& TfrmMain::printerSettings() const
{
    // Made at the first use, not while the window is built: the print system is asked for its
    // default printer here.
    if (!m_printer) {
        m_printer = std::make_unique<PrinterSetup>(m_env.LocalAppData);
        try {
            m_printer->load();
        } catch (const KvError&) {
            // An unreadable set-up file is removed by load(); defaults apply.
        }
    }
    return *m_printer;
}

// Works every action out afresh from the current state instead of tracking changes, so it can be
// called at any time and as often as needed. It returns early while the actions or the MDI area do
// not exist.
void TfrmMain::UpdateMenus()
{
    if (!m_actions[0] || !m_mdi)
        return;
    TFrmDokBase* dok = ActiveFrmDok();
    TpgPreview* preview = dok ? dok->Preview() : nullptr;
    const bool ready = Connected() && m_logged;
    const bool printers = printersForMenus();
    const bool storage = ready && dbBool(Stng::DbEnableStorage, false);

    // These menus are found by name, and value() gives null for a missing key, so the names have
    // to stay in the menu table.
    m_menus.value(QStringLiteral("mnuTabele"))->setEnabled(ready);
    m_menus.value(QStringLiteral("mnuNarzedzia"))->setEnabled(ready);
    m_menus.value(QStringLiteral("mnuRaporty"))->setEnabled(ready && !m_program->DisableReports);
    QMenu* mag = m_menus.value(QStringLiteral("mnuMagazyn"));
    mag->setEnabled(storage);
    mag->menuAction()->setVisible(storage);
    for (QAction* a : mag->actions())
        a->setVisible(storage);
    // Without a database, or without this setting in it, the currency command keeps the visibility
    // it had.
    TVariableList* db = DbMain();
    if (db && db->Exists(Stng::ItfAllowForeignCurrency))
        Action(Cmd::TableWaluty)->setVisible(dbBool(Stng::ItfAllowForeignCurrency, true));

    // Without a preview both numbers are 0. On page 1 of 3 ViewPrev is off and ViewNext on; on
    // page 3 it is the other way round.
    const int page = preview ? preview->Page() : 0;
    const int pages = preview ? preview->AllPages() : 0;
    const TpgScaleMode mode = preview ? preview->Mode() : mdNone;
    for (const TCmdDef& d : CmdTable()) {
        QAction* a = Action(d.Id);
        bool enabled = true;
        // There is no default branch, so a compiler that checks switches can point out a command
        // that is not listed. Such a command would count as enabled as soon as it has a handler.
        switch (d.Id) {
        case Cmd::Save:
        case Cmd::SaveAs:
        case Cmd::Mail:
        case Cmd::KsefSend:
        case Cmd::KsefUpo:
        case Cmd::KsefShow:
        case Cmd::ExportPdf:
        case Cmd::ExportHtml:
        case Cmd::ExportKsef:
        case Cmd::ExportKsefOffline:
        case Cmd::WindowHorizontal:
        case Cmd::WindowVertical:
        case Cmd::WindowCascade:
        case Cmd::WindowTabs:
            enabled = dok != nullptr;
            break;
        case Cmd::Print:
            enabled = dok && printers && PrintHook;
            break;
        case Cmd::ViewPrev:
            enabled = preview && page > 1;
            break;
        case Cmd::ViewNext:
            enabled = preview && page < pages;
            break;
        case Cmd::ViewZoom50:
        case Cmd::ViewZoom75:
        case Cmd::ViewZoom100:
        case Cmd::ViewZoom150:
        case Cmd::ViewZoom200:
            enabled = preview != nullptr;
            break;
        // In these three cases the mode in use is ticked and disabled, so the entry shows the
        // state and cannot be chosen again. Two pages side by side also take a document of more
        // than one page.
        case Cmd::ViewPageWidth:
            enabled = preview && mode != mdPageWidth;
            a->setChecked(preview && mode == mdPageWidth);
            break;
        case Cmd::ViewOnePage:
            enabled = preview && mode != mdOnePage;
            a->setChecked(preview && mode == mdOnePage);
            break;
        case Cmd::ViewTwoPages:
            enabled = preview && mode != mdTwoPages && pages > 1;
            a->setChecked(preview && mode == mdTwoPages);
            break;
        case Cmd::ToolImportKV1:
            enabled = false;
            break;
        case Cmd::ToolImport215:
            // Once the database is no longer marked as new, the transfer cannot be started from
            // the menu either.
            enabled = ready && dbBool(Stng::NewDbFirstRun, false);
            break;
        case Cmd::TableTowary:
            // The warehouse's catalogue takes the place of the goods table.
            enabled = ready && !dbBool(Stng::DbEnableStorage, false);
            a->setVisible(enabled && HasHandler(d.Id));
            break;
        case Cmd::PrinterSetup:
            enabled = printers;
            break;
        case Cmd::Close:
            enabled = m_mdi->activeSubWindow() != nullptr;
            break;
        case Cmd::NewDok:
        case Cmd::QuickNew:
        case Cmd::Open:
        case Cmd::Settings:
        case Cmd::RepSprzedaz:
        case Cmd::TableDokumenty:
        case Cmd::TableKontrahenci:
        case Cmd::TableGrupy:
        case Cmd::TableJm:
        case Cmd::TableFormyPlatn:
        case Cmd::TableWaluty:
        case Cmd::TableVat:
        case Cmd::TableKonta:
        case Cmd::TableNumeracja:
        case Cmd::TableUwagiKoncowe:
        case Cmd::TableUwagiSprzed:
        case Cmd::StorKatalog:
        case Cmd::StorPrzeglad:
        case Cmd::StorHistoria:
        case Cmd::StorPZ:
        case Cmd::StorWZ:
        case Cmd::StorPW:
        case Cmd::StorRW:
        case Cmd::StorBO:
        case Cmd::StorBZ:
        case Cmd::ToolPrzyjecie:
        case Cmd::ToolExportKontr:
        case Cmd::ToolExportTow:
        case Cmd::ToolExportDok:
        case Cmd::ToolKorektaVat:
            enabled = ready;
            break;
        case Cmd::TableUzytkownicy:
            enabled = ready && m_mayBrowseUsers;
            break;
        case Cmd::DbManager:
        case Cmd::Wizard:
        case Cmd::Exit:
        case Cmd::HelpTopics:
        case Cmd::HelpGuide:
        case Cmd::HelpOnline:
        case Cmd::HelpWeb:
        case Cmd::HelpAbout:
        case Cmd::Maintenance:
            break;
        }
        // A command whose window has not been installed stays disabled.
        a->setEnabled(enabled && HasHandler(d.Id));
    }

    if (m_pageBox) {
        // Changing the range or the value would emit valueChanged, and the slot would then turn
        // the page of the document.
        m_pageBox->blockSignals(true);
        if (preview) {
            m_pageBox->setEnabled(true);
            // The blank text must go while a document is shown: page 1 is then the minimum and
            // would appear empty.
            m_pageBox->setSpecialValueText(QString());
            // The range is set before the value, because a spin box clamps: page 7 written while
            // the old maximum was 3 would end up as 3.
            m_pageBox->setMaximum(qMax(1, preview->AllPages()));
            m_pageBox->setMinimum(preview->AllPages() > 0 ? 1 : 0);
            m_pageBox->setValue(preview->Page());
        } else {
            m_pageBox->setSpecialValueText(QStringLiteral(" "));
            m_pageBox->setMinimum(0);
            m_pageBox->setValue(0);
            m_pageBox->setEnabled(false);
        }
        m_pageBox->blockSignals(false);
    }
}

void TfrmMain::DokStatusChange()
{
    TFrmDokBase* w = ActiveFrmDok();
    // Without an active document the two panels keep their text. The follow-up of a closed window,
    // set in addDokWindow, is what empties them when the last document goes.
    if (!w || !w->Dok())
        return;
    m_stModified->setText(w->DokModified() ? QStringLiteral("Zmodyfikowany") : QString());
    m_stIssued->setText(w->DokIssued() ? QStringLiteral("Wystawiony") : QString());
}

// ---------------------------------------------------------------------------------------------
// Document windows

TFrmDokBase* TfrmMain::ActiveFrmDok() const
{
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    // The area may report no active window even though one is open; with a single window there is
    // no doubt which one is meant. With several, the answer stays null.
    if (!sub && m_mdi->subWindowList().size() == 1)
        sub = m_mdi->subWindowList().first();
    // The cast gives null for a sub-window that holds something other than a document.
    return sub ? qobject_cast<TFrmDokBase*>(sub->widget()) : nullptr;
}

QList<TFrmDokBase*> TfrmMain::DokWindows() const
{
    QList<TFrmDokBase*> out;
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (auto* w = qobject_cast<TFrmDokBase*>(sub->widget()))
            out << w;
    return out;
}

// Looks for an open document by its identifier or by its file name. The window pointer is
// optional; when given, it is set to null if nothing matches.
bool TfrmMain::IsDocOpened(const QString& guidOrFile, TFrmDokBase** window, bool byGuid) const
{
    for (TFrmDokBase* w : DokWindows()) {
        const QString key = byGuid ? w->DokGUID() : w->DokFileName();
        // An empty key matches nothing, so a document without a file is not found by an empty
        // name. Names are compared as exact strings, which is why OpenDokFile makes its path
        // absolute first.
        if (!key.isEmpty() && key == guidOrFile) {
            if (window)
                *window = w;
            return true;
        }
    }
    if (window)
        *window = nullptr;
    return false;
}

// Returns null when no factory is installed. An error thrown by the factory passes to the caller
// before anything has been added to the MDI area. The window returned belongs to that area, so the
// caller must not delete it.
TFrmDokBase* TfrmMain::CreateFrmDok(const QString& fileName)
{
    if (!m_factory.FromFile)
        return nullptr;
    TFrmDokBase* w = m_factory.FromFile(fileName);
    addDokWindow(w);
    return w;
}

TFrmDokBase* TfrmMain::CreateFrmDok(int dokTyp, int grupId)
{
    if (!m_factory.New)
        return nullptr;
    TFrmDokBase* w = m_factory.New(dokTyp, grupId);
    addDokWindow(w);
    return w;
}

TFrmDokBase* TfrmMain::CreateFrmDokFromStream(const QByteArray& value)
{
    if (!m_factory.FromStream)
        return nullptr;
    TFrmDokBase* w = m_factory.FromStream(value);
    addDokWindow(w);
    return w;
}

void TfrmMain::addDokWindow(TFrmDokBase* w)
{
    if (!w)
        return;
    QMdiSubWindow* sub = m_mdi->addSubWindow(w);
    // Closing the frame deletes it together with the document window inside, and the destroyed
    // signal connected below depends on that.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(w->windowTitle());
    connect(w, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    connect(w, &TFrmDokBase::statusChanged, this, [this] {
        DokStatusChange();
        UpdateMenus();
    });
    // The signal comes while the sub-window is still being taken apart, so the counting is posted
    // and runs when the list is settled. With this window as context, the posted call is dropped
    // if the main window goes first.
    connect(sub, &QObject::destroyed, this, [this] {
        // The tab bar hides with the last window; the status panels empty.
        QTimer::singleShot(0, this, [this] {
            if (DokWindows().isEmpty()) {
                m_stModified->clear();
                m_stIssued->clear();
            }
            UpdateMainView();
        });
    });
    sub->showMaximized();
    m_mdi->setActiveSubWindow(sub);
    UpdateMainView();
    DokStatusChange();
}

void TfrmMain::onSubWindowActivated(QMdiSubWindow*)
{
    DokStatusChange();
    UpdateMenus();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (m_mdi && watched == m_mdi->viewport() &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)) {
        // A new window shows at once; the last one closed brings back the page with what
        // changed meanwhile, once the window is gone from the list.
        if (event->type() == QEvent::ChildAdded && m_centre)
            m_centre->setCurrentWidget(m_mdi);
        // Posted because the child events arrive around the change and the area's own list of
        // windows need not match yet; updateStartPage reads that list.
        QTimer::singleShot(0, this, [this] { updateStartPage(false); });
    }
    // The events are only watched and go on to the area as usual.
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::OpenDokFile(const QString& fileName)
{
    if (fileName.trimmed().isEmpty())
        return;
    // IsDocOpened compares strings, so the path is made absolute before the search; "a.kv2" and
    // its full path then find the same window.
    const QString full = QFileInfo(fileName).absoluteFilePath();
    TFrmDokBase* open = nullptr;
    if (IsDocOpened(full, &open, false)) {
        if (bsMessageDlg(QStringLiteral("Plik jest już otwarty. Czy przeładować ten plik? Wprowadzone zmiany zostaną "
                                        "utracone."),
                         mtConfirmation, QString(), mbYesNo, this) != mrYes)
            return;
        // The answer above gave the changes up, so the document is marked unmodified before its
        // window closes.
        if (open->Dok())
            open->Dok()->SetModified(false);
        if (QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) {
            sub->close();
        }
    }
    if (!QFileInfo(full).isFile())
        return;
    try {
        CreateFrmDok(full);
    } catch (const KvError& e) {
        if (!e.detail().isEmpty())
            LogInfo(QStringLiteral("TfrmMain"), e.message() + QStringLiteral(" (") + e.detail() + QStringLiteral(")"));
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
    }
}

void TfrmMain::RefreshMDIChildren()
{
    for (TFrmDokBase* w : DokWindows())
        w->ReMakeReport();
}

bool TfrmMain::MaybeCloseAll()
{
    // Every window is asked before any closes, so a "No" keeps all of them open; each is asked
    // once, and closing does not ask again.
    const QList<TFrmDokBase*> windows = DokWindows();
    // The first refusal ends the loop before any ConfirmClose, so no window is left marked for
    // closing without questions.
    for (TFrmDokBase* w : windows)
        if (!w->MaybeClose())
            return false;
    for (TFrmDokBase* w : windows)
        w->ConfirmClose();
    return true;
}

// Asks first, then closes every sub-window and waits until they are really gone. False means that
// the user kept a document or a window stayed open, and the caller must not go on to the database.
bool TfrmMain::CloseAllDocuments()
{
    if (!MaybeCloseAll())
        return false;
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        sub->close();
    // Closed windows are deleted later, through posted events. Sending those events now makes the
    // list below show the true state and removes the documents before the callers' database
    // dialogs open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return m_mdi->subWindowList().isEmpty();
}

// Horizontal stacks full-width rows from top to bottom; Vertical sets full-height columns side by
// side. An empty area returns early, which also keeps the division by the number of windows valid.
void TfrmMain::arrange(Qt::Orientation orientation)
{
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    if (windows.isEmpty())
        return;
    m_mdi->setViewMode(QMdiArea::SubWindowView);
    const QRect area = m_mdi->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows.at(i);
        // A maximised window has to return to its normal state first, or the geometry below would
        // not show.
        w->showNormal();
        if (orientation == Qt::Horizontal) {
            // The division drops the remainder: three windows in a height of 800 get 266 each, and
            // 2 pixels stay free at the bottom.
            const int h = area.height() / n;
            w->setGeometry(0, i * h, area.width(), h);
        } else {
            const int wd = area.width() / n;
            w->setGeometry(i * wd, 0, wd, area.height());
        }
    }
}

void TfrmMain::openFromFileDialog()
{
    const QString start = m_program->DefaultDokPath.isEmpty() ? TPathTool::Instance().DocumentsPath
                                                              : m_program->DefaultDokPath;
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Otwórz z pliku"), start, OpenFileFilter());
    if (file.isEmpty())
        return;
    // Remembered before the file is opened, so the next dialog starts in this folder even if the
    // file fails to load.
    m_program->DefaultDokPath = QFileInfo(file).absolutePath() + QLatin1Char('/');
    OpenDokFile(file);
}

void TfrmMain::saveDok(bool saveAs)
{
    TFrmDokBase* w = ActiveFrmDok();
    if (!w)
        return;
    // Only a document read from or saved to a file has a path to write back to.
    QString file = w->DokFileName();
    if (!file.isEmpty() && !QFileInfo(file).isAbsolute())
        file.clear();
    if (saveAs || file.isEmpty()) {
        const QString folder = m_program->DefaultDokPath.isEmpty() ? TPathTool::Instance().DocumentsPath
                                                                   : m_program->DefaultDokPath;
        // SaveFileName, when set, stands in for the file dialog. Both return an empty name when
        // the user gives up, and nothing is saved then.
        file = SaveFileName ? SaveFileName(ProposedFileName(w, folder))
                            : QFileDialog::getSaveFileName(this, QStringLiteral("Zapisz jako"), ProposedFileName(w, folder),
                                                           QStringLiteral("Dokumenty programu kalVERO 2 (*.kv2)"));
        if (file.isEmpty())
            return;
        m_program->DefaultDokPath = QFileInfo(file).absolutePath() + QLatin1Char('/');
    }
    // An error thrown here reaches runCommand, which shows it; the status panels then keep their
    // previous text.
    w->SaveToFile(file);
    DokStatusChange();
}

// A document that already has a full path proposes that path, so a save under a new name starts
// beside the original. Otherwise the name is built from the title in the folder given.
QString TfrmMain::ProposedFileName(const TFrmDokBase* w, const QString& folder)
{
    const QString file = w->DokFileName();
    if (!file.isEmpty() && QFileInfo(file).isAbsolute())
        return file;
    // The title holds the number, whose "/" must not become folders.
    return QDir(folder).filePath(SafeFileName(w->DokTitle()) + QStringLiteral(".kv2"));
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls()) {
        // A URL that is not a local file gives an empty path, whose empty suffix is not among the
        // extensions, so it is passed over. Several files dropped together open one after another.
        const QString file = url.toLocalFile();
        if (DokContainer::FileExtensions().contains(QFileInfo(file).suffix().toLower()))
            OpenDokFile(file);
    }
    event->acceptProposedAction();
}

// ---------------------------------------------------------------------------------------------
// Commands of this window

bool TfrmMain::RunDbManager()
{
    // Documents are closed first because the dialog works on the connections they use. A document
    // the user will not close stops the command here with false; true tells that the dialog was
    // shown, not that anything was changed in it.
    if (!m_mdi->subWindowList().isEmpty()) {
        if (bsMessageDlg(QStringLiteral("Aby przejść do konfiguracji bazy danych program zamknie wszystkie otwarte "
                                        "dokumenty. Czy kontynuować?"),
                         mtConfirmation, QString(), mbYesNo, this) != mrYes)
            return false;
        if (!CloseAllDocuments())
            return false;
    }
    TfrmDbManager dlg(*m_db, *m_settings, this);
    dlg.exec();
    UpdateMainView();
    return true;
}

void TfrmMain::dbExplorer()
{
    if (!m_mdi->subWindowList().isEmpty()) {
        if (bsMessageDlg(QStringLiteral("Aby przejść do konfiguracji bazy danych program zamknie wszystkie otwarte "
                                        "dokumenty. Czy kontynuować?"),
                         mtConfirmation, QString(), mbYesNo, this) != mrYes)
            return;
        if (!CloseAllDocuments())
            return;
    }
    TfrmDbExplorer dlg(m_db->MainADConnection(), this);
    dlg.exec();
    UpdateMainView();
}

bool TfrmMain::SettingsDialog(bool sellerDetails)
{
    // The bank accounts are passed as a function, so they are read when the dialog asks for them;
    // without a connection the list is empty.
    TfrmSettings dlg(*m_program, DbMain(), this, [this] {
        QSqlDatabase db = m_db->MainADConnection().Db();
        return Connected() ? LoadBankAccounts(db) : QList<TBankAccount>();
    });
    if (sellerDetails) {
        dlg.Pages()->setCurrentIndex(0);
        dlg.SellerPages()->setCurrentIndex(1);
    }
    dlg.ShowHelp = [this](const QString& topic) { ShowHelp(topic); };
    dlg.OnApplied = [this] {
        // Goes first, because remaking the reports of the open documents has to find the new
        // values in place.
        SetModelSettings(ModelSettingsFrom(*m_program));
        UpdateMainView();
        RefreshMDIChildren();
    };
    // The dialog remembers only its position.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // The dialog takes the size of its contents before stored bounds are looked up, and of those
    // only the top left corner is used.
    dlg.adjustSize();
    if (const auto stored = m_settings->LoadFormBounds(dlg.objectName(), dlg.geometry(), area, true))
        dlg.move(stored->topLeft());
    // The hook receives the finished dialog in place of exec(). The method returns the dialog's
    // own result, so a hook has to accept or reject the dialog for the answer to mean anything.
    if (SettingsDialogHook)
        SettingsDialogHook(dlg);
    else
        dlg.exec();
    // The position is kept after a cancelled dialog too.
    m_settings->SaveFormBounds(dlg.objectName(), dlg.geometry(), true);
    return dlg.result() == QDialog::Accepted;
}

// Made at first use and then kept, so later calls bring back the same window. ShutDown closes it
// if it was ever made.
TfrmSettInspector* TfrmMain::SettingsInspector()
{
    if (!m_inspector)
        m_inspector = new TfrmSettInspector(*m_settings, this);
    return m_inspector;
}

QString TfrmMain::GridsKey()
{
    return QStringLiteral("Software\\ORVELT\\kalVERO2\\Grids2");
}

void TfrmMain::ResetGrids()
{
    TRegistry reg(m_env.IniFile);
    const QString key = TfrmMain::GridsKey();
    if (!reg.KeyExists(key))
        return;
    reg.OpenKey(key);
    // The names are taken before the loop, since deleting keys while listing them would disturb
    // the list. The grids key itself stays; what goes is each key below it.
    const QStringList subKeys = reg.GetKeyNames();
    for (const QString& sub : subKeys)
        reg.DeleteKey(key + QLatin1Char('\\') + sub);
    try {
        reg.Flush();
    } catch (const KvError& e) {
        LogInfo(QStringLiteral("TfrmMain"), e.message());
    }
}

void TfrmMain::openLocalAppData()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_env.LocalAppData));
}

QPrinter* TfrmMain::Printer() const
{
    return printerSettings().printer();
}

void TfrmMain::printerSetup()
{
    // Without a printer object there is nothing to set up, and the command ends silently.
    if (!Printer())
        return;
    TfrmPrinterSetup dlg(Printer(), QPrinterInfo::availablePrinterNames(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    PrinterChosen();
}

void TfrmMain::PrinterChosen()
{
    // The kept answer about installed printers is dropped, so the next menu update asks the print
    // system instead of waiting out the five seconds.
    m_printersAsked.invalidate();
    // Null if nothing has used the printer set-up yet, and then there is nothing to save. The open
    // documents are remade in either case.
    if (m_printer) {
        try {
            m_printer->save();
        } catch (const KvError& e) {
            bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
        }
    }
    RefreshMDIChildren();
}

void TfrmMain::korektaVat()
{
    // None of the new rates (23, 8 and 5 percent) is among the old ones (22, 7 and 3), so one
    // replacement cannot feed another, whatever the order of the pairs.
    if (bsMessageDlg(QStringLiteral("Za chwilę nastąpi automatyczna korekta stawek VAT w cenach towarów w tabeli "
                                    "towarów. Nastąpi zamiana stawek vat 22% na 23%, 7% na 8% oraz 3% na 5%. Czy chcesz "
                                    "wykonać tę czynność?"),
                     mtConfirmation, QString(), mbYesNo, this) != mrYes)
        return;
    // Rates are stored as fractions.
    ReplaceGoodsVatRates(m_db->MainADConnection().Db(), {{0.22, 0.23}, {0.07, 0.08}, {0.03, 0.05}});
    LogInfo(QStringLiteral("TfrmMain"), QStringLiteral("Korekta stawek VAT w tabeli towarów wykonana."));
}

void TfrmMain::showAbout(bool splash)
{
    TfrmAbout about(this, splash);
    about.exec();
}

void TfrmMain::ShowHelp(const QString& topic)
{
    // The window is placed at its first opening only; afterwards it stays where the user has moved
    // it.
    if (!m_help) {
        m_help = new THelpWindow(this);
        // Opened over the main window and wholly on its screen, frame and title bar included.
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        // The frame's real size is not known before the window is shown, so an allowance of 16 by
        // 48 pixels stands in for it when the size is cut to the screen.
        const QSize frame(16, 48);
        QRect r(QPoint(), m_help->size().boundedTo(area.size() - frame));
        r.moveCenter(geometry().center());
        // The centred position is pushed back inside the screen. For a window 800 wide on an area
        // of 1920 starting at 0, right() is 1919, so the left edge is held between 8 and 1111.
        r.moveLeft(std::clamp(r.left(), area.left() + frame.width() / 2, area.right() - r.width() - frame.width() / 2));
        r.moveTop(std::clamp(r.top(), area.top() + frame.height() - 8, area.bottom() - r.height() - 8));
        m_help->setGeometry(r);
    }
    m_help->ShowTopic(topic);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void TfrmMain::ToggleMaintenancePanel()
{
    const bool show = !m_panel->isVisible();
    m_panel->setVisible(show);
    if (show) {
        const int h = m_splitter->height();
        // The panel is shown before the sizes are set, because a splitter gives a hidden widget no
        // room. The second half takes the odd pixel: 701 splits into 350 and 351.
        m_splitter->setSizes({h / 2, h - h / 2});
        // Moves the view to the newest lines.
        m_logView->moveCursor(QTextCursor::End);
    }
}

bool TfrmMain::MaintenancePanelVisible() const
{
    return m_panel->isVisible();
}

// ---------------------------------------------------------------------------------------------
// Log and messages

void TfrmMain::LogInfo(const QString& sender, const QString& text, QIODevice* stream)
{
    m_log.LogInfo(sender, text, stream);
}

int TfrmMain::ShowAgain(const QString& msg, TMsgDlgType type, int rememberOnlyResult, const QString& prevAnswerName,
                        const QString& showAgainName, TMsgDlgButtons buttons)
{
    // Remembered answers belong to the settings of the open database; without one a null pointer
    // is passed.
    return bsMessageDlgShowAgain(msg, type, rememberOnlyResult, prevAnswerName, showAgainName, buttons, DbMain(), this);
}

// ---------------------------------------------------------------------------------------------
// Shut-down

void TfrmMain::OfferBackup()
{
    // An interval of zero or less switches the offer off.
    if (!Connected() || m_program->DbfRestrInterval <= 0)
        return;
    TVariableList* db = DbMain();
    if (!db)
        return;
    double last = 0;
    try {
        // Without a stored date, or with one that cannot be read, the last backup counts as day 0.
        // That lies far enough back for the offer to be made.
        last = db->Exists(Stng::LastDbBackupDate) && !db->IsEmpty(Stng::LastDbBackupDate)
                   ? db->GetDateTimeDays(Stng::LastDbBackupDate)
                   : 0.0;
    } catch (const KvError&) {
    }
    // Both dates are compared as whole days from ZeroDate; the cast drops the time of day, so
    // 45000.9 counts as 45000. With an interval of 30, a backup 30 days old is still good and one
    // of 31 days brings the offer.
    const qint64 today = ZeroDate().daysTo(QDate::currentDate());
    if (today - static_cast<qint64>(last) <= m_program->DbfRestrInterval)
        return;
    // The flag skips the question and not the backup: when it is set, the backup is made without
    // asking.
    if (!m_program->DoNotAskForDbfRestructure &&
        bsMessageDlg(QStringLiteral("Zalecane jest aby co pewien czas utworzyć kopię zapasową bazy danych.\r\nCzy chcesz "
                                    "aby program wykonał taką kopię teraz?\r\nMoże to zając kilka minut."),
                     mtConfirmation, windowTitle(), mbYesNo, this) != mrYes)
        return;
    // The window takes no input while the backup runs. This and each override cursor must be
    // undone on the way out, because Qt keeps the cursors on a stack.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TDbConnection& conn = m_db->MainADConnection();
    QString file, error;
    // A SQLite failure is only logged by the module: its line is the error text shown.
    auto previous = m_db->FOnConsolePut;
    m_db->FOnConsolePut = [&error, previous](const QString& text, TConsoleKind kind) {
        // The prefix is 20 characters long, so mid(20) leaves the bare error text.
        if (kind == ckError && text.startsWith(QLatin1String("MakeBackup: Failed: ")))
            error = text.mid(20);
        if (previous)
            previous(text, kind);
    };
    try {
        file = m_db->MakeBackup(conn);
        // The date moves only when a file was made; after a failed backup the offer comes again at
        // the next close.
        if (!file.isEmpty()) {
            LogInfo(QStringLiteral("TfrmMain"), QStringLiteral("Kopia zapasowa: ") + file);
            db->SetDateTimeDays(Stng::LastDbBackupDate, static_cast<double>(today));
            db->Save();
        }
    } catch (const KvError& e) {
        error = e.message();
    }
    // Put back after the try, so it is reached after a KvError as well, and before error goes out
    // of scope.
    m_db->FOnConsolePut = previous;
    // The normal cursor returns before the result box, which waits for the user.
    QApplication::restoreOverrideCursor();
    if (file.isEmpty())
        bsMessageDlg(QStringLiteral("Utworzenie kopii zapasowej nie powiodło się. Treść błędu:\r\n") + error, mtError,
                     QString(), mbOK, this);
    else
        bsMessageDlg(QStringLiteral("Utworzono kopię zapasową bazy danych. Szczegóły kopii zapasowej: \r\n") +
                         QDir::toNativeSeparators(file),
                     mtInformation, QString(), mbOK, this);
    // The sweep follows the attempt whatever its result, but not an offer that was declined or not
    // due, since those return earlier.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_db->SweepSqliteDb();
    QApplication::restoreOverrideCursor();
    setEnabled(true);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // A second close request after the shut-down is simply accepted. Otherwise the documents are
    // asked first, so a refusal costs no backup, and the backup comes before ShutDown because it
    // needs the open connection.
    if (!m_shutDown) {
        if (!MaybeCloseAll()) {
            event->ignore();
            return;
        }
        OfferBackup();
        ShutDown();
    }
    event->accept();
}

void TfrmMain::ShutDown()
{
    if (m_shutDown)
        return;
    // Set at the start, so that neither the destructor nor anything set off by the closing below
    // runs these steps a second time.
    m_shutDown = true;
    if (m_inspector)
        m_inspector->close();
    // Past the close request nothing asks any more.
    for (TFrmDokBase* w : DokWindows())
        w->ConfirmClose();
    // A copy of the list, because closing windows changes the area's own.
    const auto subs = m_mdi->subWindowList();
    for (QMdiSubWindow* sub : subs)
        sub->close();
    try {
        // Closing the main connection brings connectionNotify back with csClosing, which logs the
        // user out and updates the view, so the widgets and the settings must still exist at this
        // point.
        m_db->CloseDatabase(m_db->MainADConnection());
        m_db->CloseDatabase(m_db->SecADConnection());
    } catch (const KvError& e) {
        LogInfo(QStringLiteral("TfrmMain"), e.message());
    }
    if (m_firstShown) {
        // For a maximised window the bounds to return to are stored and not the full-screen ones;
        // the flag beside them brings the maximised state back in applyBounds. The destructor's
        // SaveAll writes both to disk.
        m_settings->SaveFormBounds(objectName(), isMaximized() ? normalGeometry() : geometry());
        m_settings->RegMain().SetBool(QStringLiteral("MainFormMaximized"), isMaximized());
    }
    // Comes last, so that the log file also holds what the closing of the connections wrote.
    writeExitFiles();
}

void TfrmMain::writeExitFiles()
{
    // A failure is passed over without a word: the log itself could not be written, and the
    // program is on its way out.
    try {
        m_log.WriteToFile(QDir(m_env.LocalAppData).filePath(QStringLiteral("applog.txt")));
    } catch (const KvError&) {
    }
    try {
        // The set-up is not created just to be saved, since making it would ask the print system
        // for its default printer.
        if (m_printer)
            m_printer->save();
    } catch (const KvError&) {
        // Not stored this time; the defaults apply at the next start.
    }
}
