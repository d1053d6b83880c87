#include "cli/commands.h"

#include <QMap>

#include "cli/documentio.h"
#include "cli/jsonwriter.h"
#include "document/currencyformat.h"
#include "document/dokkorekta.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/notaksiegowa.h"
#include "document/towar.h"
#include "document/words.h"

namespace {

QString m2(Money v)
{
    return v.toString(2, QLatin1Char('.'));
}

QString m4(Money v)
{
    return v.toString(4, QLatin1Char('.'));
}

// --- summary ---

void rateRow(JsonWriter& w, Money rate, Money net, Money vat, Money gross)
{
    w.beginObject().field(QStringLiteral("rate"), m4(rate)).field(QStringLiteral("net"), m2(net));
    w.field(QStringLiteral("vat"), m2(vat)).field(QStringLiteral("gross"), m2(gross)).endObject();
}

CliResult summary(const QStringList& argv)
{
    CliArgs args(argv, {}, {QStringLiteral("--legacy")});
    if (args.positional().size() != 1)
        throw CliUsageError{QStringLiteral("Podaj jeden plik dokumentu.")};
    TDokLoader loader;
    OpenDocumentFile(loader, args.positional().first(), args.has(QStringLiteral("--legacy")));
    TDokSprzedazy& d = *loader.Dok();
    const bool gross = d.OdCenBrutto();
    JsonWriter w;
    w.beginObject();
    w.key(QStringLiteral("type")).raw(QString::number(d.DokTyp()));
    w.field(QStringLiteral("number"), d.Numer());
    w.field(QStringLiteral("currency"), d.Waluta());
    w.field(QStringLiteral("rate"), m4(d.Kurs()));
    w.key(QStringLiteral("grossMode")).raw(gross ? QStringLiteral("true") : QStringLiteral("false"));
    w.key(QStringLiteral("lines")).beginArray();
    for (int i = 0; i < d.Towary().Count(); ++i) {
        const TTowar* t = d.Towary().Item(i);
        w.beginObject();
        w.field(QStringLiteral("net"), m2(t->WartoscNetto(gross)));
        w.field(QStringLiteral("vat"), m2(t->KwotaVat(gross)));
        w.field(QStringLiteral("gross"), m2(t->WartoscBrutto(gross)));
        w.field(QStringLiteral("unitNet"), m4(t->CenaNetto()));
        w.field(QStringLiteral("unitGross"), m4(t->CenaBrutto()));
        w.endObject();
    }
    w.endArray();
    w.key(QStringLiteral("rates")).beginArray();
    for (d.FirstStawka(); !d.EndOfSummary(); d.NextStawka()) {
        const Money r = d.CurrentStawka();
        rateRow(w, r, d.ObrotNetto(r), d.KwotaVat(r), d.ObrotBrutto(r));
    }
    w.endArray();
    if (auto* k = dynamic_cast<TDokKorekta*>(&d)) {
        for (const auto state : {kpBylo, kpPowinno}) {
            w.key(state == kpBylo ? QStringLiteral("before") : QStringLiteral("after")).beginArray();
            for (k->FirstStawka(); !k->EndOfSummary(); k->NextStawka()) {
                const Money r = k->CurrentStawka();
                rateRow(w, r, k->ObrotNetto2Pods(r, state), k->KwotaVat2Pods(r, state), k->ObrotBrutto2Pods(r, state));
            }
            w.endArray();
        }
    }
    if (auto* n = dynamic_cast<TDokNotaKsiegowa*>(&d)) {
        w.key(QStringLiteral("positions")).beginArray();
        for (int i = 0; i < n->Pozycje().Count(); ++i) {
            const TPozycjaNK* p = n->Pozycje().Item(i);
            w.beginObject().field(QStringLiteral("debit"), m2(p->KwotaObc())).field(QStringLiteral("credit"), m2(p->KwotaUzn())).endObject();
        }
        w.endArray();
        w.field(QStringLiteral("turnover"), m2(n->Pozycje().Obrot()));
    }
    w.field(QStringLiteral("due"), m2(d.DoZaplaty()));
    w.field(QStringLiteral("paid"), m2(d.Zaplacono()));
    w.field(QStringLiteral("left"), m2(d.PozostaloDoZapl()));
    w.endObject();
    return {w.text() + QLatin1Char('\n'), 0};
}

// --- value ---

CliResult value(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--line"), QStringLiteral("--rate"), QStringLiteral("--position")},
                 {QStringLiteral("--second"), QStringLiteral("--legacy")});
    if (args.positional().size() < 2)
        throw CliUsageError{QStringLiteral("Podaj plik dokumentu i co najmniej jedną nazwę wartości.")};
    TDokLoader loader;
    OpenDocumentFile(loader, args.positional().first(), args.has(QStringLiteral("--legacy")));
    TDokSprzedazy& d = *loader.Dok();
    auto place = [&](const QString& option, int count, const std::function<void()>& first,
                     const std::function<void()>& next) {
        first();
        if (!args.has(option))
            return;
        const int n = args.intValue(option, 0);
        if (n < 1 || n > count)
            throw CliUsageError{QStringLiteral("Nieprawidłowy numer w opcji %1: %2 (dokument ma %3).")
                                    .arg(option, args.value(option))
                                    .arg(count)};
        for (int i = 1; i < n; ++i)
            next();
    };
    place(QStringLiteral("--line"), d.Towary().Count(), [&] { d.Towary().First(); }, [&] { d.Towary().Next(); });
    d.FirstStawka();
    place(QStringLiteral("--rate"), static_cast<int>(d.Stawki().size()), [&] { d.FirstStawka(); }, [&] { d.NextStawka(); });
    if (auto* n = dynamic_cast<TDokNotaKsiegowa*>(&d))
        place(QStringLiteral("--position"), n->Pozycje().Count(), [&] { n->Pozycje().First(); }, [&] { n->Pozycje().Next(); });
    else if (args.has(QStringLiteral("--position")))
        throw CliUsageError{QStringLiteral("Opcja --position dotyczy tylko not księgowych.")};
    if (auto* k = dynamic_cast<TDokKorekta*>(&d))
        k->TowaryBylo().First();

