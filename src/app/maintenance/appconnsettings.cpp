/*
 * Forwards the connection module's settings calls to the settings manager, choosing the main or
 * the second database list by isMain.
 */
#include "app/maintenance/appconnsettings.h"

#include "document/kverror.h"
#include "storage/settingsmanager.h"

TVariableList& TAppConnSettings::RegMain()
{
    return m_manager.RegMain();
}

void TAppConnSettings::SaveRegMain()
{
    m_manager.RegMain().Save();
}

// The list is fetched only after the manager has opened it; DbSettings below asks just for one
// already open.
TVariableList* TAppConnSettings::OpenDbSettings(QSqlDatabase& db, bool isMain)
{
    m_manager.OpenDbSettings(db, isMain);
    return isMain ? m_manager.GetDbMain() : m_manager.GetDbSec();
}

TVariableList* TAppConnSettings::DbSettings(bool isMain)
{
    return isMain ? m_manager.DbMainIfOpen() : m_manager.DbSecIfOpen();
}

void TAppConnSettings::CloseDbSettings(bool isMain)
{
    try {
        m_manager.CloseDbSettings(isMain);
    } catch (const KvError&) {
        // Closing goes on; the list is freed either way.
    }
}
