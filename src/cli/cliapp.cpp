// The application object of kalvero2-cli and the hand-over of the helper's commands.
#include "cli/cliapp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "cli/commands.h"
#include "document/kverror.h"

namespace {

// The arguments as the process received them, for the helper (QCoreApplication may take some out).
std::vector<char*>& originalArgv()
{
    static std::vector<char*> argv;
    return argv;
}

// The commands that print, render, send or fetch (the helper's command table).
bool runsInHelper(const char* name)
{
    static const char* const names[] = {"render", "pdf", "html", "mail", "export", "ksef",
                                        "report", "rate", "vies", "whitelist"};
    for (const char* n : names) {
        if (std::strcmp(name, n) == 0)
            return true;
    }
    return false;
}

// Beside the tool in the build tree, in lib/kalvero2 of the installed prefix; found from the
// running binary itself (no application object exists yet).
QString helperPath()
{
    const QString dir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    for (const QString& p : {dir + QStringLiteral("/kalvero2-cli-helper"),
                             QDir::cleanPath(dir + QStringLiteral("/../lib/kalvero2/kalvero2-cli-helper"))}) {
        const QFileInfo fi(p);
        if (fi.isFile() && fi.isExecutable())
            return p;
    }
    return {};
}

[[noreturn]] void execHelper()
{
    const QString path = helperPath();
    if (path.isEmpty())
        throw KvError(QStringLiteral("Nie znaleziono programu pomocniczego kalvero2-cli-helper, który wykonuje to "
                                     "polecenie; zainstaluj pakiet programu ponownie."));
    const QByteArray file = QFile::encodeName(path);
    std::vector<char*> argv = originalArgv();
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(file.constData(), argv.data());
    const int err = errno;
    throw KvError(QStringLiteral("Nie można uruchomić programu pomocniczego %1.").arg(path), qt_error_string(err));
}

} // namespace

std::unique_ptr<QCoreApplication> CreateCliApplication(int& argc, char** argv)
{
    return std::make_unique<QCoreApplication>(argc, argv);
}

void CliHandOver(int argc, char** argv)
{
    originalArgv().assign(argv, argv + argc);
    if (argc > 1 && runsInHelper(argv[1]))
        execHelper();
}

// The command table's entries of the helper's commands: started in its place.
CliResult RenderCommand(const QStringList&)
{
    execHelper();
}
CliResult PdfCommand(const QStringList&)
{
    execHelper();
}
CliResult HtmlCommand(const QStringList&)
{
    execHelper();
}
CliResult MailCommand(const QStringList&)
{
    execHelper();
}
CliResult ExportCommand(const QStringList&)
{
    execHelper();
}
CliResult KsefCommand(const QStringList&)
{
    execHelper();
}
CliResult ReportCommand(const QStringList&)
{
    execHelper();
}
CliResult RateCommand(const QStringList&)
{
    execHelper();
}
CliResult ViesCommand(const QStringList&)
{
    execHelper();
}
CliResult WhiteListCommand(const QStringList&)
{
    execHelper();
}
