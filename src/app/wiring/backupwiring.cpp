/*
 * Sets the hooks a database module calls around backups, restores and long jobs. They get the file
 * name by reference and hand their result back through it: the packed archive after a backup, the
 * chosen or unpacked file before a restore.
 */
#include "app/wiring/backupwiring.h"

#include <QFile>

#include "app/dialogs/dbprogressdlg.h"
#include "app/maintenance/frmbackups.h"
#include "storage/connection.h"
#include "storage/dbarchive.h"

void WireBackups(TAnyDacModule& module, QWidget* window, std::function<TVariableList*()> dbMain)
{
    module.FPackServerBackups = true;
    module.FOnBackupMade = [](const QString& baseId, QString& file) {
        if (baseId == QLatin1String("MySQL"))
            file = PackBackupFile(file);
    };
    module.FBeforeBackupRestore = [window, dbMain](const QString& baseId, QString& file) {
        if (baseId != QLatin1String("SQLite") && baseId != QLatin1String("MySQL"))
            return;
        TfrmBackups dlg(baseId, file, dbMain ? dbMain() : nullptr, window);
        if (dlg.exec() != QDialog::Accepted || dlg.SelectedFile().isEmpty()) {
            // An empty name tells the module that nothing is to be restored: the window was
            // cancelled or accepted without a file.
            file.clear();
            return;
        }
        file = dlg.SelectedFile();
        if (baseId == QLatin1String("MySQL"))
            file = UnpackBackupFile(file);
    };
    module.FAfterBackupRestore = [](const QString& baseId, QString& file) {
        if (baseId == QLatin1String("MySQL") && file.endsWith(QLatin1String(".sql")))
            QFile::remove(file);
    };
    module.FOnProgress = MakeDbProgressWindow(window);
}
