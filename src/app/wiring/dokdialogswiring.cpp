/*
 * Keeps the document dialogs, makes them on first use and points them at the right document
 * window. Run() is the entry for a window's tasks: it fetches the dialog, calls target() to hand
 * over the document and a rebuild callback, then shows it. When another window is activated,
 * follow() moves the visible dialogs along. The data, lines and settings dialogs depend on the
 * database connection, so their getters call ensureConnection() first, which throws them away when
 * the connection has changed. InstallDokDialogs hooks all this to the main window's commands.
 */
#include "app/wiring/dokdialogswiring.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>

#include "app/dialogs/frmdokset.h"
#include "app/dialogs/frmdokustawienia.h"
#include "app/dialogs/frmnewdok.h"
#include "app/docwindow/frmdok.h"
#include "app/docwindow/frmdoktowary.h"
#include "app/shell/frmmain.h"
#include "app/views/frmtowary.h"
#include "app/wiring/customerswiring.h"
#include "app/wiring/goodswiring.h"
#include "app/wiring/servicehooks.h"
#include "app/wiring/warehousewiring.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "storage/connection.h"
#include "masterdata/customers.h"
#include "masterdata/customertable.h"
#include "masterdata/dictionaries.h"
#include "storage/dokservices.h"
#include "storage/settings.h"
#include "storage/settingsmanager.h"

TDokDialogs::TDokDialogs(TfrmMain& main) : QObject(&main), m_main(main)
{
    // The QMdiArea must exist by now: without it nothing calls follow(), and open dialogs keep
    // their document when another window is activated.
    if (auto* mdi = main.findChild<QMdiArea*>())
        connect(mdi, &QMdiArea::subWindowActivated, this, [this] { follow(); });
}

TDokDialogs::~TDokDialogs() = default;

TDokDialogEnv TDokDialogs::Env() const
{
    TDokDialogEnv e;
    // Db, the user id and the service addresses are copied now, while the callbacks that capture m
    // ask the main window when they run. A dialog made with this environment therefore keeps its
    // Db, which is why ensureConnection() has to remake it for another connection.
    if (m_main.Connected())
        e.Db = m_main.Db().MainADConnection().Db();
    e.DbMain = m_main.DbMain();
    e.RegForms = &m_main.SettingsManager().RegForms();
    e.AutoAddOther = m_main.ProgramSettings().AutoAddOther;
    TfrmMain* m = &m_main;
    e.Hooks = FormSettingsHooks(m_main.SettingsManager(), [m](const QString& topic) { m->ShowHelp(topic); });
    // The tables behind the dialogs' buttons are the main window's.
    e.EditNumbering = m_numberingTable;
    e.EditBankAccounts = m->CommandHandler(Cmd::TableKonta);
    QSqlDatabase db = e.Db;
    TServiceOptions services;
    const TVariableList& reg = m_main.SettingsManager().RegMain();
    services.NbpBase = reg.GetStr(QStringLiteral("NbpApiUrl"));
    services.ViesBase = reg.GetStr(QStringLiteral("ViesUrl"));
    services.WhiteListBase = reg.GetStr(Stng::WhiteListUrl);
    // The file name is appended as it is, so LocalAppData has to end with a separator.
    services.WhiteListCache = m_main.Env().LocalAppData + QStringLiteral("whitelist_cache.json");
    services.Cache = db;
    InstallServiceHooks(e, services, const_cast<TDokDialogs*>(this));
    auto dokServices = MakeDokServices(db, m_main.DbMain(), &m_main.SettingsManager().RegMain());
    e.TranslatePaymentForm = [dokServices](const QString& form, int jezyk) { return dokServices->TranslatePaymentForm(form, jezyk); };
    const int userId = m_main.UserId();
    // The customer is read with the user's rights: one the user may not browse is not taken.
    e.LoadCustomer = [db, userId](int id, TKontrahent& party) mutable {
        try {
            // A KvError from the rights or the read becomes false, so the caller sees it as a
            // customer not taken and gets no message.
            return LoadKontrahentParty(db, TRights::Load(db, userId), id, party);
        } catch (const KvError&) {
            return false;
        }
    };
    e.SelectCustomer = [m](int currentId) { return ChooseKontrahent(*m, currentId); };
    e.SelectGoods = [m](int current, const QString& waluta, Money kurs, int& towId, std::optional<TGoodsPrice>& price) {
        // The parent is looked up when the picker opens, so it stands over the modal dialog active
        // at that moment; with none active it is null.
        return PickGoods(*m, QApplication::activeModalWidget(), current, waluta, kurs, towId, price);
    };
    e.StorageOn = [m] { return StorageEnabled(*m); };
    e.SelectStoreGoods = [m](int current, const QString& waluta, Money kurs, int& towId, int& storeId,
                             std::optional<TGoodsPrice>& price) {
        return PickStoreGoods(*m, QApplication::activeModalWidget(), current, waluta, kurs, towId, storeId, price);
    };
    return e;
}

