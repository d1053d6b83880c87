// kalvero2-cli export: the document export of the program over a database, for month ends run
// from scripts.
#include <cstdio>

#include <QDir>
#include <QFileInfo>

#include "cli/commands.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "ksef/ksefjpk.h"
#include "output/export/exporters.h"
#include "storage/connsettings.h"
#include "storage/dokservices.h"

namespace {

// Log callback of both exports as well as a direct writer, which keeps messages apart from the
// result text returned in CliResult.
void toStderr(const QString& text)
{
    // The newline is added before encoding, so b.size() counts UTF-8 bytes, not characters: "ą" is
    // one QChar but two bytes.
    const QByteArray b = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    std::fflush(stderr);
}

// Turns a mandatory option into a valid date or throws, so callers can compare the result without
// calling isValid() again.
QDate requiredDate(const CliArgs& args, const QString& option)
{
    if (!args.has(option))
        throw CliUsageError{QStringLiteral("Podaj opcję %1 RRRR-MM-DD.").arg(option)};
    // fromString gives an invalid date both for text it cannot read and for impossible days such
    // as 31 February, so one check covers both.
    const QDate d = QDate::fromString(args.value(option), Qt::ISODate);
    if (!d.isValid())
        throw CliUsageError{QStringLiteral("Nieprawidłowa data w opcji %1: %2 (RRRR-MM-DD).").arg(option, args.value(option))};
    return d;
}

// Returns the code trimmed and in capitals, or an empty string when the option is absent or blank;
// the caller decides what empty means. " pln " becomes "PLN", while "zł" has two characters and is
// refused.
QString currencyOption(const CliArgs& args)
{
    const QString c = args.value(QStringLiteral("--currency")).trimmed().toUpper();
    if (!c.isEmpty() && c.size() != 3)
        throw CliUsageError{QStringLiteral("Nieprawidłowy kod waluty: %1").arg(c)};
    return c;
}

// One dental-laboratory file per document of the period, in the folder OUT; the number of
// files on stdout, each document that could not be written on stderr (status 1).
CliResult dentalExport(const CliArgs& args)
{
    const QDate from = requiredDate(args, QStringLiteral("--from"));
    const QDate to = requiredDate(args, QStringLiteral("--to"));
    // Equal dates pass, so a period can be a single day.
    if (to < from)
        throw CliUsageError{QStringLiteral("Data --to jest wcześniejsza niż --from.")};
    const QString currency = currencyOption(args);
    // Without --region the code is BE; the value is put in capitals so that "by" matches BY.
    const QString region = args.value(QStringLiteral("--region"), QStringLiteral("BE")).trimmed().toUpper();
    bool known = false;
    for (const QString& item : Dental::Regions())
        known = known || Dental::RegionCode(item) == region;
    if (!known)
        throw CliUsageError{QStringLiteral("Nieznany region: %1 (BE, BBG, BW, BY, HB, HH, HS, MVO, NR, NS, RP, SAA, SA, SAN, "
                                           "SH, TH, WL).")
                                .arg(region)};
    // Made absolute before the database is opened, so a relative folder is resolved against the
    // directory current at this point.
    const QString folder = QFileInfo(args.positional().at(2)).absoluteFilePath();
    return WithDatabase(args.positional().at(1), [&](QSqlDatabase& db, TBasicConnSettings& settings) {
        auto services = MakeDokServices(db, settings.DbSettings(true), &settings.RegMain());
        const std::unique_ptr<TDentalExporter> exporter = MakeExporterAs<TDentalExporter>(QStringLiteral("dental"));
        exporter->SetRegion(region);
        exporter->SetCurrency(currency);
        TDocRunUi ui;
        ui.Log = toStderr;
        const TDocRunResult r = exporter->ExportPeriod(db, services, from, to, folder, ui);
        if (!r.Errors.isEmpty())
            toStderr(QStringLiteral("Wystąpiły błędy. Niektóre dokumenty nie mogły zostać wyeksportowane."));
        // The count and the status are independent: 10 files with 2 errors give the text 10 and
        // status 1.
        return CliResult{QStringLiteral("%1\n").arg(r.Files.size()), r.Errors.isEmpty() ? 0 : 1};
    });
}

} // namespace

