// kalvero2-cli: the headless tool over the program's own libraries.
#include <cstdio>
#include <functional>
#include <map>

#include <memory>

#include <QCoreApplication>
#include <QStringList>

#include "cli/cliapp.h"
#include "cli/commands.h"
#include "document/kverror.h"
#include "document/lang.h"

namespace {

void writeOut(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
}

// Messages may carry CRLF line ends, which are reduced to LF. A newline is added only if the text
// does not already end with one.
void writeErr(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QByteArray b = t.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    if (!t.endsWith(QLatin1Char('\n')))
        std::fputc('\n', stderr);
}

} // namespace

int main(int argc, char* argv[])
{
    try {
        // Runs before the application object exists and gets the raw arguments. The handlers at
        // the end of main do not cover this point, so KvError is caught here separately.
        CliHandOver(argc, argv);
    } catch (const KvError& e) {
        writeErr(e.message());
        return 1;
    }
    // Must stay alive until main returns: the arguments below are read through it and the commands
    // run under it.
    const std::unique_ptr<QCoreApplication> app = CreateCliApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kalvero2-cli"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvelt"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));

    QStringList args = QCoreApplication::arguments().mid(1);
    const auto& commands = CliCommands();
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        writeOut(CliUsage());
        // Both cases print the same usage text, but a call without arguments counts as a usage
        // error and gives 2, while asking for help gives 0.
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        writeOut(QStringLiteral("kalvero2-cli 2.0\n"));
        return 0;
    }
    if (args.first() == QLatin1String("--manpage")) {
        writeOut(CliManPageText());
        return 0;
    }
    if (args.first() == QLatin1String("--completion")) {
        // value(1) is empty when no shell is named, so a missing name and an unsupported one end
        // in the same message.
        if (args.value(1) != QLatin1String("bash")) {
            writeErr(QStringLiteral("Obsługiwana jest powłoka bash: kalvero2-cli --completion bash"));
            return 2;
        }
        writeOut(CliBashCompletion());
        return 0;
    }
    const QString name = args.takeFirst();
    const auto it = commands.find(name);
    if (it == commands.end()) {
        writeErr(QStringLiteral("Nieznane polecenie: %1\n").arg(name) + CliUsage());
        return 2;
    }
    // Looked for anywhere among the arguments and before the command runs, so help is available
    // even when required arguments are missing.
    if (args.contains(QStringLiteral("--help"))) {
        writeOut(it->second.help);
        return 0;
    }
    // Problems with language files are only reported; the command runs all the same.
    for (const QString& msg : LoadLanguageFiles())
        writeErr(msg);
    try {
        // Output is written only after run() returns, so a command that throws prints no partial
        // result on stdout. A usage error adds the command's help and gives 2, a KvError gives 1.
        CliResult r = it->second.run(args);
        writeOut(r.output);
        return r.status;
    } catch (const CliUsageError& e) {
        writeErr(e.message + QStringLiteral("\n") + it->second.help);
        return 2;
    } catch (const KvError& e) {
        writeErr(e.message());
        return 1;
    }
}
