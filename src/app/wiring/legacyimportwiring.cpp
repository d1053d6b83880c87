/*
 * Wires the transfer of an older program's database into the main window. The presence check and
 * the import command both ask LegacyDbFolder for the folder each time they run, so they work on
 * the same path. The command builds the environment of a modal dialog, and the dialog reports
 * success through a callback that shares one flag with the command.
 */
#include "app/wiring/legacyimportwiring.h"

#include <QDateTime>
#include <QDir>

#include "app/dialogs/frmdbtransfer.h"
#include "app/shell/frmmain.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/variablelist.h"
#include "import/legacyimport.h"
#include "storage/connection.h"
#include "masterdata/dictionaries.h"
#include "storage/dokservices.h"
#include "storage/pathtool.h"
#include "storage/regsettings.h"
#include "storage/settingsmanager.h"

QString LegacyDbFolder(const TAppEnvironment& env)
{
    QString stored;
    try {
        TRegistry reg(env.IniFile);
        reg.OpenKey(QStringLiteral("Software\\ORVELT\\kalVERO2"));
        // Numeric and binary values are not read as a path. As with a missing value, `stored` then
        // stays empty and the proposal has only the roaming folder to go by.
        if (reg.ValueExists(QStringLiteral("DBPath")) && reg.GetDataType(QStringLiteral("DBPath")) != TRegistry::rkDword &&
            reg.GetDataType(QStringLiteral("DBPath")) != TRegistry::rkBinary)
            stored = reg.ReadString(QStringLiteral("DBPath"));
    } catch (const KvError&) {
        // An unreadable value leaves the folder the program proposes.
    }
    return QDir::toNativeSeparators(LegacyDbFolderProposal(stored, TPathTool::Instance().RoamingAppDataPath));
}

void InstallLegacyImport(TfrmMain& main)
{
    // A folder is transferred once in a run of the program.
    auto done = std::make_shared<bool>(false);
    TfrmMain* m = &main;
    main.LegacyDbPresent = [m] { return LegacyDbFolderExists(QDir::fromNativeSeparators(LegacyDbFolder(m->Env()))); };
    main.SetCommandHandler(Cmd::ToolImport215, [m, done] {
        if (!m->Connected())
            return;
        TDbTransferEnv env;
        env.Db = m->Db().MainADConnection().Db();
        env.Services = MakeDokServices(env.Db, m->DbMain(), &m->SettingsManager().RegMain());
        env.UserId = m->UserId();
        env.Folder = LegacyDbFolder(m->Env());
        env.LogFile = m->Env().LocalAppData + QStringLiteral("transferlog.txt");
        // Copied when the dialog opens; the callback sets the shared flag, so only the next
        // opening in this run sees true.
        env.AlreadyTransferred = *done;
        env.Transferred = [m, done] {
            *done = true;
            TVariableList& reg = m->SettingsManager().RegMain();
            reg.SetDateTime(QStringLiteral("ImportedKV2DbfBase"), QDateTime::currentDateTime());
            try {
                // A failed save is only logged, because the data has already been transferred by
                // then.
                reg.Save();
            } catch (const KvError& e) {
                m->LogInfo(QStringLiteral("Settings"), e.message());
            }
            // The transferred currencies and rates are offered at once.
            try {
                QSqlDatabase db = m->Db().MainADConnection().Db();
                InstallDictionaryServices(db);
            } catch (const KvError& e) {
                m->LogInfo(QStringLiteral("Dictionaries"), e.message());
            }
        };
        TfrmDbTransfer dlg(env, m);
        dlg.exec();
        // Runs however the dialog ended, so the view is refreshed after a cancelled transfer too.
        m->UpdateMainView();
    });
}
