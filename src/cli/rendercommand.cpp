// kalvero2-cli render: page images of a document's printout, the same layout as the program's.
#include <QDir>
#include <QImage>

#include "cli/commands.h"
#include "cli/documentio.h"
#include "document/currencyformat.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "output/dokform.h"

CliResult RenderCommand(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--png"), QStringLiteral("--dpi"), QStringLiteral("--mode")},
                 {QStringLiteral("--legacy")});
    if (args.positional().size() != 1 || !args.has(QStringLiteral("--png")))
        throw CliUsageError{QStringLiteral("Podaj plik dokumentu i folder --png.")};
    const int dpi = args.intValue(QStringLiteral("--dpi"), 150);
    // Both limits are allowed, and 150 applies when --dpi is absent. The check comes before the
    // output folder is created, so a bad value leaves nothing behind.
    if (dpi < 36 || dpi > 1200)
        throw CliUsageError{QStringLiteral("Rozdzielczość musi leżeć między 36 a 1200 dpi.")};
    const QString mode = args.value(QStringLiteral("--mode"), QStringLiteral("both"));
    // The starting value already stands for both, so the chain below has no assignment for that
    // word and only rejects unknown ones.
    TPrintMode printMode = TPrintMode::OriginalAndCopy;
    if (mode == QLatin1String("original"))
        printMode = TPrintMode::Original;
    else if (mode == QLatin1String("copy"))
        printMode = TPrintMode::Copy;
    else if (mode != QLatin1String("both"))
        throw CliUsageError{QStringLiteral("Tryb wydruku: original, copy albo both.")};
    const QString outDir = args.value(QStringLiteral("--png"));
    // mkpath creates missing parent folders too and succeeds if the folder already exists.
    if (!QDir().mkpath(outDir))
        throw KvError(QStringLiteral("Nie można utworzyć folderu \"%1\".").arg(outDir));

    TDokLoader loader;
    OpenDocumentFile(loader, args.positional().first(), args.has(QStringLiteral("--legacy")));
    TDokSprzedazy& dok = *loader.Dok();
    // Set before ReMakeReport(), since the pages are built from the document as it is at that
    // moment.
    dok.PrintMode = printMode;
    TDokReport rep(&dok);
    rep.ReMakeReport();
    for (int i = 0; i < rep.PagesCount(); ++i) {
        // Names count from 1 and are padded to three digits, so index 0 gives page-001.png and
        // names sort in page order up to 999. Images left by an earlier, longer run are not
        // removed.
        const QString path = QDir(outDir).filePath(QStringLiteral("page-%1.png").arg(i + 1, 3, 10, QLatin1Char('0')));
        if (!rep.RenderPage(i, dpi).save(path, "PNG"))
            throw KvError(QStringLiteral("Wystąpił błąd podczas zapisywania pliku: ") + path);
    }
    // The output is the number of pages, from which a script can work out the file names.
    return {QString::number(rep.PagesCount()) + QLatin1Char('\n'), 0};
}
