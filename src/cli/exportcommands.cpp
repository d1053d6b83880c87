// kalvero2-cli pdf, html and mail: the program's exports of one document file.
#include <QSaveFile>

#include "cli/commands.h"
#include "cli/documentio.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/textutils.h"
#include "output/dokform.h"
#include "output/dokhtml.h"
#include "output/dokmail.h"
#include "output/layoutsettings.h"
#include "output/pdfexport.h"

namespace {

// The position in this list is the value cast to TPrintMode, so the order must follow that enum;
// an insertion in the middle would shift each later mode.
const QStringList kModes{QStringLiteral("original"), QStringLiteral("copy"), QStringLiteral("both"),
                         QStringLiteral("unmarked"), QStringLiteral("noconvert")};

TPrintMode printModeOf(const CliArgs& args)
{
    // indexOf gives -1 for an unknown word, and the match is case-sensitive, so "Copy" is refused.
    // Without --mode the result is index 0, "original".
    const int m = int(kModes.indexOf(args.value(QStringLiteral("--mode"), QStringLiteral("original"))));
    if (m < 0)
        throw CliUsageError{QStringLiteral("Tryb wydruku: original, copy, both, unmarked albo noconvert.")};
    return TPrintMode(m);
}

} // namespace

CliResult PdfCommand(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--mode")}, {QStringLiteral("--text"), QStringLiteral("--legacy")});
    if (args.positional().size() != 2)
        throw CliUsageError{QStringLiteral("Podaj plik dokumentu i plik PDF.")};
    // The mode is checked before the document is opened, so a wrong word fails without reading or
    // writing a file.
    const TPrintMode mode = printModeOf(args);
    TDokLoader loader;
    OpenDocumentFile(loader, args.positional().at(0), args.has(QStringLiteral("--legacy")));
    TDokReport rep(loader.Dok());
    // The report is built before MakePdfFile and PagesCount use it.
    rep.ReMakeReport();
    TPdfExportOptions o;
    o.Text = args.has(QStringLiteral("--text"));
    MakePdfFile(rep, args.positional().at(1), mode, o);
    return {QString::number(rep.PagesCount()) + QLatin1Char('\n'), 0};
}

// Works straight from the document, with no TDokReport as in the PDF command. The loader stays in
// scope until the HTML has been made from its document.
CliResult HtmlCommand(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--mode")}, {QStringLiteral("--legacy")});
    if (args.positional().size() != 2)
        throw CliUsageError{QStringLiteral("Podaj plik dokumentu i plik HTML.")};
    const TPrintMode mode = printModeOf(args);
    TDokLoader loader;
    OpenDocumentFile(loader, args.positional().at(0), args.has(QStringLiteral("--legacy")));
    SaveHtmlFile(args.positional().at(1), MakeDokHtml(*loader.Dok(), mode, TLayoutSettings()), false);
    return {QString(), 0};
}

// Prepares one message and either stores it in a file or sends it. Both ways share the options,
// report and sender and part only at the --eml test, so the server settings matter for sending
// alone.
CliResult MailCommand(const QStringList& argv)
{
    CliArgs args(argv,
                 {QStringLiteral("--to"), QStringLiteral("--to-name"), QStringLiteral("--cc"), QStringLiteral("--eml"),
                  QStringLiteral("--subject"), QStringLiteral("--body"), QStringLiteral("--mode"), QStringLiteral("--server"),
                  QStringLiteral("--tls"), QStringLiteral("--user"), QStringLiteral("--from"), QStringLiteral("--from-name"),
                  QStringLiteral("--ca")},
                 {QStringLiteral("--html"), QStringLiteral("--text"), QStringLiteral("--receipt"), QStringLiteral("--legacy")});
    if (args.positional().size() != 1 || !args.has(QStringLiteral("--to")))
        throw CliUsageError{QStringLiteral("Podaj plik dokumentu i adres --to.")};
    const TPrintMode mode = printModeOf(args);
    TDokLoader loader;
    OpenDocumentFile(loader, args.positional().at(0), args.has(QStringLiteral("--legacy")));
    TDokSprzedazy& dok = *loader.Dok();
    TDokReport rep(&dok);
    rep.ReMakeReport();

    TDokMailOptions o;
    // The recipient's name falls back to the buyer's name from the document; an explicit --to-name
    // takes its place.
    o.To = {args.value(QStringLiteral("--to")), args.value(QStringLiteral("--to-name"), NormalizeSpaces(dok.Nabywca().Name()))};
    if (args.has(QStringLiteral("--cc")))
        o.Cc = TMailAddress{args.value(QStringLiteral("--cc")), QString()};
    o.Subject = args.value(QStringLiteral("--subject"), DefaultMailSubject(dok));
    o.Body = args.value(QStringLiteral("--body"), DefaultMailBody(dok));
    o.DispositionNotification = args.has(QStringLiteral("--receipt"));
    o.Html = args.has(QStringLiteral("--html"));
    o.PdfText = args.has(QStringLiteral("--text"));
    o.PrintMode = mode;
    TDokMailEnv env;
    env.From = {args.value(QStringLiteral("--from"), QStringLiteral("kalvero2@localhost")), args.value(QStringLiteral("--from-name"))};

    // Returns before --server and --tls are read, so a message file can be made with neither.
    if (args.has(QStringLiteral("--eml"))) {
        const QByteArray message = MakeDokMail(rep, o, env).Message;
        QSaveFile f(args.value(QStringLiteral("--eml")));
        // The checks run left to right and stop at the first failure. QSaveFile writes to a
        // temporary file and replaces the target in commit(), so a failed or short write leaves an
        // existing file as it was.
        if (!f.open(QIODevice::WriteOnly) || f.write(message) != message.size() || !f.commit())
            throw KvError(QStringLiteral("Wystąpił błąd podczas zapisywania pliku: ") + f.fileName(), f.errorString());
        return {QString(), 0};
    }
    const QString server = args.value(QStringLiteral("--server"));
    if (server.isEmpty())
        throw CliUsageError{QStringLiteral("Podaj serwer --server HOST:PORT albo plik --eml.")};
    const QString tls = args.value(QStringLiteral("--tls"), QStringLiteral("starttls"));
    if (tls != QLatin1String("starttls") && tls != QLatin1String("implicit"))
        throw CliUsageError{QStringLiteral("Szyfrowanie --tls: starttls albo implicit.")};
    env.Smtp.Host = server.section(QLatin1Char(':'), 0, 0);
    // A port in --server wins; otherwise the kind of TLS decides. "host:2525" gives 2525, while
    // "host" gives 587 with starttls and 465 with implicit.
    env.Smtp.Port = server.contains(QLatin1Char(':')) ? server.section(QLatin1Char(':'), 1).toInt() : (tls == QLatin1String("implicit") ? 465 : 587);
    env.Smtp.ImplicitTls = tls == QLatin1String("implicit");
    env.Smtp.User = args.value(QStringLiteral("--user"));
    // There is no option for the password, which keeps it out of the argument list; an unset
    // variable gives an empty string.
    env.Smtp.Password = qEnvironmentVariable("KALVERO_SMTP_PASSWORD");
    env.Smtp.CaFile = args.value(QStringLiteral("--ca"));
    SendDokMail(rep, o, env);
    return {QStringLiteral("Dokument został wysłany.\n"), 0};
}
