#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QRect>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "storage/dbsettings.h"
#include "storage/regsettings.h"

class TSecretStore;

// Owns the per-user lists RegMain (key + "\Main") and RegForms (key + "\Forms").
//
// Creation sets the defaults, loads both lists (stored values override the defaults; a default
// without a stored value stays marked changed and is written at the next save) and counts the
// start in StartsCount. A list that fails to load keeps what it read; the error texts are kept
// in LoadErrors() for the program to show.
class TSettingsManager {
public:
    explicit TSettingsManager(const QString& DefaultRegKey, const QString& OldRegKey = {},
                              const QString& iniFile = TRegistry::DefaultFile());
    virtual ~TSettingsManager();
    TSettingsManager(const TSettingsManager&) = delete;
    TSettingsManager& operator=(const TSettingsManager&) = delete;

    // Gives RegMain its defaults.
    virtual void DefineDefaults();
    // Saves RegMain and then RegForms; raises the first failure after trying both.
    virtual void SaveAll();

    TRegSettings& RegMain() { return *FRegMain; }
    TRegSettings& RegForms() { return *FRegForms; }
    const QString& DefaultRegKey() const { return FDefaultRegKey; }
    const QStringList& LoadErrors() const { return m_loadErrors; }

    // Window rectangles under class name + "Bounds" in RegForms: Left, Top, Right, Bottom as four
    // 32-bit integers (right and bottom exclusive). LoadFormBounds gives nothing when none is
    // stored; with onlyPosition the current size is kept. The result is fitted into `desktop`.
    std::optional<QRect> LoadFormBounds(const QString& className, const QRect& current, const QRect& desktop,
                                        bool onlyPosition);
    void SaveFormBounds(const QString& className, const QRect& bounds, bool onlyPosition = false);
    // The fitting rule on its own.
    static QRect FitToDesktop(const QRect& bounds, const QRect& desktop);

protected:
    struct DeferInit {};
    TSettingsManager(const QString& DefaultRegKey, const QString& iniFile, DeferInit);
    // Creation steps after construction, so that overridden DefineDefaults takes part.
    void Init();

    QString FDefaultRegKey;
    QString m_iniFile;
    std::unique_ptr<TRegSettings> FRegMain;
    std::unique_ptr<TRegSettings> FRegForms;
    QStringList m_loadErrors;
};

// Adds the database lists DbMain and DbSec, each on its own connection and the settings table.
class TDbSettingsManager : public TSettingsManager {
public:
    explicit TDbSettingsManager(const QString& DefaultRegKey, const QString& OldRegKey = {},
                                const QString& iniFile = TRegistry::DefaultFile());
    ~TDbSettingsManager() override;

    void DefineDefaults() override;
    // Saves DbMain and DbSec when open, then RegMain and RegForms; raises the first failure
    // after trying all of them.
    void SaveAll() override;

    // After a connect: closes an open list of that kind and loads it from the connection.
    void OpenDbSettings(const QSqlDatabase& connection, bool IsMain);
    // The list, created and loaded on first use while the connection is open; nullptr without
    // an open connection.
    virtual TDBSettings* GetDbMain();
    virtual TDBSettings* GetDbSec();
    TDBSettings* DbMainIfOpen() const { return FDbMain.get(); }
    TDBSettings* DbSecIfOpen() const { return FDbSec.get(); }
    // Before a disconnect: saves and frees the list. The list is freed even when saving fails;
    // the failure is raised afterwards.
    void CloseDbSettings(bool Main);
    // Closes both database lists first.
    void SetTableName(const QString& Value);
    const QString& TableName() const { return FTableName; }

    // The manager's own database defaults, then OnDefineDbSettings (for DbSec too: a handler
    // that serves only the main list compares with DbMainIfOpen()).
    virtual void DefineDbDefaults(TVariableList& list);
    std::function<void(TDbSettingsManager& SettingsManager, TVariableList& ADBSettings)> OnDefineDbSettings;

    // Where password settings live; the default is the user's own store.
    void SetSecretStore(std::unique_ptr<TSecretStore> store);
    TSecretStore& SecretStore() { return *m_secrets; }

private:
    TDBSettings* open(std::unique_ptr<TDBSettings>& slot, const QSqlDatabase& db);
    void close(std::unique_ptr<TDBSettings>& slot);

    std::unique_ptr<TDBSettings> FDbMain;
    std::unique_ptr<TDBSettings> FDbSec;
    QSqlDatabase m_mainConnection;
    QSqlDatabase m_secConnection;
    QString FTableName = QStringLiteral("settings");
    std::unique_ptr<TSecretStore> m_secrets;
};
