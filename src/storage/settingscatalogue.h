#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "document/settingnames.h"
#include "document/variablelist.h"

class TSettings;
class TDbSettingsManager;

// Where a setting lives.
enum class TSettingStore {
    DbMain,   // the settings table of the open database
    RegMain,  // per-user settings
    RegForms, // per-user window state
    Program,  // the program settings record (TSettings)
};

// Who gives a default: the settings manager itself (base), the connection layer's registry
// defaults, or the application (database defaults through OnDefineDbSettings, program fields).
enum class TSettingLayer { Base, Connection, Application };

// One named setting. `HasDefault` false: the name stays absent until something stores it.
// With a default, a null `Default` means an empty item. `From` names the program setting of an
// earlier version whose value becomes the database default. `Secret` values live only in the
// per-user secret store.
struct TSettingDef {
    QString Name;
    TSettingStore Store;
    TDataType Type;
    TSettingLayer Layer;
    bool HasDefault;
    QVariant Default;
    QString From;
    bool Secret;
};

// Every setting of the program, in the order of its store's table.
const QList<TSettingDef>& SettingsCatalogue();
const TSettingDef* FindSetting(TSettingStore store, const QString& name);
// Names whose values never leave the per-user secret store.
QStringList SecretSettingNames();

// Sets the defaults of one store and layer on the list (entries without a default are left
// alone). Computed defaults (counters, dates, ShowToolTips) are given by the functions below.
void ApplyCatalogueDefaults(TVariableList& list, TSettingStore store, TSettingLayer layer);

// The application's database defaults (every DbMain setting of the Application layer): the
// value of the earlier program setting named in `From` when the user had one, else the fixed
// default; ShowToolTips from the user's start count; LastDbBackupDate today.
void DefineApplicationDbDefaults(TVariableList& list, const TSettings& program, int startsCount,
                                 const QDate& today = QDate::currentDate());

// Connects the application's defaults to the manager's OnDefineDbSettings (main list only).
void InstallApplicationDbDefaults(TDbSettingsManager& manager, const TSettings& program);