    // Quantities and rates still take the decimal separator of the format in force.
    TLocaleGuard guard;
    ChangeLocales(d.Waluta());
    const bool second = args.has(QStringLiteral("--second"));
    JsonWriter w;
    w.beginArray();
    for (const QString& name : args.positional().mid(1))
        w.string(second ? d.GetValue2(name) : d.GetValue(name));
    w.endArray();
    return {w.text() + QLatin1Char('\n'), 0};
}

// --- words ---

CliResult words(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--lang"), QStringLiteral("--currency")}, {});
    if (args.positional().size() != 1)
        throw CliUsageError{QStringLiteral("Podaj jedną kwotę.")};
    bool ok = false;
    const Money amount = Money::fromString(args.positional().first(), &ok);
    if (!ok)
        throw CliUsageError{QStringLiteral("Nieprawidłowa kwota: %1").arg(args.positional().first())};
    const int lang = args.intValue(QStringLiteral("--lang"), 0);
    if (lang < 0 || lang > 6)
        throw CliUsageError{QStringLiteral("Język musi być liczbą od 0 do 6.")};
    const QString currency = args.value(QStringLiteral("--currency"), QStringLiteral("PLN")).trimmed().toUpper();
    QString symbol = currency;
    if (CurrencyFormats())
        if (auto f = CurrencyFormats()->Find(currency))
            symbol = f->Symbol;
    return {AmountInWords(currency, lang, amount, symbol) + QLatin1Char('\n'), 0};
}

// --- convert ---

CliResult convert(const QStringList& argv)
{
    CliArgs args(argv, {}, {QStringLiteral("--dtd"), QStringLiteral("--legacy")});
    if (args.positional().size() != 2)
        throw CliUsageError{QStringLiteral("Podaj plik wejściowy i wyjściowy.")};
    TDokLoader loader;
    OpenDocumentFile(loader, args.positional().at(0), args.has(QStringLiteral("--legacy")));
    WriteDocumentFile(loader, args.positional().at(1), args.has(QStringLiteral("--dtd")));
    return {};
}

} // namespace