void TDokDialogs::ensureConnection()
{
    // No connection counts as an empty name, so disconnecting is noticed as a change too.
    const QString name = m_main.Connected() ? m_main.Db().MainADConnection().Db().connectionName() : QString();
    if (name == m_connection)
        return;
    // Deleting a dialog clears its QPointer, so the getter finds null and makes a new one;
    // deleting a null pointer does nothing. The new-document dialog is not in the list: its
    // currency callbacks look up the connection each time they run.
    m_connection = name;
    // The dialogs read their lists from the connection they were made with.
    for (QWidget* w : std::initializer_list<QWidget*>{m_data, m_lines, m_settings})
        delete w;
}

TfrmDokSet* TDokDialogs::DataDialog()
{
    ensureConnection();
    if (!m_data)
        m_data = new TfrmDokSet(Env(), &m_main);
    return m_data;
}

TfrmDokTowary* TDokDialogs::LinesDialog()
{
    ensureConnection();
    if (!m_lines)
        m_lines = new TfrmDokTowary(Env(), &m_main);
    return m_lines;
}

TfrmDokUstawienia* TDokDialogs::SettingsDialog()
{
    ensureConnection();
    if (!m_settings) {
        m_settings = new TfrmDokUstawienia(m_main.DbMain(), &m_main);
        m_settings->Hooks = Env().Hooks;
    }
    return m_settings;
}

TfrmNewDok* TDokDialogs::NewDokDialog()
{
    if (!m_newDok) {
        m_newDok = new TfrmNewDok(m_main.DbMain(), &m_main.ProgramSettings(), &m_main);
        TfrmMain* m = &m_main;
        m_newDok->Hooks.ShowHelp = [m](const QString& topic) { m->ShowHelp(topic); };
        TfrmMain* main = &m_main;
        m_newDok->CurrencyList = [main]() -> QStringList {
            // Without a connection, or when the read fails with a KvError, the dialog just gets an
            // empty list.
            if (!main->Connected())
                return {};
            try {
                return GetAllWal(main->Db().MainADConnection().Db());
            } catch (const KvError&) {
                return {};
            }
        };
        m_newDok->CurrencyConfirmed = [main](const QString& code) {
            if (!main->Connected())
                return;
            QSqlDatabase& db = main->Db().MainADConnection().Db();
            // The dictionary services are installed again only after AddWal answers true; a
            // KvError from that step is dropped without a message.
            if (!AddWal(db, code, main->ProgramSettings().AutoAddOther))
                return;
            try {
                // The new currency's format is known to every amount from now on.
                InstallDictionaryServices(db);
            } catch (const KvError&) {
            }
        };
    }
    return m_newDok;
}

// Run() tests for three of these tasks and sends whatever is left to the lines dialog, so a task
// refused here must not be passed to it.
bool TDokDialogs::Handles(TDokTask task)
{
    switch (task) {
    case TDokTask::DaneDokumentu:
    case TDokTask::DodajTowar:
    case TDokTask::Towary:
    case TDokTask::UstawieniaDokumentu:
    case TDokTask::OdswiezDane:
        return true;
    default:
        return false;
    }
}

