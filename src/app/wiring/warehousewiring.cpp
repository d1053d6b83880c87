/*
 * Builds the warehouse windows when a command asks for them and hands them what they need as
 * callbacks: goods pickers, printout preview, help and window bounds. InstallWarehouseWindows
 * registers the handlers; the warehouse menu's commands first pass CheckStorageExists, which may
 * create a warehouse, and then run a modal window. New documents go through StorDokCreateModal,
 * whose stock picker can itself start another document, so dialogs may nest. The callbacks keep a
 * plain pointer to the main window, which therefore has to outlive every window opened here.
 */
#include "app/wiring/warehousewiring.h"

#include <QApplication>
#include <QPointer>

#include "app/dialogs/frmprzyjtow.h"
#include "app/dialogs/frmstorageprop.h"
#include "app/docwindow/frmstoragedok.h"
#include "app/docwindow/storedokprint.h"
#include "app/shell/frmmain.h"
#include "app/views/frmstorage.h"
#include "app/views/frmstoragehistory.h"
#include "app/views/frmtowary.h"
#include "app/widgets/messagedlg.h"
#include "app/wiring/customerswiring.h"
#include "app/wiring/dokdialogswiring.h"
#include "app/wiring/goodswiring.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "document/variablelist.h"
#include "storage/connection.h"
#include "storage/settingsmanager.h"

namespace {

// A QSqlDatabase copy is a handle on the same connection, so windows given this value share the
// main window's connection.
QSqlDatabase mainDb(TfrmMain& main)
{
    return main.Db().MainADConnection().Db();
}

TDialogHooks hooks(TfrmMain& main)
{
    TfrmMain* m = &main;
    return FormSettingsHooks(main.SettingsManager(), [m](const QString& topic) { m->ShowHelp(topic); });
}

// A setting that is missing leaves its field empty, and without a settings list the whole issuer
// stays empty; the printout is still shown.
TStorDokIssuer issuer(TfrmMain& main)
{
    TStorDokIssuer i;
    if (TVariableList* db = main.DbMain()) {
        auto str = [db](const char* n) { return db->Exists(QLatin1String(n)) ? db->GetStr(QLatin1String(n)) : QString(); };
        i.Nazwa = str(Stng::SprzedNazwa);
        i.Adres = str(Stng::SprzedAdres);
        i.Nip = str(Stng::SprzedNIP);
        i.Miejsce = str(Stng::DokMiejsceWyst);
    }
    return i;
}

void showPrintout(TfrmMain& main, TDokMagazynowy& dok)
{
    // A preview opened from a document or history dialog is parented to that dialog, so it stacks
    // above it and not behind it.
    QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &main;
    // Without an installed printer the preview gets a null printer. It refers to dok, which stays
    // alive because exec blocks until the preview closes.
    TfrmStorageDokPrev prev(dok, issuer(main), main.PrinterInstalled() ? main.Printer() : nullptr, parent);
    KeepBounds(&prev, hooks(main));
    prev.exec();
}

// Returns the chosen goods key, or -1 both for a cancel and for a catalogue that failed to open,
// so the calling window needs no exception handling.
int pickCatalog(TfrmMain& main, int current)
{
    TfrmTowary w(MakeGoodsEnv(main), QApplication::activeModalWidget());
    // Choosing mode and the preselected key are set before Open loads the window.
    w.Choosing = true;
    w.SelectedTowId = current;
    try {
        w.Open();
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, &main);
        return -1;
    }
    return w.exec() == QDialog::Accepted ? w.SelectedTowId : -1;
}

TStorageEnv storageEnv(TfrmMain& main)
{
    TfrmMain* m = &main;
    TStorageEnv e;
    e.Goods = MakeGoodsEnv(main);
    // Without a user key above 0 the work is recorded as user 1: key 7 stays 7, key 0 becomes 1.
    e.UserId = main.UserId() > 0 ? main.UserId() : 1;
    // The -1 leaves the default warehouse setting as it is.
    e.NewDocument = [m](int kind) { StorDokCreateModal(*m, kind, -1); };
    e.OpeningBalance = [m] { StorDokCreateModal(*m, mdBO, -1); };
    e.ShowHistory = [m](int storId, int towarId) {
        TfrmStorageHistory h(mainDb(*m), m->DbMain(), QApplication::activeModalWidget());
        // Mode and goods key are set before Open, which is then given the warehouse.
        h.Mode = TStorHistShowMode::shTowar;
        h.StorHistSlaveId = towarId;
        h.ShowPrintout = [m](TDokMagazynowy& dok) { showPrintout(*m, dok); };
        KeepBounds(&h, hooks(*m));
        h.Open(storId);
        h.exec();
    };
    return e;
}

} // namespace

bool StorageEnabled(TfrmMain& main)
{
    TVariableList* db = main.DbMain();
    // The order matters: db is tested for null before it is used, and Exists before GetBool, so a
    // database without the setting counts as switched off.
    return main.Connected() && db && db->Exists(Stng::DbEnableStorage) &&
           db->GetBool(Stng::DbEnableStorage);
}

bool CheckStorageExists(TfrmMain& main)
{
    if (!main.Connected())
        return false;
    QSqlDatabase db = mainDb(main);
    if (AnyWarehouse(db))
        return true;
    if (bsMessageDlg(QStringLiteral("Nie utworzono jeszcze żadnego magazynu. Czy utworzyć nowy magazyn?"), mtWarning,
                     QString(), mbYesNo, &main) != mrYes)
        return false;
    // A key of 0 or below means that no warehouse came into being, and the command that asked
    // stops.
    const int id = CreateWarehouse(db, main.UserId() > 0 ? main.UserId() : 1, &main);
    if (id <= 0)
        return false;
    // The opening balance is optional: declining or cancelling it still returns true, since the
    // warehouse exists by now. Passing the new key also makes this warehouse the default.
    if (bsMessageDlg(QStringLiteral("Czy chcesz teraz sporządzić bilans otwarcia?"), mtConfirmation,
                     QStringLiteral("Otwarcie magazynu"), mbYesNo, &main) == mrYes)
        StorDokCreateModal(main, mdBO, id);
    return true;
}

