/*
 * Runs the settings wizard with the main window's settings, connection and secret store, and
 * refreshes the main window only when the wizard is accepted.
 */
#include "app/wiring/kreatorwiring.h"

#include "app/dialogs/frmkreator.h"
#include "app/shell/frmmain.h"
#include "document/settingnames.h"
#include "storage/connection.h"
#include "storage/settingsmanager.h"

bool RunKreator(TfrmMain& main)
{
    TKreatorEnv env;
    env.DbMain = main.DbMain();
    env.Program = &main.ProgramSettings();
    // The wizard also runs without a connection; `Db` is then left default-constructed.
    if (main.Connected())
        env.Db = main.Db().MainADConnection().Db();
    env.Secrets = &main.SettingsManager().SecretStore();
    env.WhiteListBase = main.SettingsManager().RegMain().GetStr(Stng::WhiteListUrl);
    env.WhiteListCache = main.Env().LocalAppData + QStringLiteral("whitelist_cache.json");
    TfrmKreator dlg(env, &main);
    // Centred over the main window.
    dlg.move(main.x() + (main.width() - dlg.width()) / 2, main.y() + (main.height() - dlg.height()) / 2);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Open windows and menus still reflect the old settings at this point, so both are refreshed
    // before reporting success.
    main.RefreshMDIChildren();
    main.UpdateMenus();
    return true;
}

void InstallKreator(TfrmMain& main)
{
    TfrmMain* m = &main;
    main.SetCommandHandler(Cmd::Wizard, [m] { RunKreator(*m); });
}