CliArgs::CliArgs(const QStringList& args, const QStringList& valued, const QStringList& flags)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a.startsWith(QLatin1String("--"))) {
            QString name = a;
            QString val;
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            if (eq > 0) {
                name = a.left(eq);
                val = a.mid(eq + 1);
            }
            if (valued.contains(name)) {
                if (eq < 0) {
                    if (i + 1 >= args.size())
                        throw CliUsageError{QStringLiteral("Opcja %1 wymaga wartości.").arg(name)};
                    val = args.at(++i);
                }
                m_values.insert(name, val);
            } else if (flags.contains(name) && eq < 0) {
                m_flags.append(name);
            } else {
                throw CliUsageError{QStringLiteral("Nieznana opcja: %1").arg(a)};
            }
        } else {
            m_positional.append(a);
        }
    }
}

QString CliArgs::value(const QString& option, const QString& fallback) const
{
    return m_values.value(option, fallback);
}

int CliArgs::intValue(const QString& option, int fallback) const
{
    if (!m_values.contains(option))
        return fallback;
    bool ok = false;
    const int v = m_values.value(option).toInt(&ok);
    if (!ok)
        throw CliUsageError{QStringLiteral("Opcja %1 wymaga liczby: %2").arg(option, m_values.value(option))};
    return v;
}

