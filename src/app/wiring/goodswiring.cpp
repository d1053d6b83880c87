/*
 * Brings the goods catalogue to the main window as a browsing window, as a picker for a document
 * line and as a CSV export. Browsing and picking share one environment built from the current
 * connection and settings, while the export reads the main connection directly. All three do
 * nothing without a connection.
 */
#include "app/wiring/goodswiring.h"
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include "app/shell/frmmain.h"
#include "app/widgets/messagedlg.h"
#include "document/kverror.h"
#include "output/export/exporters.h"
#include "storage/permissions.h"
#include "storage/connection.h"
#include "storage/settings.h"
#include "storage/settingsmanager.h"

// Can be called without a connection, in which case `Db` stays default-constructed; the callers
// here check the connection first.
TGoodsEnv MakeGoodsEnv(TfrmMain& main)
{
    TfrmMain* m = &main;
    TGoodsEnv e;
    if (m->Connected())
        e.Db = m->Db().MainADConnection().Db();
    e.DbMain = m->DbMain();
    e.IniFile = m->Env().IniFile;
    e.AutoAddOther = m->ProgramSettings().AutoAddOther;
    e.Hooks = FormSettingsHooks(m->SettingsManager(), [m](const QString& topic) { m->ShowHelp(topic); });
    return e;
}

bool PickGoods(TfrmMain& main, QWidget* parent, int currentTowId, const QString& waluta, Money kurs, int& towId,
               std::optional<TGoodsPrice>& price)
{
    if (!main.Connected())
        return false;
    // Calls the overload that takes a TGoodsEnv, not this function again. A null `parent` falls
    // back to the main window, so the picker always has an owner.
    return PickGoods(MakeGoodsEnv(main), parent ? parent : &main, currentTowId, waluta, kurs, towId, price);
}

void InstallGoodsWindows(TfrmMain& main)
{
    TfrmMain* m = &main;
    // One lambda serves both commands below; each run makes a fresh window on the stack with the
    // settings of that moment.
    const auto browse = [m] {
        if (!m->Connected())
            return;
        TfrmTowary w(MakeGoodsEnv(*m), m);
        w.Open();
        w.exec();
    };
    main.SetCommandHandler(Cmd::TableTowary, browse);
    // With the warehouse on, its menu's catalogue is the way to the same table.
    main.SetCommandHandler(Cmd::StorKatalog, browse);
    main.SetCommandHandler(Cmd::ToolExportTow, [m] {
        if (!m->Connected())
            return;
        // On 5 March 2024 this proposes "Towary_20240305.csv".
        const QString proposed = QStringLiteral("Towary_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                 QStringLiteral(".csv");
        QString file = m->SaveFileName
                           ? m->SaveFileName(proposed)
                           : QFileDialog::getSaveFileName(m, QStringLiteral("Wybierz plik do którego zapisać dane"), proposed,
                                                          QStringLiteral("Arkusz danych CSV (Excel) (*.csv);;Jednolity plik kontrolny (*.xml)"));
        if (file.isEmpty())
            return;
        const QFileInfo info(file);
        // The extension is always forced to .csv, so "lista.txt" is written as "lista.csv" in the
        // same folder.
        file = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".csv");
        const QString sender = QStringLiteral("actToolTableExportTowarExecute");
        m->LogInfo(sender, QStringLiteral("Preparing output file: ") + file);
        QSqlDatabase db = m->Db().MainADConnection().Db();
        // The goods table is not limited by rights.
        MakeExporterAs<TSheetExporter>(QStringLiteral("goods"))->Run(db, TRights(), file);
        m->LogInfo(sender, QStringLiteral("Export finished."));
        bsMessageDlg(QStringLiteral("Plik został pomyślnie zapisany."), mtInformation, QString(), mbOK, m);
    });
}
