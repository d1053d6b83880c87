#pragma once

#include <memory>

#include <QString>
#include <QTemporaryDir>

#include "app/docwindow/frmdok.h"
#include "app/shell/frmmain.h"

class QSqlDatabase;
class TAnyDacModule;
class TBasicConnSettings;
class TNumbering;
class TVariableList;

// A private home for one test program: the XDG folders, the registry file and the runtime
// folder all live in a scratch folder, so tests never touch the user's own settings. Call
// before the application object is created.
class TAppTestHome {
public:
    TAppTestHome();
    QString Path() const { return m_dir.path(); }
    // A fresh environment below the home (a new data folder and registry file per call).
    TAppEnvironment Environment(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// Writes a .kv2 file from one of the XML fixtures; returns its path.
QString MakeKv2Fixture(const QString& folder, const QString& xmlFixture, const QString& fileName);

// A fresh SQLite database of the program's schema in its own folder, and the services a
// document window reads from it.
class TDokWindowDb {
public:
    explicit TDokWindowDb(const QString& folder);
    ~TDokWindowDb();
    bool Connected() const;
    QSqlDatabase& Db();
    TVariableList* DbMain();
    TVariableList& RegMain();
    // A document window's surroundings over this database, with no hooks installed.
    TFrmDokEnv Env(const QString& dataFolder);

private:
    std::unique_ptr<TBasicConnSettings> m_settings;
    std::unique_ptr<TAnyDacModule> m_module;
    std::unique_ptr<TNumbering> m_numbering;
};