void TDokDialogs::target(TfrmDok* w)
{
    QObject* const current = m_window.data();
    if (current != static_cast<QObject*>(w)) {
        // Connections from the old window are dropped; otherwise its later destruction would
        // detach the dialogs from the document they have moved on to.
        if (current)
            disconnect(current, nullptr, this, nullptr);
        m_window = w;
        // QPointers are cleared before destroyed is emitted, so in this later call current and w
        // are both null: the block is skipped and the dialogs are detached and closed below.
        if (w)
            connect(w, &QObject::destroyed, this, [this] { target(nullptr); });
    }
    // The guard makes rebuild do nothing once the window is gone, or when there was none to begin
    // with.
    QPointer<TfrmDok> guard = w;
    auto rebuild = [guard] {
        if (guard)
            guard->ReMakeReport();
    };
    TDokSprzedazy* dok = w ? w->Dok() : nullptr;
    if (m_data) {
        m_data->SetDok(dok, rebuild);
        if (!w)
            m_data->close();
    }
    if (m_lines) {
        m_lines->SetDok(dok, rebuild);
        m_lines->RefreshData(m_lines->CurrentIndex());
        if (!w)
            m_lines->close();
    }
}

void TDokDialogs::follow()
{
    // Hidden dialogs may keep an older target, because Run() sets it again before showing them.
    if (!(m_data && m_data->isVisible()) && !(m_lines && m_lines->isVisible()))
        return;
    auto* w = qobject_cast<TfrmDok*>(m_main.ActiveFrmDok());
    // With w null but document windows still open, the dialogs keep their present document. They
    // are detached and closed only when no document window is left.
    if (w || m_main.DokWindows().isEmpty())
        target(w);
}

void TDokDialogs::Run(TfrmDok* w, TDokTask task)
{
    if (!w || !w->Dok())
        return;
    if (task == TDokTask::OdswiezDane) {
        // The dialog is refreshed only if it is showing this very window's document; one that is
        // hidden or belongs to another window is left alone.
        if (m_data && m_data->isVisible() && m_window.data() == static_cast<QObject*>(w))
            m_data->RefreshData();
        return;
    }
    if (task == TDokTask::UstawieniaDokumentu) {
        if (SettingsDialog()->Execute(w->Dok()))
            w->ReMakeReport();
        return;
    }
    if (task == TDokTask::DaneDokumentu) {
        // The dialog has to exist before target(), which hands the document only to dialogs
        // already made. The lines dialog below follows the same order.
        TfrmDokSet* d = DataDialog();
        target(w);
        d->show();
        d->raise();
        d->activateWindow();
        d->Pages()->setCurrentIndex(0);
        d->NumberBox()->setFocus();
        return;
    }
    TfrmDokTowary* l = LinesDialog();
    target(w);
    l->RefreshData(0);
    l->show();
    l->raise();
    l->activateWindow();
    l->List()->setFocus();
    if (task == TDokTask::DodajTowar)
        l->Dodaj();
}

void TDokDialogs::QuickNew()
{
    // The type found is stored back in the dialog, so the next quick document starts from it. The
    // -1 is the same "no group" value that NewDok() sets.
    const int typ = QuickNewDokTyp(m_main.DbMain(), NewDokDialog()->SelectedDokTyp);
    NewDokDialog()->SelectedDokTyp = typ;
    m_main.CreateFrmDok(typ, -1);
}

void TDokDialogs::NumberingTable()
{
    if (m_data && m_data->isVisible())
        m_data->ShowNumberingTable();
    else if (m_numberingTable)
        m_numberingTable();
}

void TDokDialogs::NewDok()
{
    TfrmNewDok* d = NewDokDialog();
    d->GrupID = -1;
    // The dialog's choice is not passed on here: QuickNew() reads it from SelectedDokTyp of the
    // same dialog.
    if (d->Execute())
        QuickNew();
}

TDokDialogs* InstallDokDialogs(TfrmMain& main)
{
    auto* d = new TDokDialogs(main);
    main.SetCommandHandler(Cmd::NewDok, [d] { d->NewDok(); });
    main.SetCommandHandler(Cmd::QuickNew, [d] { d->QuickNew(); });
    // While the data dialog is open the numbering table also rebuilds its number box.
    d->m_numberingTable = main.CommandHandler(Cmd::TableNumeracja);
    // The command is replaced only if the main window had a handler for it. The saved handler is
    // the fallback in NumberingTable() and the EditNumbering callback in Env(), so neither of them
    // runs into the replacement again.
    if (d->m_numberingTable)
        main.SetCommandHandler(Cmd::TableNumeracja, [d] { d->NumberingTable(); });
    return d;
}