const std::map<QString, CliCommand>& CliCommands()
{
    static const std::map<QString, CliCommand> commands = {
        {QStringLiteral("summary"),
         {QStringLiteral("kalvero2-cli summary FILE [--legacy]\n"
                         "  Lines, VAT summary and amounts due of a document, as JSON.\n"),
          summary}},
        {QStringLiteral("value"),
         {QStringLiteral("kalvero2-cli value FILE NAME... [--line N] [--rate N] [--position N] [--second] [--legacy]\n"
                         "  Named values of a document as a JSON array; cursors on line, summary row or\n"
                         "  position N (from 1); --second asks the second lookup.\n"),
          value}},
        {QStringLiteral("words"),
         {QStringLiteral("kalvero2-cli words AMOUNT [--lang 0..6] [--currency CODE]\n"
                         "  The amount in words (default Polish, PLN).\n"),
          words}},
        {QStringLiteral("convert"),
         {QStringLiteral("kalvero2-cli convert IN OUT [--dtd] [--legacy]\n"
                         "  Writes the document of IN in the container of OUT's extension: .xml plain text,\n"
                         "  .kv2 document file, anything else the database value. --legacy reads IN as a\n"
                         "  legacy stored value.\n"),
          convert}},
        {QStringLiteral("render"),
         {QStringLiteral("kalvero2-cli render FILE --png DIR [--dpi N] [--mode original|copy|both] [--legacy]\n"
                         "  Page images of the printout (page-001.png...); prints the page count.\n"),
          RenderCommand}},
        {QStringLiteral("pdf"),
         {QStringLiteral("kalvero2-cli pdf FILE OUT.pdf [--text] [--mode original|copy|both|unmarked|noconvert] [--legacy]\n"
                         "  The document as PDF: 400 dpi page pictures, or with --text searchable text;\n"
                         "  prints the page count.\n"),
          PdfCommand}},
        {QStringLiteral("html"),
         {QStringLiteral("kalvero2-cli html FILE OUT.html [--mode original|copy|both|unmarked|noconvert] [--legacy]\n"
                         "  The document as one HTML page (UTF-8).\n"),
          HtmlCommand}},
        {QStringLiteral("mail"),
         {QStringLiteral("kalvero2-cli mail FILE --to ADDR [--to-name NAME] [--cc ADDR] [--eml OUT.eml]\n"
                         "    [--subject TEXT] [--body TEXT] [--html] [--text] [--receipt] [--mode MODE]\n"
                         "    [--server HOST:PORT] [--tls starttls|implicit] [--user USER] [--from ADDR]\n"
                         "    [--from-name NAME] [--ca CAFILE] [--legacy]\n"
                         "  Sends the document with its PDF (or --html page) attached, always over TLS with the\n"
                         "  server's certificate verified; the password is read from KALVERO_SMTP_PASSWORD.\n"
                         "  With --eml only the message file is written. [Name] in subject and body are the\n"
                         "  document's values.\n"),
          MailCommand}},
        {QStringLiteral("db"),
         {QStringLiteral("kalvero2-cli db init [PATH | --server URL]\n"
                         "kalvero2-cli db check DBSPEC\n"
                         "kalvero2-cli db issue DBSPEC FILE\n"
                         "kalvero2-cli db list DBSPEC [--from DATE] [--to DATE] [--type N] [--customer ID]\n"
                         "  [--state paid|unpaid|overdue] [--text TEXT] [--sort numer|typ|datawyst|termin|\n"
                         "  pozdozapl|kontr_id|id|nazwa] [--desc] [--offset N] [--limit N]\n"
                         "kalvero2-cli db pay DBSPEC DOCID AMOUNT [--date DATE] [--currency CODE] [--form TEXT]\n"
                         "  [--comment TEXT] [--unconfirmed]\n"
                         "kalvero2-cli db settings DBSPEC [NAME | NAME=VALUE]...\n"
                         "  DBSPEC is a SQLite file or mysql://user@host:port/database[?tls=off|required|verify\n"
                         "  [&ca=CAFILE]] (TLS required unless tls=off; verify checks the server certificate\n"
                         "  against CAFILE); the server password is\n"
                         "  read from KALVERO_DB_PASSWORD. issue stores the document as \"Gotowe\" does and\n"
                         "  prints its number; list prints the documents table as JSON (--text finds the text in the\n"
                         "  number, the buyer's name, symbol or NIP, the type name, the id or the amount due); pay\n"
                         "  records a confirmed payment (in the document's currency unless --currency; --form adds\n"
                         "  an unknown payment form) and prints what remains to pay. settings lists the\n"
                         "  database settings as JSON (name, type, value), prints the named ones, or sets\n"
                         "  NAME=VALUE pairs, each parsed by its type; one bad name or value stores nothing.\n"
                         "  A password is read from standard input: NAME=-.\n"),
          DbCommand}},
        {QStringLiteral("customers"),
         {QStringLiteral("kalvero2-cli customers list DBSPEC [--text TEXT] [--sort kontr_id|symbol|nazwa|adres|nip|rabat|data]\n"
                         "  [--offset N] [--limit N]\n"
                         "kalvero2-cli customers add DBSPEC --symbol S --nazwa N --adres A [--kraj CC] [--nip N] [--osoba T]\n"
                         "  [--telefon T] [--fax T] [--email T] [--konto T] [--www T] [--rabat P] [--termin DAYS] [--uwagi T]\n"
                         "kalvero2-cli customers import DBSPEC FILE.csv\n"
                         "  The customers table as JSON, one customer added (printed as JSON), or a sheet imported: \";\"\n"
                         "  separated, UTF-8 or Windows-1250, a header naming the columns (symbol, nazwa, adres, kraj,\n"
                         "  nip, osoba, telefon, fax, email, konto, www, rabat, termin, uwagi; the customers export's\n"
                         "  header too). A bad row is reported by its line number and nothing is stored. The tool acts\n"
                         "  as the user last logged in to the program (user 1 when there is none) with that user's rights.\n"),
          CustomersCommand}},
        {QStringLiteral("export"),
         {QStringLiteral("kalvero2-cli export csv|dental|jpk-fa|jpk-v7m|jpk-v7k DBSPEC OUT --from DATE --to DATE [--currency CODE]\n"
                         "  [--lines] [--unpaid] [--separator TEXT] [--region CODE]\n"
                         "  Writes the issued documents of the period as the program's document export does, with\n"
                         "  the seller's data from the database settings; jpk-fa takes one currency (PLN unless\n"
                         "  --currency); csv takes one currency only with --currency, one row per line with --lines,\n"
                         "  only unpaid documents with --unpaid. Progress and the export log go to stderr, the log also to OUT_log.txt.\n"
                         "  dental writes one KZBV/VDZI dental-laboratory XML file per document into the folder OUT\n"
                         "  (created when missing), with the region --region (BE unless given), the seller's NIP as\n"
                         "  Labor-ID and the order number and NEM figures the document holds; it prints the number\n"
                         "  of files and ends with status 1 when a document could not be written.\n"),
          ExportCommand}},
        {QStringLiteral("ksef"),
         {QStringLiteral("kalvero2-cli ksef xml DBSPEC DOCID OUT.xml\n"
                         "kalvero2-cli ksef xml FILE OUT.xml [--corrected-ksef NUMBER] [--email ADDR] [--legacy]\n"
                         "kalvero2-cli ksef qr DBSPEC DOCID\n"
                         "  xml writes the structured e-invoice FA(3) of a stored document (keeping the file with the\n"
                         "  document for sending; a file already sent is written as it was sent) or of a document\n"
                         "  file (nothing stored; --corrected-ksef gives the corrected invoice's KSeF number). qr\n"
                         "  prints the verification link (KOD I) of the file kept with the document. A document\n"
                         "  kind that does not go to KSeF ends with status 1.\n"
                         "kalvero2-cli ksef send DBSPEC DOCID... [--env test|demo|prod] [--url BASE] [--ca CAFILE]\n"
                         "kalvero2-cli ksef status DBSPEC DOCID\n"
                         "kalvero2-cli ksef upo DBSPEC DOCID OUT.xml\n"
                         "  send sends the documents to KSeF in one session (the environment from the setting\n"
                         "  KsefSrodowisko, the context NIP from KsefNip or else the seller's NIP, the token from\n"
                         "  KALVERO_KSEF_TOKEN or the secret store behind the setting KsefToken) and prints a\n"
                         "  JSON array of {id, state, ksefNumber, error}; documents already accepted are\n"
                         "  skipped; exit status 1 when any was not accepted. status prints the document's\n"
                         "  KSeF state as JSON; upo writes its UPO.\n"),
          KsefCommand}},
        {QStringLiteral("goods"),
         {QStringLiteral("kalvero2-cli goods list DBSPEC [--search TEXT] [--group N] [--filter none|shortage|low]\n"
                         "  [--sort id|symbol|nazwa|ilosc|data] [--offset N] [--limit N]\n"
                         "kalvero2-cli goods add DBSPEC --name NAME [--symbol S] [--unit U] [--pkwiu P] [--gtu 0..13]\n"
                         "  [--service] [--quantity Q] [--min Q] [--price AMOUNT [--gross] [--currency CODE] [--vat 0.23]]\n"
                         "kalvero2-cli goods import DBSPEC FILE.csv\n"
                         "  list prints the goods catalogue as JSON with prices and translated names (--search finds\n"
                         "  the text in the name, symbol or PKWiU regardless of letter case; --group -1 lists goods in\n"
                         "  no group). add stores one goods record with an optional price and prints it. import reads\n"
                         "  a CSV sheet (UTF-8 or Windows-1250, \";\" or \",\" between values, double quotes allowed)\n"
                         "  whose first row names the columns: Nazwa (required), Symbol or Kod, Jednostka, PKWiU, GTU,\n"
                         "  Usługa (tak/1), Ilość, Limit, Cena brutto or Cena [netto], Waluta, Stawka VAT (23 or 0,23),\n"
                         "  Opis; a bad row is reported by its line number and nothing is stored.\n"),
          GoodsCommand}},
        {QStringLiteral("rate"),
         {QStringLiteral("kalvero2-cli rate CODE DATE [--url BASE] [--ca CAFILE]\n"
                         "  The national bank's table A mid rate of the last working day before DATE\n"
                         "  (yyyy-mm-dd) as JSON: rate, table number and table date. BASE is the scheme and\n"
                         "  host of the rates service (https; http only for a loopback host); CAFILE adds a\n"
                         "  trusted certificate authority.\n"),
          RateCommand}},
        {QStringLiteral("vies"),
         {QStringLiteral("kalvero2-cli vies NUMBER [--country CC] [--url BASE] [--ca CAFILE]\n"
                         "  Checks an EU VAT number (country CC, default PL, when the number has no prefix):\n"
                         "  valid, invalid or notCheckable as JSON; an unavailable service is an error.\n"),
          ViesCommand}},
    };
    return commands;
}

QString CliUsage()
{
    QString out = QStringLiteral("kalvero2-cli COMMAND [options]   (--help after a command for its options)\n\n");
    for (const auto& [name, cmd] : CliCommands())
        out += cmd.help;
    out += QStringLiteral("\nFILE is a document as a .kv2 file, plain XML or a database value; the kind is\n"
                          "recognised from the bytes. Errors: exit status 1; wrong usage: 2.\n");
    return out;
}