// Whatever the arguments alone can show is checked before WithDatabase is called. The order in
// which `p` is filled matters, since the two check functions read it as it stands at their call.
CliResult ExportCommand(const QStringList& argv)
{
    CliArgs args(argv,
                 {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--currency"), QStringLiteral("--separator"),
                  QStringLiteral("--region"), QStringLiteral("--variant")},
                 {QStringLiteral("--lines"), QStringLiteral("--unpaid")});
    // The three places are kind, database and output; at(0), at(1) and at(2) below, and in
    // dentalExport, rely on this count.
    if (args.positional().size() != 3)
        throw CliUsageError{QStringLiteral("Podaj rodzaj pliku, bazę danych i plik wynikowy.")};
    const QString kind = args.positional().at(0);
    if (kind == QLatin1String("dental"))
        return dentalExport(args);
    TExportParams p;
    const std::unique_ptr<TPeriodExporter> exporter = MakeExporterAs<TPeriodExporter>(kind);
    if (exporter)
        p.FileType = exporter->FileType();
    else
        throw CliUsageError{QStringLiteral("Nieznany rodzaj pliku: %1 (csv, dental, jpk-fa, jpk-v7m, jpk-v7k).").arg(kind)};
    p.FromDate = requiredDate(args, QStringLiteral("--from"));
    p.ToDate = requiredDate(args, QStringLiteral("--to"));
    if (p.ToDate < p.FromDate)
        throw CliUsageError{QStringLiteral("Data --to jest wcześniejsza niż --from.")};
    // Needs FileType and both dates in `p`, hence its place after them; an empty string means no
    // error.
    if (const QString err = ExportPeriodError(p); !err.isEmpty())
        throw CliUsageError{err};
    // A JPK-FA file gets a currency in every case, PLN if none was named. For the other kinds an
    // omitted option leaves DokCurrency at its initial value, but a blank one sets PLN.
    if (args.has(QStringLiteral("--currency")) || p.FileType == TExportFileType::JpkFa) {
        const QString c = currencyOption(args);
        p.DokCurrency = c.isEmpty() ? QStringLiteral("PLN") : c;
    }
    if (args.has(QStringLiteral("--variant"))) {
        if (p.FileType != TExportFileType::JpkV7M && p.FileType != TExportFileType::JpkV7K)
            throw CliUsageError{QStringLiteral("Opcja --variant dotyczy tylko plików jpk-v7m i jpk-v7k.")};
        const QString v = args.value(QStringLiteral("--variant")).trimmed();
        if (v != QLatin1String("1") && v != QLatin1String("2") && v != QLatin1String("3"))
            throw CliUsageError{QStringLiteral("Nieprawidłowy wariant pliku JPK_V7: %1 (1, 2 albo 3).").arg(v)};
        // The conversion cannot fail here, as only the texts 1, 2 and 3 get this far.
        p.JpkVariant = v.toInt();
    }
    // Called even without --variant, so the initial value of JpkVariant goes through the same
    // check.
    if (const QString err = JpkV7VariantError(p); !err.isEmpty())
        throw CliUsageError{err};
    p.DokContent = args.has(QStringLiteral("--lines"));
    p.OnlyUnpayed = args.has(QStringLiteral("--unpaid"));
    if (args.has(QStringLiteral("--separator")) && !args.value(QStringLiteral("--separator")).isEmpty())
        p.CellSeparator = args.value(QStringLiteral("--separator"));
    const QString outPath = QFileInfo(args.positional().at(2)).absoluteFilePath();
    if (!QFileInfo(outPath).dir().exists())
        throw KvError(QStringLiteral("Nie ma folderu pliku wynikowego: %1").arg(QFileInfo(outPath).absolutePath()));

    return WithDatabase(args.positional().at(1), [&](QSqlDatabase& db, TBasicConnSettings& settings) {
        auto services = MakeDokServices(db, settings.DbSettings(true), &settings.RegMain());
        // A town made only of blanks counts as missing because of trimmed(). CSV skips this check,
        // so it can be exported before that setting is filled in.
        if (p.FileType != TExportFileType::Csv
            && services->DbString(Stng::SprzedMiejscowosc, QString()).trimmed().isEmpty())
            throw KvError(QStringLiteral("Do wygenerowania pliku JPK niezbędne jest uzupełnienie informacji w Ustawieniach. "
                                         "\r\nWejdź na kartę Sprzedawca i Szczegółowe w oknie Ustawień programu."));
        TExportUi ui;
        ui.Log = toStderr;
        ui.Progress = [](int written) {
            toStderr(QStringLiteral("Eksportowanie dokumentów. Zapisano: %1.").arg(written));
            return true;
        };
        // Without a person to ask, a seller without a country is taken as Polish, as the
        // program's "Yes to all" would; each such document is logged.
        ui.AskSellerCountry = [](const QString&) { return TCountryAnswer::YesToAll; };
        const TExportResult r = exporter->Run(db, services, p, outPath, ui, KsefJpkLookup(db));
        return CliResult{QStringLiteral("%1\n").arg(r.Written), 0};
    });
}
