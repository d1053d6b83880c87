/*
 * Joins the main window to the customer and group windows and to the customer export.
 * MakeKontrahenciEnv gathers the connection, user, settings and VAT checks those windows work
 * with. It is called anew for each window opened, so a change of connection or user is picked up
 * the next time. The export command does without it and takes connection and rights straight from
 * the main window.
 */
#include "app/wiring/customerswiring.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

#include "app/dialogs/frmkontrprop.h"
#include "app/dialogs/frmnewdok.h"
#include "app/shell/frmmain.h"
#include "app/views/frmdokumenty.h"
#include "app/views/frmgrupy.h"
#include "app/wiring/dokdialogswiring.h"
#include "app/wiring/dokumentywiring.h"
#include "app/wiring/salesreportwiring.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "output/customerexport.h"
#include "output/export/exporters.h"
#include "storage/connection.h"
#include "storage/settings.h"
#include "storage/settingsmanager.h"

TKontrahenciEnv MakeKontrahenciEnv(TfrmMain& main)
{
    TfrmMain* m = &main;
    TKontrahenciEnv e;
    // Without a connection Db stays a default-constructed QSqlDatabase, while the other fields are
    // still filled in.
    if (main.Connected())
        e.Db = main.Db().MainADConnection().Db();
    e.UserId = main.UserId();
    e.DbMain = main.DbMain();
    e.IniFile = main.Env().IniFile;
    if (!main.ProgramSettings().ColumnWWWName.isEmpty())
        e.WwwCaption = main.ProgramSettings().ColumnWWWName;
    // Bounds are kept under each window's class name (TfrmKontrahenci, TfrmGrupy).
    e.Hooks = FormSettingsHooks(m->SettingsManager(), [m](const QString& topic) { m->ShowHelp(topic); });
    // The document dialogs' VIES check: the same address, timeout and trusted authorities.
    if (auto* dialogs = m->findChild<TDokDialogs*>()) {
        // The VAT checks are there only once InstallDokDialogs has made the TDokDialogs child. Its
        // Env() offers a SelectCustomer that leads back to this function, but only when called, so
        // building one environment does not build the other without end.
        e.CheckWhiteList = dialogs->Env().CheckWhiteList;
        if (const auto checkVies = dialogs->Env().CheckVies) {
            e.CheckVat = [checkVies](const QString& nip, const QString& country,
                                     std::function<void(int, const QString&)> done) {
                // The arguments swap places: CheckVat takes the number first, checkVies the
                // country. The answer is 0 for valid, 1 for not confirmed or unavailable and 2 for
                // an unusable country; an unavailable service also brings a text, which tells it
                // from a plain 1.
                checkVies(country, nip, [done](const TViesReply& r) {
                    switch (r.Mark) {
                    case TViesMark::Valid: done(0, QString()); break;
                    case TViesMark::NotConfirmed: done(1, QString()); break;
                    case TViesMark::CountryUnusable: done(2, QString()); break;
                    case TViesMark::Unavailable:
                        done(1, r.Message.isEmpty() ? QStringLiteral("Usługa VIES nie odpowiada.") : r.Message);
                        break;
                    }
                });
            };
        }
    }
    return e;
}

void EditKontrahent(TfrmMain& main, int kontrId)
{
    TKontrahenciEnv env = MakeKontrahenciEnv(main);
    try {
        const TRights rights = TRights::Load(env.Db, env.UserId);
        // An empty result is told to the user as plain information, while a KvError from loading
        // the rights or the record ends in the error box below.
        std::optional<TCustomerRecord> rec = LoadCustomerRecord(env.Db, rights, kontrId);
        if (!rec) {
            QMessageBox::information(&main, QStringLiteral("Dane kontrahenta"), QStringLiteral("Tego nabywcy nie ma w bazie danych"));
            return;
        }
        TfrmKontrProp dlg(env, rights, *rec, &main);
        dlg.exec();
    } catch (const KvError& e) {
        QMessageBox::critical(&main, QStringLiteral("Dane kontrahenta"), e.message());
    }
}

int ChooseKontrahent(TfrmMain& main, int currentId)
{
    // A missing connection gives the same -1 as choosing nobody, so the caller needs no separate
    // case for it.
    if (!main.Connected())
        return -1;
    return SelectKontrahent(MakeKontrahenciEnv(main), currentId, &main);
}

void InstallCustomerWindows(TfrmMain& main, std::function<void(TFrmDokBase*)> addWindow)
{
    TfrmMain* m = &main;
    main.SetCommandHandler(Cmd::TableKontrahenci, [m, addWindow] {
        if (!m->Connected())
            return;
        TKontrahenciEnv env = MakeKontrahenciEnv(*m);
        // MakeKontrahenciEnv leaves these two callbacks unset, so the window opened by
        // ChooseKontrahent does not get them.
        env.ShowDocuments = [m, addWindow](int kontrId) { return ShowDokumentyTable(*m, addWindow, kontrId); };
        env.SalesReport = [m](int kontrId) { RunSalesReport(*m, kontrId); };
        TfrmKontrahenci dlg(env, false, m);
        dlg.exec();
    });
    main.SetCommandHandler(Cmd::TableGrupy, [m] {
        if (!m->Connected())
            return;
        TKontrahenciEnv env = MakeKontrahenciEnv(*m);
        auto newDocument = [m](int grupId) {
            auto* dialogs = m->findChild<TDokDialogs*>();
            if (!dialogs)
                return false;
            TfrmNewDok* d = dialogs->NewDokDialog();
            // The new-document dialog is kept and reused, so the group is set just for this
            // Execute() and put back to -1 whatever the answer. The document gets its group from
            // the CreateFrmDok argument below.
            d->GrupID = grupId;
            const bool ok = d->Execute();
            d->GrupID = -1;
            if (!ok)
                return false;
            const int typ = QuickNewDokTyp(m->DbMain(), d->SelectedDokTyp);
            return m->CreateFrmDok(typ, grupId) != nullptr;
        };
        TfrmGrupy dlg(env, newDocument, m);
        dlg.exec();
    });
    main.SetCommandHandler(Cmd::ToolExportKontr, [m] {
        if (!m->Connected())
            return;
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString proposed = folder + QStringLiteral("/Eksport_kontrahentów.csv");
        // SaveFileName, when set, takes the place of the file dialog; an empty name from either
        // one means cancel.
        QString file = m->SaveFileName
                           ? m->SaveFileName(proposed)
                           : QFileDialog::getSaveFileName(m, QStringLiteral("Wybierz plik do którego zapisać dane"), proposed,
                                                          QStringLiteral("Arkusz danych CSV (Excel) (*.csv);;"
                                                                         "Jednolity plik kontrolny (*.xml)"));
        if (file.isEmpty())
            return;
        file = WithCsvExtension(file);
        try {
            QSqlDatabase db = m->Db().MainADConnection().Db();
            // Rights are loaded again for each export. A KvError returns from the catch, so the
            // success message is not shown after a failure.
            MakeExporterAs<TSheetExporter>(QStringLiteral("customers"))->Run(db, TRights::Load(db, m->UserId()), file);
        } catch (const KvError& e) {
            QMessageBox::critical(m, QStringLiteral("Eksport tabeli kontrahentów"), e.message());
            return;
        }
        QMessageBox::information(m, QStringLiteral("Eksport tabeli kontrahentów"), QStringLiteral("Plik został pomyślnie zapisany."));
    });
}
