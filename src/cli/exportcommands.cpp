// kalvero2-cli pdf, html and mail: the program's exports of one document file.
#include "cli/commands.h"
#include "cli/documentio.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "output/dokform.h"
#include "output/dokhtml.h"
#include "output/layoutsettings.h"
#include "output/pdfexport.h"

namespace {

const QStringList kModes{QStringLiteral("original"), QStringLiteral("copy"), QStringLiteral("both"),
                         QStringLiteral("unmarked"), QStringLiteral("noconvert")};

int printModeOf(const CliArgs& args)
{
    const int m = int(kModes.indexOf(args.value(QStringLiteral("--mode"), QStringLiteral("original"))));
    if (m < 0)
        throw CliUsageError{QStringLiteral("Tryb wydruku: original, copy, both, unmarked albo noconvert.")};
    return m;
}

} // namespace

CliResult PdfCommand(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--mode")}, {QStringLiteral("--text"), QStringLiteral("--legacy")});
    if (args.positional().size() != 2)
        throw CliUsageError{QStringLiteral("Podaj plik dokumentu i plik PDF.")};
    const int mode = printModeOf(args);
    TDokLoader loader;
    OpenDocumentFile(loader, args.positional().at(0), args.has(QStringLiteral("--legacy")));
    TDokReport rep(loader.Dok());
    rep.ReMakeReport();
    TPdfExportOptions o;
    o.Text = args.has(QStringLiteral("--text"));
    MakePdfFile(rep, args.positional().at(1), mode, o);
    return {QString::number(rep.PagesCount()) + QLatin1Char('\n'), 0};
}

CliResult HtmlCommand(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--mode")}, {QStringLiteral("--legacy")});
    if (args.positional().size() != 2)
        throw CliUsageError{QStringLiteral("Podaj plik dokumentu i plik HTML.")};
    const int mode = printModeOf(args);
    TDokLoader loader;
    OpenDocumentFile(loader, args.positional().at(0), args.has(QStringLiteral("--legacy")));
    SaveHtmlFile(args.positional().at(1), MakeDokHtml(*loader.Dok(), mode, TLayoutSettings()), false);
    return {QString(), 0};
}
