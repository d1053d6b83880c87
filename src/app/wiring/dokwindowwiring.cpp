/*
 * Supplies document windows with what they need from the main window and installs the program's
 * window commands at start-up. `MakeFrmDokEnv` gathers the connection, services, settings and
 * callbacks; the factory functions and the documents table call it again for each window, so a
 * change of database or settings is picked up by the next one. After-issue tasks raised by a
 * window come back through the environment, which passes them to the dialogs object, the help or a
 * main-window command.
 */
#include "app/wiring/dokwindowwiring.h"

#include "app/views/frmtowary.h"

#include <QAction>

#include "app/docwindow/dokprint.h"
#include "app/shell/frmmain.h"
#include "app/views/frmdokumenty.h"
#include "app/wiring/customerswiring.h"
#include "app/wiring/dokdialogswiring.h"
#include "app/wiring/dokexport.h"
#include "app/wiring/dokumentywiring.h"
#include "app/wiring/goodswiring.h"
#include "app/wiring/kreatorwiring.h"
#include "app/wiring/ksefwiring.h"
#include "app/wiring/legacyimportwiring.h"
#include "app/wiring/salesreportwiring.h"
#include "app/wiring/tablewiring.h"
#include "app/wiring/warehousewiring.h"
#include "document/doksprzedazy.h"
#include "storage/connection.h"
#include "storage/dokservices.h"
#include "storage/settings.h"
#include "storage/settingsmanager.h"
#include "storage/useradmin.h"

namespace {

// The main-window command behind each after-issue task.
std::optional<Cmd> commandFor(TDokTask task)
{
    // Tasks without a command of their own give nullopt; `HasTask` then reports them as absent and
    // `RunTask` ignores them.
    switch (task) {
    case TDokTask::Drukuj: return Cmd::Print;
    case TDokTask::Wyslij: return Cmd::Mail;
    case TDokTask::EksportujPdf: return Cmd::ExportPdf;
    case TDokTask::EksportujHtml: return Cmd::ExportHtml;
    default: return std::nullopt;
    }
}

// The print command's surroundings in the main window.
TDokPrintEnv printEnv(TfrmMain* m)
{
    // Built anew for each print, so the printer and its availability are those of that moment.
    TDokPrintEnv p;
    p.Program = &m->ProgramSettings();
    p.DbMain = m->DbMain();
    p.PrinterSetup = [m] { m->PrinterSetupDialog(); };
    p.PrinterSetupEnabled = m->PrinterInstalled();
    p.Printer = m->Printer();
    p.PrinterChanged = [m] { m->PrinterChosen(); };
    p.Parent = m;
    return p;
}

} // namespace

TFrmDokEnv MakeFrmDokEnv(TfrmMain& main, std::function<void(TFrmDokBase*)> addWindow)
{
    TFrmDokEnv e;
    TfrmMain* m = &main;
    // Without a connection `Db` and `Services` keep their default values, while the rest of the
    // environment is still filled in.
    if (main.Connected()) {
        e.Db = main.Db().MainADConnection().Db();
        e.Services = MakeDokServices(e.Db, main.DbMain(), &main.SettingsManager().RegMain());
    }
    e.UserId = main.UserId();
    e.SelectCustomer = [m](int currentId) { return ChooseKontrahent(*m, currentId); };
    // What issuing adds to the goods, customers and small tables follows the program settings;
    // the buyer is added only for a user who may create customers.
    const TSettings& program = main.ProgramSettings();
    e.Options.AutoAddTowar = program.AutoAddTowar;
    // Both the setting and the user's right are needed. The right is read once here, so it holds
    // for the life of this environment.
    e.Options.AutoAddKontrahent = program.AutoAddKontrahent && main.HasPermission(Perm::CreateCustomers);
    e.Options.AutoAddOther = program.AutoAddOther;
    e.DbMain = main.DbMain();
    e.RegMain = &main.SettingsManager().RegMain();
    e.Program = &main.ProgramSettings();
    e.DataFolder = main.Env().LocalAppData;
    e.AddWindow = std::move(addWindow);
    e.Printer = main.Printer();
    // Read at the time of the call, unlike the options above, so a window laid out again sees the
    // current settings.
    e.FillLayoutSettings = [m](TLayoutSettings& s) { s = LayoutSettingsFrom(m->ProgramSettings(), m->DbMain()); };
    e.GroupPrintDialog = [m](TGroupPrintChoice& choice) { return AskGroupPrint(choice, printEnv(m)); };
    e.Issued = [m](TfrmDok* w) { SendAfterIssue(*m, *w); };
    // Tells whether a task can be run now. The order matches `RunTask`: tasks of the dialogs
    // object go by whether that object exists, the others by whether their command has a handler.
    e.HasTask = [m](TDokTask task) {
        if (task == TDokTask::Help)
            return true;
        if (TDokDialogs::Handles(task))
            return m->findChild<TDokDialogs*>() != nullptr;
        const std::optional<Cmd> c = commandFor(task);
        return c && m->HasHandler(*c);
    };
    e.RunTask = [m](TfrmDok* w, TDokTask task) {
        if (TDokDialogs::Handles(task)) {
            if (auto* d = m->findChild<TDokDialogs*>())
                d->Run(w, task);
            return;
        }
        if (task == TDokTask::Help) {
            m->ShowHelp(QStringLiteral("DokForm"));
            return;
        }
        // Triggering the action runs the same path as the user choosing the command in the main
        // window.
        if (const std::optional<Cmd> c = commandFor(task))
            m->Action(*c)->trigger();
    };
    return e;
}

// The lambdas keep a pointer to the main window and their own copy of `addWindow`, so the caller's
// function object may go away after this call.
void InstallDokWindows(TfrmMain& main, std::function<void(TFrmDokBase*)> addWindow)
{
    TfrmMain* m = &main;
    // Creates what `HasTask` and `RunTask` look up with `findChild<TDokDialogs*>`.
    InstallDokDialogs(main);
    // Windows of another class than TfrmDok are skipped by the cast, and nothing is printed for
    // them.
    main.PrintHook = [m](TFrmDokBase* w) {
        if (auto* dok = qobject_cast<TfrmDok*>(w))
            PrintDokWindow(*dok, printEnv(m));
    };
    InstallDokExports(main);
    InstallKsefCommands(main);
    main.DokFactory().New = [m, addWindow](int dokTyp, int grupId) -> TFrmDokBase* {
        return TfrmDok::CreateNew(MakeFrmDokEnv(*m, addWindow), dokTyp, grupId);
    };
    main.DokFactory().FromFile = [m, addWindow](const QString& fileName) -> TFrmDokBase* {
        return TfrmDok::CreateFromFile(MakeFrmDokEnv(*m, addWindow), fileName);
    };
    main.DokFactory().FromStream = [m, addWindow](const QByteArray& value) -> TFrmDokBase* {
        return TfrmDok::CreateFromStream(MakeFrmDokEnv(*m, addWindow), value);
    };
    InstallDokumentyTable(main, addWindow);
    InstallCustomerWindows(main, addWindow);
    InstallGoodsWindows(main);
    InstallTableWindows(main);
    InstallWarehouseWindows(main);
    InstallSalesReport(main);
    InstallKreator(main);
    InstallLegacyImport(main);
}
