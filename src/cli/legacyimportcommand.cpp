// kalvero2-cli import-legacy: the transfer of the previous generation's dBASE folder.

#include <QSqlDatabase>

#include "cli/commands.h"
#include "document/doksprzedazy.h"
#include "import/legacyimport.h"
#include "storage/connsettings.h"
#include "storage/dokservices.h"

CliResult ImportLegacyCommand(const QStringList& argv)
{
    CliArgs args(argv, {}, {});
    // Unlike the ksef commands there is no subcommand, and main has already taken off the command
    // name, so the folder is at 0 and the target database at 1.
    if (args.positional().size() != 2)
        throw CliUsageError{QStringLiteral("Podaj folder bazy danych poprzedniej wersji i bazę docelową.")};
    const QString folder = args.positional().at(0);
    return WithDatabase(args.positional().at(1), [&](QSqlDatabase& db, TBasicConnSettings& settings) {
        auto services = MakeDokServices(db, settings.DbSettings(true), &settings.RegMain());
        QString out;
        TLegacyImportEvents ev;
        // Each event becomes one output line: caption Import with a text of two CRLF-separated
        // lines a and b gives "Import: a b". The text is collected in out, which is declared
        // before the transfer and so outlives the callback's use of it.
        ev.Log = [&out](const QString& caption, const QString& text) {
            QString line = caption + QStringLiteral(": ") + text;
            line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            out += line + QLatin1Char('\n');
        };
        // The tool acts as the program's first user, as issuing from the tool does.
        TLegacyImport transfer(db, services, ev, 1);
        const TLegacyImportResult r = transfer.Run(folder);
        // The tab-separated counts are added whether or not the run succeeded, so a failed
        // transfer still shows what was stored; only the exit status tells the two apart.
        if (!r.Tables.empty()) {
            out += QStringLiteral("\nTabela\tWiersze\tPrzeniesione\tBłędne\n");
            for (const TLegacyTableCount& t : r.Tables)
                out += QStringLiteral("%1\t%2\t%3\t%4\n").arg(t.File).arg(t.Rows).arg(t.Stored).arg(t.Failed);
        }
        return CliResult{out, r.Ok ? 0 : 1};
    });
}
