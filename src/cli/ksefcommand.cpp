/*
 * Produces the e-invoice XML of a document, or prints its invoice link, and passes send, status
 * and upo on to KsefSendCommand. The XML comes either from a document file, with no database
 * opened, or from a stored document read by its id through the services of its database. Both ways
 * check the document kind first and write the result through saveFile. The link is available only
 * once an e-invoice file has been stored for the document. Bad arguments are thrown as
 * CliUsageError and other failures as KvError, which main turns into exit status 2 and 1.
 */
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <QVariant>

#include "cli/commands.h"
#include "cli/documentio.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "output/export/exporters.h"
#include "ksef/ksefdocument.h"
#include "output/dokexport.h"
#include "storage/storeddocument.h"
#include "storage/connsettings.h"
#include "storage/dokservices.h"
#include "storage/sqlquery.h"

namespace {

void saveFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed open, a short
    // write or a failed commit leaves an earlier file at that path as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw KvError(QStringLiteral("Nie można zapisać pliku %1.").arg(path));
}

int docId(const QString& text)
{
    bool ok = false;
    // toInt clears ok for text that is not a whole number or does not fit an int. Zero passes
    // here; only negative ids are refused.
    const int id = text.toInt(&ok);
    if (!ok || id < 0)
        throw CliUsageError{QStringLiteral("Nieprawidłowy identyfikator dokumentu: %1").arg(text)};
    return id;
}

// The stored document of that id with the services of its database.
std::unique_ptr<TDokLoader> storedDocument(QSqlDatabase& db, std::shared_ptr<TDokServices> services, int id)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `guid` FROM `dokument` WHERE `dok_id` = :p1"), {id});
    if (!q.next())
        throw KvError(QStringLiteral("W bazie danych nie ma dokumentu o identyfikatorze %1.").arg(id));
    const QString guid = q.value(0).toString();
    // Releases the SELECT before the same connection is used to read the document. The guid has to
    // be copied out first, because the row is gone afterwards.
    q.finish();
    return ReadStoredDocument(db, std::move(services), id, guid);
}

void refuseKind(const TDokSprzedazy& d)
{
    // An empty message means the kind can be written as an e-invoice; otherwise the message itself
    // becomes the error text.
    const QString refusal = TFa3Writer::RefusalMessage(d.DokTyp());
    if (!refusal.isEmpty())
        throw KvError(refusal);
}

CliResult xmlCommand(const CliArgs& args)
{
    const QStringList& p = args.positional();
    // The subcommand counts as a positional: three mean xml, document file, output file, and four
    // mean xml, database, id, output file. --legacy, --corrected-ksef and --email are read only in
    // the three-argument form.
    if (p.size() == 3) {
        // A file from a document file: nothing is stored.
        TDokLoader loader;
        OpenDocumentFile(loader, p.at(1), args.has(QStringLiteral("--legacy")));
        refuseKind(*loader.Dok());
        TFa3Context ctx;
        ctx.SystemInfo = TDokExport::SystemName();
        ctx.CorrectedKsefNumber = args.value(QStringLiteral("--corrected-ksef"));
        ctx.SellerEmail = args.value(QStringLiteral("--email"));
        const std::unique_ptr<TFa3Exporter> exporter = MakeExporterAs<TFa3Exporter>(QStringLiteral("fa3"));
        exporter->SetContext(ctx);
        saveFile(p.at(2), exporter->Write(*loader.Dok()));
        return {};
    }
    if (p.size() != 4)
        throw CliUsageError{QStringLiteral("Podaj bazę danych i identyfikator dokumentu albo plik dokumentu, oraz plik XML.")};
    // Parsed before WithDatabase, so a malformed id is reported without touching the database.
    const int id = docId(p.at(2));
    const QString out = p.at(3);
    return WithDatabase(p.at(1), [&](QSqlDatabase& db, TBasicConnSettings& settings) {
        auto services = MakeDokServices(db, settings.DbSettings(true), &settings.RegMain());
        auto loader = storedDocument(db, services, id);
        refuseKind(*loader->Dok());
        saveFile(out, Fa3ForSending(db, *services, *loader->Dok()));
        return CliResult{};
    });
}

CliResult qrCommand(const CliArgs& args)
{
    const QStringList& p = args.positional();
    if (p.size() != 3)
        throw CliUsageError{QStringLiteral("Podaj bazę danych i identyfikator dokumentu.")};
    const int id = docId(p.at(2));
    return WithDatabase(p.at(1), [&](QSqlDatabase& db, TBasicConnSettings& settings) {
        auto services = MakeDokServices(db, settings.DbSettings(true), &settings.RegMain());
        auto loader = storedDocument(db, services, id);
        refuseKind(*loader->Dok());
        const QString link = StoredInvoiceLink(db, *services, *loader->Dok());
        if (link.isEmpty())
            throw KvError(QStringLiteral("Dokument %1 nie ma jeszcze zapisanego pliku e-faktury (polecenie: ksef xml).")
                              .arg(loader->Dok()->Numer()));
        return CliResult{link + QLatin1Char('\n'), 0};
    });
}

} // namespace

CliResult KsefCommand(const QStringList& argv)
{
    const QString first = argv.value(0);
    // Decided on the raw first argument, before CliArgs is built, because those three subcommands
    // take a different set of options. They are recognised only when they come first, ahead of any
    // option.
    if (first == QLatin1String("send") || first == QLatin1String("status") || first == QLatin1String("upo"))
        return KsefSendCommand(argv);
    CliArgs args(argv, {QStringLiteral("--corrected-ksef"), QStringLiteral("--email")}, {QStringLiteral("--legacy")});
    const QString sub = args.positional().value(0);
    if (sub == QLatin1String("xml"))
        return xmlCommand(args);
    if (sub == QLatin1String("qr"))
        return qrCommand(args);
    throw CliUsageError{QStringLiteral("Nieznane polecenie ksef: %1 (xml, qr).").arg(sub)};
}
