#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include "app/docwindow/frmdokbase.h"
#include "app/shell/appcommands.h"
#include "app/shell/applog.h"
#include "app/widgets/messagedlg.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class TStartPage;
class QToolButton;
class PrinterSetup;
class QPrinter;
class TAnyDacModule;
class TAppConnSettings;
class TDbConnection;
class TDbSettingsManager;
class TfrmSettInspector;
class TfrmSettings;
class THelpWindow;
class TSettings;
class TUser;
class TVariableList;

// Where the program keeps its per-user files. Tests point everything into a scratch folder.
struct TAppEnvironment {
    QString LocalAppData; // per-user data folder, ending with "/"
    QString IniFile;      // the per-user registry file
    QString DataHome;     // XDG data folder for the desktop file type; empty: not registered
    QString ExePath;      // the program file named in the desktop entry
    QString ProgramFolder; // where the PDF guide is looked for

    // The real places of the running program.
    static TAppEnvironment Default();
};

// The filter of the open dialog: every kind of document file the program reads first.
QString OpenFileFilter();

// The main window "kalVERO 2": the document windows in tabs, every command of the program in
// menus and the tool bar, the status panels, the maintenance panel with the application log,
// the database start-up and the orderly shut-down. It owns no business data.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(const TAppEnvironment& env, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // --- start-up -------------------------------------------------------------------------
    // The command line of this start (without the program name); processed once connected.
    void SetStartArgs(const QStringList& args) { m_startArgs = args; }
    // First show: connects the database, opens the files of the command line. Runs once; the
    // first show calls it.
    void FirstShow();
    // A later start handed over its command line.
    void HandOverReceived(const QStringList& args);

    // --- documents ------------------------------------------------------------------------
    TFrmDokFactory& DokFactory() { return m_factory; }
    TFrmDokBase* CreateFrmDok(const QString& fileName);
    // A new, empty document of a type (group id -1 for an ordinary document); nullptr while
    // no document windows are installed.
    TFrmDokBase* CreateFrmDok(int dokTyp, int grupId);
    // The document of a database value (the documents table).
    TFrmDokBase* CreateFrmDokFromStream(const QByteArray& value);
    // Shows a document window made elsewhere (a similar document, a correction) in a tab.
    void AddDokWindow(TFrmDokBase* w) { addDokWindow(w); }
    TFrmDokBase* ActiveFrmDok() const;
    QList<TFrmDokBase*> DokWindows() const;
    bool IsDocOpened(const QString& guidOrFile, TFrmDokBase** window = nullptr, bool byGuid = true) const;
    // Opens a document file (menu, drops, command line, a later start).
    void OpenDokFile(const QString& fileName);
    void RefreshMDIChildren();
    // Runs a shell command ("Open", "Print"; others are ignored).
    void ShellCommand(const QString& command, const QString& fileName);

    // --- view -----------------------------------------------------------------------------
    void UpdateMainView();
    // The start page shows while no document window is open; read again when shown and on
    // demand (a document issued, a payment recorded).
    void RefreshStartPage();
    TStartPage* StartPage() const { return m_start; }
    // Opens a stored document by its key (the start page's list); set by the documents wiring.
    std::function<void(int dokId)> OpenStoredDocument;
    // Recomputes which commands and menus are available; the one place that decides it.
    void UpdateMenus();
    void DokStatusChange();

    // --- log and messages -----------------------------------------------------------------
    void LogInfo(const QString& sender, const QString& text, QIODevice* stream = nullptr);
    TAppLog& AppLog() { return m_log; }
    int ShowAgain(const QString& msg, TMsgDlgType type, int rememberOnlyResult, const QString& prevAnswerName,
                  const QString& showAgainName, TMsgDlgButtons buttons);

    // --- state for other windows ----------------------------------------------------------
    TAnyDacModule& Db() { return *m_db; }
    TDbSettingsManager& SettingsManager() { return *m_settings; }
    TSettings& ProgramSettings() { return *m_program; }
    TVariableList* DbMain() const;
    bool Connected() const;
    bool IsLogged() const { return m_logged; }
    const QString& UserName() const { return m_userName; }
    // The logged-in user's number, stamped on the rows the user creates; 0 when nobody is in.
    int UserId() const;
    // Whether the logged-in user's roles carry the permission; false when nobody is in.
    bool HasPermission(int permId) const;
    QString FileToTryOpen() const { return m_fileToTryOpen; }
    bool TryToPrint() const { return m_tryToPrint; }
    const TAppEnvironment& Env() const { return m_env; }
    // The printer of the printer set-up (kept in "PrinterSetup.cfg"); documents are laid out
    // for its page and printed on it.
    QPrinter* Printer() const;
    bool PrinterInstalled() const { return printerInstalled(); }
    // "U&stawienia...": the settings dialog; what it stores rebuilds every document window.
    // True when it was closed with "OK". `sellerDetails` opens it on the seller's detailed data.
    bool SettingsDialog(bool sellerDetails = false);
    // Runs the settings dialog in place of exec() (tests drive it here).
    std::function<void(TfrmSettings&)> SettingsDialogHook;
    // "&Ustawienia drukarki...": the set-up dialog; on OK every document window is rebuilt.
    void PrinterSetupDialog() { printerSetup(); }
    // The printer or its paper was chosen: stores the set-up and lays the documents out again.
    void PrinterChosen();

    // The login step after connecting: returns the user's name, or empty when nobody could
    // log in. By default the database's users log in automatically.
    std::function<QString()> LoginHook;
    // Whether the transfer dialog names an existing folder of the previous generation's
    // database (the start-up offers the transfer then).
    std::function<bool()> LegacyDbPresent;
    // Opens and closes the application's tables after login and before disconnecting.
    std::function<void()> OpenStaticDatasets;
    std::function<void()> CloseStaticDatasets;
    // The save dialog: the chosen path for a proposed one, empty when cancelled. Unset, the
    // platform's dialog asks; tests answer here.
    std::function<QString(const QString& proposed)> SaveFileName;
    // The name "Z&apisz jako..." proposes: the document's own file, else its title made safe
    // for file names in `folder`.
    static QString ProposedFileName(const TFrmDokBase* w, const QString& folder);
    // Print, e-mail and export of the active document, installed by the output windows.
    std::function<void(TFrmDokBase*)> PrintHook;

    // Commands are the rows of the command table, their QActions named "act..." (actTableDokumenty,
    // actViewNext, ...). Each window installs the handlers of its commands here; a command
    // without a handler stays disabled. The names are for outside callers (after-issue tasks).
    QAction* Action(Cmd c) const { return m_actions[int(c)]; }
    QAction* Action(const QString& name) const;
    void SetCommandHandler(Cmd c, std::function<void()> handler);
    bool HasHandler(Cmd c) const { return bool(m_handlers[int(c)]); }
    const std::function<void()>& CommandHandler(Cmd c) const { return m_handlers[int(c)]; }
    bool HasHandler(const QString& name) const;
    QMenu* Menu(const QString& name) const { return m_menus.value(name); }

    // The maintenance panel (Ctrl+Shift+Q).
    void ToggleMaintenancePanel();
    bool MaintenancePanelVisible() const;
    QPlainTextEdit* LogView() const { return m_logView; }
    TfrmSettInspector* SettingsInspector();
    void ResetGrids();
    // The per-user settings key under which the table windows keep their grid layouts.
    static QString GridsKey();
    void ShowHelp(const QString& topic);

    // Database manager with the close-all question; false when the user declined.
    bool RunDbManager();
    bool CloseAllDocuments();
    // Asks every document window with changes whether it may close; true when all agreed.
    bool MaybeCloseAll();

    // Shut-down steps (closeEvent runs them).
    void OfferBackup();
    void ShutDown();

    static QString StatusDbActive() { return QStringLiteral("Baza danych aktywna."); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createSettings();
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void createCentral();
    void wireDatabase();
    void connectionNotify(TDbConnection& conn, int status);
    void login();
    QString loginUser();
    void refreshRights();
    void usersWindow();
    void runCommand(Cmd c);
    // A new, empty database just connected: offers the previous generation's transfer.
    void offerLegacyTransfer();
    void processStartArgs();
    void runStartRequest(const QString& entry);
    void onSubWindowActivated(QMdiSubWindow* w);
    void addDokWindow(TFrmDokBase* w);
    void fillWindowMenu();
    void arrange(Qt::Orientation orientation);
    void saveDok(bool saveAs);
    void openFromFileDialog();
    void printerSetup();
    void dbExplorer();
    void korektaVat();
    void openLocalAppData();
    void showAbout(bool splash);
    bool printerInstalled() const;
    bool printersForMenus() const;
    PrinterSetup& printerSettings() const;
    bool dbBool(const QString& name, bool fallback) const;
    void applyBounds();
    void writeExitFiles();

    TAppEnvironment m_env;
    std::unique_ptr<TDbSettingsManager> m_settings;
    std::unique_ptr<TSettings> m_program;
    std::unique_ptr<TAppConnSettings> m_connSettings;
    std::unique_ptr<TAnyDacModule> m_db;
    mutable std::unique_ptr<PrinterSetup> m_printer;
    mutable QElapsedTimer m_printersAsked;
    mutable bool m_printersSeen = false;
    TAppLog m_log;
    TFrmDokFactory m_factory;

    std::unique_ptr<TUser> m_user;
    QString m_userName;
    bool m_logged = false;
    QString m_loginRefused;
    bool m_mayBrowseUsers = false;
    QString m_fileToTryOpen;
    bool m_tryToPrint = false;
    bool AnyDacFirstRun = false;
    bool AnyDacFirstTryToImportKV2DBF = false;
    bool m_firstShown = false;
    bool m_startupDone = false;
    bool m_shutDown = false;
    bool m_sqlMonitor = false;
    QStringList m_startArgs;

    std::array<QAction*, CmdCount> m_actions{};
    std::array<std::function<void()>, CmdCount> m_handlers;
    QHash<QString, QMenu*> m_menus;
    QMdiArea* m_mdi = nullptr;
    QSplitter* m_splitter = nullptr;
    QStackedWidget* m_centre = nullptr;
    TStartPage* m_start = nullptr;
    bool m_startShown = false;
    void updateStartPage(bool refresh);
    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* m_panel = nullptr;
    QPlainTextEdit* m_logView = nullptr;
    QToolButton* m_sqlMonitorButton = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_stUser = nullptr;
    QLabel* m_stDb = nullptr;
    QLabel* m_stIssued = nullptr;
    QLabel* m_stModified = nullptr;
    QLabel* m_stHint = nullptr;
    QPointer<TfrmSettInspector> m_inspector;
    QPointer<THelpWindow> m_help;
    QPointer<QWidget> m_splash;
};
