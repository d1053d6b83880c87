// The application object of kalvero2-cli-helper, which runs the commands that print, render,
// send or fetch for kalvero2-cli.
#include "cli/cliapp.h"

#include <cstring>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include "document/lang.h"

std::unique_ptr<QCoreApplication> CreateCliApplication(int& argc, char** argv)
{
    // The printout needs fonts and painting: a GUI application on the offscreen platform.
    const bool needsGui = argc > 1 && (std::strcmp(argv[1], "render") == 0 || std::strcmp(argv[1], "pdf") == 0 ||
                                       std::strcmp(argv[1], "mail") == 0 || std::strcmp(argv[1], "report") == 0);
    if (needsGui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app(needsGui ? new QGuiApplication(argc, argv)
                                                   : new QCoreApplication(argc, argv));
    // Installed in lib/kalvero2 of the prefix: the label files are those of the tool, in share/kalvero2.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString installed = QDir::cleanPath(dir + QStringLiteral("/../../share/kalvero2/lang"));
    if (!QFileInfo::exists(QDir(dir).filePath(QStringLiteral("PL.lang.txt"))) &&
        QFileInfo::exists(QDir(installed).filePath(QStringLiteral("PL.lang.txt"))))
        SetLanguageFolder(installed);
    return app;
}

void CliHandOver(int, char**)
{
    // The helper runs every command of the table itself.
}
