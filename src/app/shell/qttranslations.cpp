#include "app/shell/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool LoadQtTranslations(QCoreApplication& app)
{
    // "qt_pl" pulls in the catalogues of every Qt module (qtbase_pl, ...).
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qt_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}
