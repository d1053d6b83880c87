// kalvero2-cli report: the sales register of a period as JSON or as the printed report in PDF.
#include <cstdio>

#include <QDir>
#include <QFileInfo>

#include "cli/commands.h"
#include "cli/jsonwriter.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "output/salesregister.h"
#include "output/salesreport.h"
#include "storage/connsettings.h"
#include "masterdata/dictionaries.h"
#include "storage/dokservices.h"

namespace {

// Turns CRLF into LF and adds a newline. The flush makes a read error appear as soon as it
// happens, while the report itself is returned only at the end.
void toStderr(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QByteArray b = (t + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    std::fflush(stderr);
}

// A missing option and a bad value get different messages. A day that does not exist, such as 30
// February, gives an invalid QDate and is refused like any malformed text.
QDate requiredDate(const CliArgs& args, const QString& option)
{
    if (!args.has(option))
        throw CliUsageError{QStringLiteral("Podaj opcję %1 RRRR-MM-DD.").arg(option)};
    const QDate d = QDate::fromString(args.value(option), Qt::ISODate);
    if (!d.isValid())
        throw CliUsageError{QStringLiteral("Nieprawidłowa data w opcji %1: %2 (RRRR-MM-DD).")
                                .arg(option, args.value(option))};
    return d;
}

// Amounts use a dot whatever the locale and are written through field(), so they are JSON strings
// and a reader is not forced into binary floating point.
QString m2(Money v)
{
    return v.toString(2, QLatin1Char('.'));
}

QString rateText(Money rate)
{
    return rate.toString(4, QLatin1Char('.'));
}

// The suffix is appended to each of the four names: an empty one gives gross, "Pln" gives
// grossPln. Both sets can therefore stand in one object, which the caller must have opened.
void amounts(JsonWriter& w, const QString& suffix, Money gross, Money net, Money vat, Money left)
{
    w.field(QStringLiteral("gross") + suffix, m2(gross));
    w.field(QStringLiteral("net") + suffix, m2(net));
    w.field(QStringLiteral("vat") + suffix, m2(vat));
    w.field(QStringLiteral("left") + suffix, m2(left));
}

QString registerJson(TSalesRegister& reg)
{
    JsonWriter w;
    w.beginObject();
    w.field(QStringLiteral("from"), reg.PeriodFrom().toString(Qt::ISODate));
    w.field(QStringLiteral("to"), reg.PeriodTo().toString(Qt::ISODate));
    w.key(QStringLiteral("documents")).beginArray();
    // Documents are written from inside the callback as the register reads them. The currency,
    // rate and total sections are taken from the same register afterwards, so Run() has to stay
    // ahead of them.
    reg.Run([&](const TSalesRow& r) {
        w.beginObject();
        w.key(QStringLiteral("id")).raw(QString::number(r.Id));
        w.field(QStringLiteral("number"), r.Numer);
        w.key(QStringLiteral("type")).raw(QString::number(r.Typ));
        w.field(QStringLiteral("typeName"), r.TypName);
        w.field(QStringLiteral("issued"), r.DataWyst.toString(Qt::ISODate));
        w.field(QStringLiteral("sold"), r.DataSprz.toString(Qt::ISODate));
        w.key(QStringLiteral("buyer")).beginObject();
        w.field(QStringLiteral("name"), r.NazwaNab)
            .field(QStringLiteral("nip"), r.NipNab)
            .field(QStringLiteral("address"), r.AdresNab);
        w.endObject();
        w.field(QStringLiteral("currency"), r.Waluta);
        // A document that could not be read stays in the list with its identifying fields and an
        // error text, but has no rate or amounts. Readers must test for the error field before
        // using the numbers.
        if (r.Error) {
            w.field(QStringLiteral("error"), r.ErrorText);
        } else {
            w.field(QStringLiteral("rate"), rateText(r.Kurs));
            amounts(w, QString(), r.Brutto, r.Netto, r.Podatek, r.PozDoZapl);
            amounts(w, QStringLiteral("Pln"), r.BruttoPLN, r.NettoPLN, r.PodatekPLN, r.PozDoZaplPLN);
            w.field(QStringLiteral("vatRate"), r.StawkaPod);
        }
        w.endObject();
        return true;
    });
    w.endArray();
    w.key(QStringLiteral("currencies")).beginArray();
    for (const TObrot& o : reg.Waluty()) {
        w.beginObject().field(QStringLiteral("currency"), o.Symbol);
        amounts(w, QString(), o.Brutto, o.Netto, o.Podatek, o.PozDoZapl);
        amounts(w, QStringLiteral("Pln"), o.BruttoPLN, o.NettoPLN, o.PodatekPLN, o.PozDoZaplPLN);
        w.endObject();
    }
    w.endArray();
    w.key(QStringLiteral("rates")).beginArray();
    for (const TObrot& o : reg.Stawki()) {
        w.beginObject().field(QStringLiteral("rate"), rateText(o.Stawka));
        // These sums are in PLN although the names carry no suffix, unlike in the currencies
        // section, where plain names hold the currency's own amounts.
        amounts(w, QString(), o.BruttoPLN, o.NettoPLN, o.PodatekPLN, o.PozDoZaplPLN);
        w.endObject();
    }
    w.endArray();
    // Documents can be in different currencies, so the grand totals are given only in PLN.
    const TSalesTotals t = reg.CurrencyTotals();
    w.key(QStringLiteral("totals")).beginObject();
    amounts(w, QStringLiteral("Pln"), t.BruttoPLN, t.NettoPLN, t.PodatekPLN, t.PozDoZaplPLN);
    w.endObject();
    w.key(QStringLiteral("count")).raw(QString::number(reg.Row().Lp));
    w.endObject();
    return w.text() + QLatin1Char('\n');
}

} // namespace

CliResult ReportCommand(const QStringList& argv)
{
    CliArgs args(argv,
                 {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--customer"),
                  QStringLiteral("--pdf")},
                 {QStringLiteral("--unpaid"), QStringLiteral("--by-sale-date"), QStringLiteral("--json")});
    // The report kind comes first and the database second; sales is the only kind accepted.
    if (args.positional().size() != 2 || args.positional().first() != QLatin1String("sales"))
        throw CliUsageError{QStringLiteral("Podaj rodzaj raportu (sales) i bazę danych.")};
    const bool json = args.has(QStringLiteral("--json"));
    const bool pdf = args.has(QStringLiteral("--pdf"));
    // Equal flags mean that both options were given or neither was, and each of those is refused.
    if (json == pdf)
        throw CliUsageError{QStringLiteral("Podaj jedną z opcji: --json albo --pdf PLIK.pdf.")};
    TSalesRegisterParams p;
    p.FromDate = requiredDate(args, QStringLiteral("--from"));
    p.ToDate = requiredDate(args, QStringLiteral("--to"));
    // Equal dates pass and give a period of one day.
    if (p.ToDate < p.FromDate)
        throw CliUsageError{QStringLiteral("Data --to jest wcześniejsza niż --from.")};
    // Both dates bound the period as given, also when --to is today.
    p.Today = p.ToDate.addDays(1);
    p.OnlyUnpaid = args.has(QStringLiteral("--unpaid"));
    p.BySaleDate = args.has(QStringLiteral("--by-sale-date"));
    p.RateColumn = true;
    if (args.has(QStringLiteral("--customer"))) {
        // Zero is accepted, while negative numbers and text that is not a number are refused.
        // Without the option the field keeps its default.
        bool ok = false;
        p.KontrahentID = args.value(QStringLiteral("--customer")).toInt(&ok);
        if (!ok || p.KontrahentID < 0)
            throw CliUsageError{QStringLiteral("Nieprawidłowy identyfikator kontrahenta: %1")
                                    .arg(args.value(QStringLiteral("--customer")))};
    }
    QString outPath;
    if (pdf) {
        // Made absolute so that the check and the later write use the same path. The missing
        // folder is reported here, before the database is opened and the register is read.
        outPath = QFileInfo(args.value(QStringLiteral("--pdf"))).absoluteFilePath();
        if (!QFileInfo(outPath).dir().exists())
            throw KvError(
                QStringLiteral("Nie ma folderu pliku wynikowego: %1").arg(QFileInfo(outPath).absolutePath()));
    }
    return WithDatabase(args.positional().at(1), [&](QSqlDatabase& db, TBasicConnSettings& settings) {
        InstallDictionaryServices(db);
        auto services = MakeDokServices(db, settings.DbSettings(true), &settings.RegMain());
        TSalesRegister reg(db, services, p);
        bool errors = false;
        // Installed before either output is produced, because reading happens there. A bad
        // document is reported and remembered in errors but does not end the report; it only turns
        // the exit status into 1.
        reg.OnReadError = [&errors](const TSalesRow& r) {
            errors = true;
            toStderr(QStringLiteral("Wystąpił błąd podczas odczytywania dokumentu %1. Treść błędu:\r\n%2")
                         .arg(r.Numer, r.ErrorText));
        };
        // Values in a braced list are evaluated from left to right, so errors is tested after
        // registerJson() has read the documents. As arguments of an ordinary function call the
        // order would not be guaranteed, and the flag could be read too early.
        if (json)
            return CliResult{registerJson(reg), errors ? 1 : 0};
        TSalesReport report(reg, TLayoutSettings{});
        // Prepare() comes before the PDF is written and the pages are counted. The output is the
        // page count, and errors is tested last, once the documents have been read.
        report.Prepare();
        report.WritePdf(outPath);
        return CliResult{QStringLiteral("%1\n").arg(report.PagesCount()), errors ? 1 : 0};
    });
}
