#pragma once

#include "storage/connsettings.h"

class TDbSettingsManager;

// Hands the program's settings manager to the connection module: the per-user list and the
// database lists of its two connections.
class TAppConnSettings : public TConnSettings {
public:
    explicit TAppConnSettings(TDbSettingsManager& manager) : m_manager(manager) {}

    TVariableList& RegMain() override;
    void SaveRegMain() override;
    TVariableList* OpenDbSettings(QSqlDatabase& db, bool isMain) override;
    TVariableList* DbSettings(bool isMain) override;
    void CloseDbSettings(bool isMain) override;

private:
    TDbSettingsManager& m_manager;
};