void StorDokCreateModal(TfrmMain& main, int kind, int storeId)
{
    if (!main.Connected())
        return;
    TfrmMain* m = &main;
    // Done before the document window gets the settings list. A failed Save is not reported and
    // does not keep the document from opening.
    if (storeId > 0 && main.DbMain()) {
        main.DbMain()->SetInt(Stng::DefaultStoreID, storeId);
        try {
            main.DbMain()->Save();
        } catch (const KvError&) {
        }
    }
    TStorDokEnv e;
    e.Db = mainDb(main);
    e.DbMain = main.DbMain();
    e.UserId = main.UserId() > 0 ? main.UserId() : 1;
    e.Hooks = hooks(main);
    e.SelectCustomer = [m](int current) { return ChooseKontrahent(*m, current); };
    // The dialogs object is looked up among the main window's children; if it is not there, these
    // two callbacks keep their default values.
    if (const TDokDialogs* dialogs = main.findChild<TDokDialogs*>()) {
        const TDokDialogEnv d = dialogs->Env();
        e.LoadCustomer = d.LoadCustomer;
        e.FetchRate = d.FetchRate;
    }
    e.PickCatalog = [m](int current) { return pickCatalog(*m, current); };
    // The stock window's counterpart of pickCatalog, with the same -1 for cancel or failure. Its
    // environment is built anew on each call.
    e.PickStore = [m](int current) {
        TfrmStorage w(storageEnv(*m), QApplication::activeModalWidget());
        w.Choosing = true;
        w.SelectedTowId = current;
        try {
            w.Open();
        } catch (const KvError& err) {
            bsMessageDlg(err.message(), mtError, QString(), mbOK, m);
            return -1;
        }
        return w.exec() == QDialog::Accepted ? w.SelectedTowId : -1;
    };
    e.ShowPrintout = [m](TDokMagazynowy& dok) { showPrintout(*m, dok); };
    TfrmStorageDok w(e, kind, QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &main);
    try {
        w.Open();
    } catch (const KvError& err) {
        bsMessageDlg(err.message(), mtError, QString(), mbOK, &main);
        return;
    }
    w.exec();
}

// The output arguments are written only when the result is true; after a cancel or an error they
// keep the caller's values.
bool PickStoreGoods(TfrmMain& main, QWidget* parent, int currentTowId, const QString& waluta, Money kurs, int& towId,
                    int& storeId, std::optional<TGoodsPrice>& price)
{
    if (!main.Connected())
        return false;
    TfrmStorage w(storageEnv(main), parent ? parent : &main);
    w.Choosing = true;
    // Asks the window for a price too; currency and rate must be in place before Open.
    w.TryGetCena = true;
    w.DokWaluta = waluta;
    w.DokKurs = kurs;
    w.SelectedTowId = currentTowId;
    try {
        w.Open();
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, parent);
        return false;
    }
    if (w.exec() != QDialog::Accepted || w.SelectedTowId <= 0)
        return false;
    towId = w.SelectedTowId;
    storeId = w.StoreId();
    price = w.ChosenPrice;
    return true;
}

void InstallWarehouseWindows(TfrmMain& main)
{
    TfrmMain* m = &main;
    main.SetCommandHandler(Cmd::StorPrzeglad, [m] {
        if (!CheckStorageExists(*m))
            return;
        TfrmStorage w(storageEnv(*m), m);
        w.Open();
        w.exec();
    });
    main.SetCommandHandler(Cmd::StorHistoria, [m] {
        if (!CheckStorageExists(*m))
            return;
        TfrmStorageHistory h(mainDb(*m), m->DbMain(), m);
        h.ShowPrintout = [m](TDokMagazynowy& dok) { showPrintout(*m, dok); };
        KeepBounds(&h, hooks(*m));
        h.Open();
        h.exec();
    });
    const std::pair<Cmd, int> docs[] = {{Cmd::StorPZ, mdPZ}, {Cmd::StorWZ, mdWZ}, {Cmd::StorPW, mdPW},
                                        {Cmd::StorRW, mdRW}, {Cmd::StorBO, mdBO}, {Cmd::StorBZ, mdBZ}};
    for (const auto& [cmd, kind] : docs) {
        // A structured binding cannot be captured by a lambda before C++20, so the kind is copied
        // and each handler keeps its own.
        const int k = kind;
        main.SetCommandHandler(cmd, [m, k] {
            if (CheckStorageExists(*m))
                StorDokCreateModal(*m, k, -1);
        });
    }
    // The receipt window stays open beside the others; one at a time.
    auto receipt = std::make_shared<QPointer<TfrmPrzyjTow>>();
    // The handler shares one QPointer between its calls. Closing deletes the window, which resets
    // the pointer to null, and the next call builds a new one; while it is open, the call only
    // brings it to the front.
    main.SetCommandHandler(Cmd::ToolPrzyjecie, [m, receipt] {
        if (!m->Connected())
            return;
        if (!*receipt) {
            auto* w = new TfrmPrzyjTow(mainDb(*m), m);
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->PickGoods = [m](int current) { return pickCatalog(*m, current); };
            KeepBounds(w, hooks(*m));
            *receipt = w;
        }
        (*receipt)->show();
        (*receipt)->raise();
        (*receipt)->activateWindow();
    });
}
