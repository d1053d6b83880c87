/*
 * Links the modal documents table and the opening of stored documents to the main window. The
 * table receives the connection, settings and actions in an environment of callbacks that refer
 * back to the main window, while a single stored document is loaded from its database value into a
 * document window. New windows are handed to `addWindow`; one that is already open is brought
 * forward instead. Neither path goes on without a database connection.
 */
#include "app/wiring/dokumentywiring.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include "app/shell/frmmain.h"
#include "app/views/frmdokumenty.h"
#include "app/widgets/messagedlg.h"
#include "app/wiring/customerswiring.h"
#include "app/wiring/dokwindowwiring.h"
#include "app/wiring/ksefwiring.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "storage/connection.h"
#include "storage/settingsmanager.h"

// The callbacks hold a plain pointer to the main window, so it must outlive the dialog, which
// lives on this stack frame until `exec` returns.
int ShowDokumentyTable(TfrmMain& main, std::function<void(TFrmDokBase*)> addWindow, int kontrId)
{
    TfrmMain* m = &main;
    if (!m->Connected())
        return QDialog::Rejected;
    TDokumentyEnv e;
    e.Db = m->Db().MainADConnection().Db();
    e.UserId = m->UserId();
    e.DbMain = m->DbMain();
    e.RegMain = &m->SettingsManager().RegMain();
    e.IniFile = m->Env().IniFile;
    e.DataFolder = m->Env().LocalAppData;
    e.DokEnv = [m, addWindow] { return MakeFrmDokEnv(*m, addWindow); };
    e.AddWindow = addWindow;
    e.OpenWindow = [m](const QString& guid) {
        TFrmDokBase* w = nullptr;
        return m->IsDocOpened(guid, &w) ? w : nullptr;
    };
    // A document window is the content of an MDI subwindow, so the area has to activate its parent
    // widget; with any other parent nothing happens.
    e.Activate = [](TFrmDokBase* w) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            if (QMdiArea* area = sub->mdiArea())
                area->setActiveSubWindow(sub);
    };
    e.ShowHelp = [m](const QString& topic) { m->ShowHelp(topic); };
    // Only this one callback is kept from the temporary environment; it captures the main window,
    // not the environment.
    e.PrintDialog = MakeFrmDokEnv(*m, addWindow).GroupPrintDialog;
    e.EditCustomer = [m](int kontrId) { EditKontrahent(*m, kontrId); };
    e.RestoreBounds = [m](QWidget* w) {
        const QScreen* screen = w->screen();
        const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 900);
        if (const std::optional<QRect> r =
                m->SettingsManager().LoadFormBounds(QStringLiteral("TfrmDokumenty"), w->geometry(), desktop, false))
            w->setGeometry(*r);
    };
    e.StoreBounds = [m](QWidget* w) {
        m->SettingsManager().SaveFormBounds(QStringLiteral("TfrmDokumenty"), w->geometry());
    };
    // Without an installed send command all three KSeF callbacks stay empty.
    if (m->HasHandler(Cmd::KsefSend)) {
        e.SendToKsef = [m](const QList<int>& ids) { SendToKsef(*m, ids); };
        e.KsefUpo = [m](int id) { SaveKsefUpo(*m, id); };
        e.KsefShow = [m](int id) { ShowInKsef(*m, id); };
    }
    TfrmDokumenty dlg(e, kontrId, m);
    return dlg.exec();
}

void OpenStoredDokument(TfrmMain& main, std::function<void(TFrmDokBase*)> addWindow, int dokId)
{
    if (!main.Connected())
        return;
    QSqlDatabase db = main.Db().MainADConnection().Db();
    try {
        // Access is checked before the document's value is read; a KvError from either step ends
        // in the message below.
        RequireOrderAccess(db, main.UserId(), dokId, false);
        const QByteArray value = LoadDocumentValue(db, dokId);
        if (value.isEmpty())
            throw KvError(QStringLiteral("Brak pliku dokumentu w bazie - plik nie jest zapisany. Prawdopodobnie dokument "
                                         "nie został prawidłowo wystawiony."));
        // The window is built first because the GUID to look for is known only from the loaded
        // document. The unique_ptr deletes it when an open window is found or an error is thrown.
        std::unique_ptr<TfrmDok> w(TfrmDok::CreateFromStream(MakeFrmDokEnv(main, addWindow), value));
        TFrmDokBase* open = nullptr;
        if (main.IsDocOpened(w->Dok()->GUID(), &open)) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget()))
                if (QMdiArea* area = sub->mdiArea())
                    area->setActiveSubWindow(sub);
            return;
        }
        // The row's id wins over the one inside the stored value: a value holding 12 that was
        // loaded from row 57 gets id 57.
        if (w->Dok()->ID() != dokId)
            w->Dok()->SetIDHard(dokId);
        addWindow(w.release());
    } catch (const KvError& e) {
        bsMessageDlg(QStringLiteral("Nie można otworzyć dokumentu.\r\n") + e.message(), mtError, QString(), mbOK, &main);
    }
}

void InstallDokumentyTable(TfrmMain& main, std::function<void(TFrmDokBase*)> addWindow)
{
    TfrmMain* m = &main;
    main.SetCommandHandler(Cmd::TableDokumenty, [m, addWindow] {
        ShowDokumentyTable(*m, addWindow);
        // Payments recorded or documents deleted there show on the start page.
        m->RefreshStartPage();
    });
    main.OpenStoredDocument = [m, addWindow](int dokId) { OpenStoredDokument(*m, addWindow, dokId); };
}
