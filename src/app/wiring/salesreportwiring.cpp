/*
 * Runs a sales report from the parameter dialog to the report window, all in one modal call. The
 * dialog's choices become the register's parameters, the report lays the register out while a
 * progress window is fed, and the finished report is handed to the viewer. The register, the
 * report and the callbacks live on the stack of RunSalesReport, which works because exec() returns
 * only when the viewer is closed.
 */
#include "app/wiring/salesreportwiring.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QSet>

#include "app/dialogs/frmreport.h"
#include "app/dialogs/frmrepsprzedaz.h"
#include "app/docwindow/dokdialogenv.h"
#include "app/docwindow/dokprint.h"
#include "app/shell/frmmain.h"
#include "app/widgets/messagedlg.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "output/salesregister.h"
#include "output/salesreport.h"
#include "storage/connection.h"
#include "storage/dokservices.h"
#include "storage/settings.h"
#include "storage/settingsmanager.h"

namespace {

TfrmRepSprzedaz* paramsDialog(TfrmMain& main)
{
    // Created once, so the choices stay for the next report of the run.
    if (auto* d = main.findChild<TfrmRepSprzedaz*>())
        return d;
    // The main window as parent is what lets findChild find the dialog next time, and it also ends
    // the dialog's life.
    return new TfrmRepSprzedaz(&main);
}

} // namespace

bool RunSalesReport(TfrmMain& main, int kontrahentId)
{
    if (!main.Connected())
        return false;
    TfrmRepSprzedaz* dialog = paramsDialog(main);
    dialog->KontrahentID = kontrahentId;
    const int answer = dialog->exec();
    // The restriction holds for this report only.
    dialog->KontrahentID = -1;
    if (answer != QDialog::Accepted)
        return false;
    TSalesRegisterParams params = dialog->Params(QDate::currentDate());
    // Set from the argument, since the dialog's own field is already back at -1 when Params is
    // called.
    params.KontrahentID = kontrahentId;

    QSqlDatabase db = main.Db().MainADConnection().Db();
    auto services = MakeDokServices(db, main.DbMain(), &main.SettingsManager().RegMain());
    TSalesRegister reg(db, services, params);
    TSalesReport report(reg, LayoutSettingsFrom(main.ProgramSettings(), main.DbMain()));
    report.Report().SetPrinter(main.Printer());

    const QString caption = dialog->windowTitle();
    QProgressDialog progress(QStringLiteral("Trwa przygotowanie raportu"), QStringLiteral("Anuluj"), 0, 1,
                             &main);
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    report.OnProgress = [&progress](int read, int max) {
        // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least
        // 1. With read 0 and max 0 the bar shows 0 of 1; with read 7 and max 5 it shows 5 of 5.
        progress.setMaximum(std::max(1, max));
        progress.setValue(std::min(read, max));
        // Lets a click on "Anuluj" be handled during the layout; the return value then passes the
        // cancellation on to the report.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    // Each unreadable document is told once, also when the pages are laid out again for printing.
    QSet<int> told;
    reg.OnReadError = [&](const TSalesRow& r) {
        if (told.contains(r.Id))
            return;
        told.insert(r.Id);
        bsMessageDlg(QStringLiteral("Wystąpił błąd podczas odczytywania dokumentu %1. Treść błędu:\r\n%2")
                         .arg(r.Numer, r.ErrorText),
                     mtError, QStringLiteral("kalvero2.ReportCommon.OpenDok"), mbOK, &main);
    };
    try {
        report.Prepare();
    } catch (const ETerminate&) {
        // Ends without a message, unlike the KvError below, which is shown to the user.
        return false;
    } catch (const KvError& e) {
        progress.close();
        bsMessageDlg(e.message(), mtError, caption, mbOK, &main);
        return false;
    }
    progress.close();
    // The callback refers to the progress window, which is closed now; a later layout for printing
    // must not drive it again. OnReadError stays in place for that layout.
    report.OnProgress = nullptr;

    TfrmMain* m = &main;
    TfrmReport::TEnv env;
    env.PrinterSetup = [m] { m->PrinterSetupDialog(); };
    env.PrinterInstalled = main.PrinterInstalled();
    env.ShowHelp = [m](const QString& topic) { m->ShowHelp(topic); };
    env.SaveFileName = main.SaveFileName;
    TfrmReport window(report, env, &main);
    const TDialogHooks hooks = FormSettingsHooks(main.SettingsManager(), env.ShowHelp);
    hooks.RestoreBounds(&window);
    window.exec();
    // Stored after exec() so that the position and size the user left are the ones restored next
    // time.
    hooks.StoreBounds(&window);
    return true;
}

void InstallSalesReport(TfrmMain& main)
{
    TfrmMain* m = &main;
    main.SetCommandHandler(Cmd::RepSprzedaz, [m] { RunSalesReport(*m); });
}
