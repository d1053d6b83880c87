#pragma once

#include <memory>

#include <QString>
#include <QTemporaryDir>

#include "app/frmmain.h"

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
