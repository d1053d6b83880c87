/*
 * Gives the application tests a scratch home, .kv2 files built from XML fixtures, and a database
 * with the services a document window uses. The home redirects the process environment in its
 * constructor, then derives named environments below its folder. The database object builds
 * settings, module and numbering in that order, and Env() hands out raw pointers into them, so it
 * has to outlive each window it supplies.
 */
#include "apptestenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "storage/connection.h"
#include "storage/connsettings.h"
#include "storage/dokservices.h"
#include "storage/numbering.h"

TAppTestHome::TAppTestHome()
{
    const QString home = m_dir.path();
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    // The XDG rules want a runtime folder that its owner alone can use, hence mode 0700.
    const QString runtime = home + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

// The same name gives the same folder again, so tests that need separate settings must pass
// different names.
TAppEnvironment TAppTestHome::Environment(const QString& name) const
{
    TAppEnvironment e;
    const QString base = m_dir.path() + QLatin1Char('/') + name;
    QDir().mkpath(base);
    e.LocalAppData = base + QStringLiteral("/appdata/");
    e.IniFile = base + QStringLiteral("/registry.ini");
    e.ExePath = QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2");
    e.ProgramFolder = QCoreApplication::applicationDirPath();
    return e;
}

// Returns an empty path when the fixture cannot be opened.
QString MakeKv2Fixture(const QString& folder, const QString& xmlFixture, const QString& fileName)
{
    QFile f(QStringLiteral(KV_TEST_DATA "/documents/") + xmlFixture);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    TDokLoader loader;
    loader.OpenXml(f.readAll());
    const QString path = QDir(folder).filePath(fileName);
    QDir().mkpath(folder);
    loader.SaveToFile(path, true);
    return path;
}

// The module keeps working with the settings pointer, so m_settings must stay declared before
// m_module.
TDokWindowDb::TDokWindowDb(const QString& folder)
    : m_settings(std::make_unique<TBasicConnSettings>()),
      m_module(std::make_unique<TAnyDacModule>(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'),
                                               m_settings.get()))
{
    UseApplicationSchema(*m_module);
    m_module->Startup();
    m_numbering = std::make_unique<TNumbering>(Db());
}

TDokWindowDb::~TDokWindowDb()
{
    // Numbering goes first because it was built on the module's connection.
    m_numbering.reset();
    m_module.reset();
}

bool TDokWindowDb::Connected() const
{
    return m_module->MainADConnection().Connected();
}

QSqlDatabase& TDokWindowDb::Db()
{
    return m_module->MainADConnection().Db();
}

TVariableList* TDokWindowDb::DbMain()
{
    return m_settings->DbSettings(true);
}

TVariableList& TDokWindowDb::RegMain()
{
    return m_settings->RegMain();
}

TFrmDokEnv TDokWindowDb::Env(const QString& dataFolder)
{
    TFrmDokEnv e;
    e.Db = Db();
    e.Services = std::make_shared<TDbDokServices>(DbMain(), &RegMain(), m_numbering.get(), Db());
    e.UserId = 1;
    e.DbMain = DbMain();
    e.RegMain = &RegMain();
    e.DataFolder = dataFolder;
    return e;
}
