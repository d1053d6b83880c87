/*
 * Connects the document export and the dictionary tables to their menu commands. The export reuses
 * one dialog, while each dictionary command opens a fresh window through a shared function and
 * then reloads the dictionary services from the database, so that edits reach the rest of the
 * program.
 */
#include "app/wiring/tablewiring.h"
#include "app/dialogs/frmexportdoksheet.h"
#include "app/shell/frmmain.h"
#include "app/views/frmdictionary.h"
#include "app/widgets/messagedlg.h"
#include "app/wiring/exportwiring.h"
#include "document/kverror.h"
#include "storage/connection.h"
#include "masterdata/dictionaries.h"
#include "storage/settingsmanager.h"

void InstallTableWindows(TfrmMain& main)
{
    TfrmMain* m = &main;
    main.SetCommandHandler(Cmd::ToolExportDok, [m] {
        // One dialog for the run: it keeps its choices between exports.
        auto* d = static_cast<TfrmExportDokSheet*>(m->findChild<QDialog*>(QStringLiteral("frmExportDokSheet")));
        // Found by object name and cast without a check, so no other dialog under the main window
        // may bear that name.
        if (!d)
            d = new TfrmExportDokSheet(m);
        RunDocumentExport(*m, *d);
    });
    const auto dictionary = [m](TDictKind kind, int typ) {
        TfrmDictionary dlg(m->Db().MainADConnection().Db(), kind, m);
        // Zero means the dictionary has no types. Cmd::TableUwagiSprzed, for example, opens
        // TDictKind::Uwaga with type 2.
        if (typ > 0)
            dlg.SetTyp(typ);
        dlg.ShowHelp = [m](const QString& topic) { m->ShowHelp(topic); };
        RunDictionaryWindow(dlg, m->SettingsManager(), m->Env().IniFile, TfrmMain::GridsKey());
        try {
            InstallDictionaryServices(m->Db().MainADConnection().Db());
        } catch (const KvError& e) {
            bsMessageDlg(e.message(), mtError, QString(), mbOK, m);
        }
    };
    const std::pair<Cmd, std::pair<TDictKind, int>> dictionaries[] = {
        {Cmd::TableVat, {TDictKind::Vat, 0}},          {Cmd::TableWaluty, {TDictKind::Waluta, 0}},
        {Cmd::TableJm, {TDictKind::Jm, 0}},            {Cmd::TableFormyPlatn, {TDictKind::FormaPlatn, 0}},
        {Cmd::TableKonta, {TDictKind::Bank, 0}},       {Cmd::TableUwagiKoncowe, {TDictKind::Uwaga, 1}},
        {Cmd::TableUwagiSprzed, {TDictKind::Uwaga, 2}}};
    // Each handler keeps its own copies, since the table and the function are local and gone when
    // a command is run.
    for (const auto& [c, kind] : dictionaries)
        main.SetCommandHandler(c, [dictionary, kind] { dictionary(kind.first, kind.second); });
}
