/*
 * Carries out the commands that read one document file or one amount, and holds the argument
 * parser and the table of all commands with their help texts. A command function gets its words as
 * a list, has CliArgs sort them into options, flags and positional arguments, and returns the text
 * to print with 0 for success. Wrong use is thrown as CliUsageError from the parser or the
 * command. The table leads to functions defined elsewhere too, and its help texts are also the
 * source of the manual page and the bash completion, so their form matters.
 */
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

// The point is passed explicitly, so the JSON does not depend on the decimal separator of a
// currency's format.
QString m2(Money v)
{
    return v.toString(2, QLatin1Char('.'));
}

// Four decimals for what two would cut short: VAT rates, the exchange rate and unit prices.
QString m4(Money v)
{
    return v.toString(4, QLatin1Char('.'));
}

// --- summary ---

void rateRow(JsonWriter& w, Money rate, Money net, Money vat, Money gross)
{
    // One shape for the VAT rows of the document and for those before and after a correction. Four
    // arguments of the same type follow each other, so the compiler does not notice a swapped
    // pair.
    w.beginObject().field(QStringLiteral("rate"), m4(rate)).field(QStringLiteral("net"), m2(net));
    w.field(QStringLiteral("vat"), m2(vat)).field(QStringLiteral("gross"), m2(gross)).endObject();
}

// Prints the computed figures of a document. The common keys are written for any document;
// "before" and "after" are added only for a correction, "positions" and "turnover" only for an
// accounting note, so a reader of the JSON has to treat these four as optional.
CliResult summary(const QStringList& argv)
{
    // No option here takes a value; --legacy is a flag, and any other option ends in a usage error
    // before the file is touched.
    CliArgs args(argv, {}, {QStringLiteral("--legacy")});
    if (args.positional().size() != 1)
        throw CliUsageError{QStringLiteral("Podaj jeden plik dokumentu.")};
    TDokLoader loader;
    OpenDocumentFile(loader, args.positional().first(), args.has(QStringLiteral("--legacy")));
    // A reference to the document reached through the loader, so the loader has to stay in scope
    // until the last value is read.
    TDokSprzedazy& d = *loader.Dok();
    // Read once and passed to the value methods of each line, so that net, VAT and gross of a line
    // follow the document's own way of calculating. It is also reported as grossMode.
    const bool gross = d.OdCenBrutto();
    JsonWriter w;
    w.beginObject();
    // raw takes text that is already a JSON literal, here a number and below true or false; what
    // goes through field is a string value.
    w.key(QStringLiteral("type")).raw(QString::number(d.DokTyp()));
    w.field(QStringLiteral("number"), d.Numer());
    w.field(QStringLiteral("currency"), d.Waluta());
    w.field(QStringLiteral("rate"), m4(d.Kurs()));
    w.key(QStringLiteral("grossMode")).raw(gross ? QStringLiteral("true") : QStringLiteral("false"));
    // The key is written even for a document without lines, whose array is then empty.
    w.key(QStringLiteral("lines")).beginArray();
    for (int i = 0; i < d.Towary().Count(); ++i) {
        const TTowar* t = d.Towary().Item(i);
        w.beginObject();
        // Line values depend on the gross mode and are amounts with two decimals; the unit prices
        // below take no mode and keep four.
        w.field(QStringLiteral("net"), m2(t->WartoscNetto(gross)));
        w.field(QStringLiteral("vat"), m2(t->KwotaVat(gross)));
        w.field(QStringLiteral("gross"), m2(t->WartoscBrutto(gross)));
        w.field(QStringLiteral("unitNet"), m4(t->CenaNetto()));
        w.field(QStringLiteral("unitGross"), m4(t->CenaBrutto()));
        w.endObject();
    }
    w.endArray();
    w.key(QStringLiteral("rates")).beginArray();
    // The position in the VAT summary is kept inside the document, not in a local variable. Two
    // such loops must not be nested, and nothing in the body may move the position.
    for (d.FirstStawka(); !d.EndOfSummary(); d.NextStawka()) {
        // The rate serves as the key for the three sums, so it is read once per step and handed to
        // each of them.
        const Money r = d.CurrentStawka();
        rateRow(w, r, d.ObrotNetto(r), d.KwotaVat(r), d.ObrotBrutto(r));
    }
    w.endArray();
    // For a correction the VAT summary is walked twice more, once for the state before and once
    // for the state after. Both passes use the same position inside the document, so each has to
    // start again with FirstStawka.
    if (auto* k = dynamic_cast<TDokKorekta*>(&d)) {
        for (const auto state : {kpBylo, kpPowinno}) {
            w.key(state == kpBylo ? QStringLiteral("before") : QStringLiteral("after")).beginArray();
            for (k->FirstStawka(); !k->EndOfSummary(); k->NextStawka()) {
                const Money r = k->CurrentStawka();
                // The rate comes from the common summary and the state picks the side, so "before"
                // and "after" are built over the same walk of rates and can be compared row by
                // row.
                rateRow(w, r, k->ObrotNetto2Pods(r, state), k->KwotaVat2Pods(r, state), k->ObrotBrutto2Pods(r, state));
            }
            w.endArray();
        }
    }
    // An accounting note has debit and credit positions of its own, which the lines above do not
    // cover; turnover is their total as the position list computes it.
    if (auto* n = dynamic_cast<TDokNotaKsiegowa*>(&d)) {
        w.key(QStringLiteral("positions")).beginArray();
        for (int i = 0; i < n->Pozycje().Count(); ++i) {
            const TPozycjaNK* p = n->Pozycje().Item(i);
            w.beginObject().field(QStringLiteral("debit"), m2(p->KwotaObc())).field(QStringLiteral("credit"), m2(p->KwotaUzn())).endObject();
        }
        w.endArray();
        w.field(QStringLiteral("turnover"), m2(n->Pozycje().Obrot()));
    }
    // These three are taken from the document's own methods and not added up from the rows above,
    // so rounding is left to the document.
    w.field(QStringLiteral("due"), m2(d.DoZaplaty()));
    w.field(QStringLiteral("paid"), m2(d.Zaplacono()));
    w.field(QStringLiteral("left"), m2(d.PozostaloDoZapl()));
    w.endObject();
    // The line feed is added here because the writer's text is used as it stands.
    return {w.text() + QLatin1Char('\n'), 0};
}

// --- value ---

CliResult value(const QStringList& argv)
{
    // The three numbered options choose the row that a named value is read from; they can be
    // combined, since each moves a different list.
    CliArgs args(argv, {QStringLiteral("--line"), QStringLiteral("--rate"), QStringLiteral("--position")},
                 {QStringLiteral("--second"), QStringLiteral("--legacy")});
    // The first argument is the file and the rest are names, so fewer than two leaves nothing to
    // print.
    if (args.positional().size() < 2)
        throw CliUsageError{QStringLiteral("Podaj plik dokumentu i co najmniej jedną nazwę wartości.")};
    TDokLoader loader;
    OpenDocumentFile(loader, args.positional().first(), args.has(QStringLiteral("--legacy")));
    TDokSprzedazy& d = *loader.Dok();
    // Puts one of the document's lists on the row an option asks for. GetValue takes only a name,
    // so the row has to be chosen beforehand through the list's own position. The steps come in as
    // functions because lines, VAT rows and note positions are moved by different calls.
    auto place = [&](const QString& option, int count, const std::function<void()>& first,
                     const std::function<void()>& next) {
        // Runs even without the option, so the list stands on its first row by default.
        first();
        if (!args.has(option))
            return;
        const int n = args.intValue(option, 0);
        // Rows count from 1. With three lines, 1 to 3 are accepted and 0 or 4 is an error that
        // names the count; an empty list rejects any number.
        if (n < 1 || n > count)
            throw CliUsageError{QStringLiteral("Nieprawidłowy numer w opcji %1: %2 (dokument ma %3).")
                                    .arg(option, args.value(option))
                                    .arg(count)};
        for (int i = 1; i < n; ++i)
            next();
    };
    // The count is passed as a value and checked before any step, so next is not called past the
    // last row.
    place(QStringLiteral("--line"), d.Towary().Count(), [&] { d.Towary().First(); }, [&] { d.Towary().Next(); });
    // The number of rates in the next call is worked out before place runs its own FirstStawka, so
    // the summary is started here first.
    d.FirstStawka();
    place(QStringLiteral("--rate"), static_cast<int>(d.Stawki().size()), [&] { d.FirstStawka(); }, [&] { d.NextStawka(); });
    // Only an accounting note has positions. For other documents the option is refused rather than
    // ignored, so that nobody takes the output for a position's values.
    if (auto* n = dynamic_cast<TDokNotaKsiegowa*>(&d))
        place(QStringLiteral("--position"), n->Pozycje().Count(), [&] { n->Pozycje().First(); }, [&] { n->Pozycje().Next(); });
    else if (args.has(QStringLiteral("--position")))
        throw CliUsageError{QStringLiteral("Opcja --position dotyczy tylko not księgowych.")};
    // A correction keeps the lines before the change in a second list with its own position. It is
    // put on the first line here, and --line does not move it.
    if (auto* k = dynamic_cast<TDokKorekta*>(&d))
        k->TowaryBylo().First();

    // Quantities and rates still take the decimal separator of the format in force.
    TLocaleGuard guard;
    // Follows the document's currency. The guard is declared before this change and lives until
    // the function returns, so it spans all the reads below.
    ChangeLocales(d.Waluta());
    // One switch for the whole call: the names are read either all from the first reading or all
    // from the second.
    const bool second = args.has(QStringLiteral("--second"));
    JsonWriter w;
    w.beginArray();
    // mid(1) skips the file name. The array keeps the order of the names and repeats a name given
    // twice, so entry 0 belongs to the first name and a script can match them by position.
    for (const QString& name : args.positional().mid(1))
        w.string(second ? d.GetValue2(name) : d.GetValue(name));
    w.endArray();
    return {w.text() + QLatin1Char('\n'), 0};
}

// --- words ---

CliResult words(const QStringList& argv)
{
    // Both options take a value and there are no flags. A negative amount such as -5 reaches the
    // command as a positional argument, since only words with two dashes count as options.
    CliArgs args(argv, {QStringLiteral("--lang"), QStringLiteral("--currency")}, {});
    if (args.positional().size() != 1)
        throw CliUsageError{QStringLiteral("Podaj jedną kwotę.")};
    bool ok = false;
    // The ok flag is the only sign of unreadable text; the amount must not be used before it has
    // been checked.
    const Money amount = Money::fromString(args.positional().first(), &ok);
    if (!ok)
        throw CliUsageError{QStringLiteral("Nieprawidłowa kwota: %1").arg(args.positional().first())};
    const int lang = args.intValue(QStringLiteral("--lang"), 0);
    // The help text lists these seven languages. The number goes on to AmountInWords unchanged, so
    // the limit here, the help text and that function have to agree.
    if (lang < 0 || lang > 6)
        throw CliUsageError{QStringLiteral("Język musi być liczbą od 0 do 6.")};
    // Trimmed and put in upper case before the lookup, so "eur" finds the same format as "EUR";
    // without the option the currency is PLN.
    const QString currency = args.value(QStringLiteral("--currency"), QStringLiteral("PLN")).trimmed().toUpper();
    // The code itself stands in for the symbol when there is no format table or the table has no
    // entry for the currency, so an unlisted currency is no error here.
    QString symbol = currency;
    if (CurrencyFormats())
        if (auto f = CurrencyFormats()->Find(currency))
            symbol = f->Symbol;
    return {AmountInWords(currency, lang, amount, symbol) + QLatin1Char('\n'), 0};
}

// --- convert ---

CliResult convert(const QStringList& argv)
{
    // Both options are plain flags: --dtd affects only the writing and --legacy only the reading.
    CliArgs args(argv, {}, {QStringLiteral("--dtd"), QStringLiteral("--legacy")});
    // Exactly two files, input first. A third name is refused rather than ignored, since the
    // second one is going to be written.
    if (args.positional().size() != 2)
        throw CliUsageError{QStringLiteral("Podaj plik wejściowy i wyjściowy.")};
    TDokLoader loader;
    // The document is read in full before the output is written, and the same loader carries it
    // from one call to the other.
    OpenDocumentFile(loader, args.positional().at(0), args.has(QStringLiteral("--legacy")));
    WriteDocumentFile(loader, args.positional().at(1), args.has(QStringLiteral("--dtd")));
    // Nothing is printed, because the result is the written file.
    return {};
}

} // namespace

// Sorts the words in one pass. An option from `valued` takes its value after "=" or from the next
// word, so "--lang=2" and "--lang 2" mean the same; one from `flags` stands alone; other words
// with two leading dashes throw. Options and positional arguments may be mixed in any order, and
// the positional ones keep theirs.
CliArgs::CliArgs(const QStringList& args, const QStringList& valued, const QStringList& flags)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Two dashes make an option. A single dash does not, so "-5" is a positional argument,
        // while a bare "--" is looked up as an option and refused.
        if (a.startsWith(QLatin1String("--"))) {
            QString name = a;
            QString val;
            // Only the first sign splits the word: "--subject=a=b" gives the name --subject and
            // the value a=b. An argument like NAME=VALUE has no leading dashes and never gets
            // here, so it stays in one piece.
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            if (eq > 0) {
                name = a.left(eq);
                val = a.mid(eq + 1);
            }
            if (valued.contains(name)) {
                // eq below 0 means that no value is attached. "--currency=" does have one, the
                // empty text, and takes no further word.
                if (eq < 0) {
                    // The option is the last word, so there is nothing left to take as its value.
                    if (i + 1 >= args.size())
                        throw CliUsageError{QStringLiteral("Opcja %1 wymaga wartości.").arg(name)};
                    // Moves the loop past the value, so it is not sorted a second time. The word
                    // is taken as it is, even with leading dashes: in "--line --legacy" the text
                    // --legacy becomes the value of --line and is not set as a flag. This is also
                    // how "--group -1" gets its negative number.
                    val = args.at(++i);
                }
                // When an option is given twice, value() returns the later one.
                m_values.insert(name, val);
            } else if (flags.contains(name) && eq < 0) {
                // Reached only without "=", so a flag cannot carry a value: "--legacy=1" falls
                // through to the error below.
                m_flags.append(name);
            } else {
                // Shows the whole word as typed, with its value, and stops at the first unknown
                // option.
                throw CliUsageError{QStringLiteral("Nieznana opcja: %1").arg(a)};
            }
        } else {
            m_positional.append(a);
        }
    }
}

// The fallback stands for an option that was not given; an option given with empty text returns
// that empty text.
QString CliArgs::value(const QString& option, const QString& fallback) const
{
    return m_values.value(option, fallback);
}

// An absent option returns the fallback without any parsing, so the fallback may lie outside the
// range a caller accepts. The limits of a given number are for the caller to check, as value and
// words do.
int CliArgs::intValue(const QString& option, int fallback) const
{
    if (!m_values.contains(option))
        return fallback;
    bool ok = false;
    // The whole text has to be a decimal integer: "12" gives 12, while "12a", "1.5" and empty text
    // leave ok false and end in a usage error, not in a silent 0.
    const int v = m_values.value(option).toInt(&ok);
    if (!ok)
        throw CliUsageError{QStringLiteral("Opcja %1 wymaga liczby: %2").arg(option, m_values.value(option))};
    return v;
}

// The one list of commands: each name with its help text and the function that runs it. The help
// text is more than prose, since CliBashCompletion parses its synopsis lines. A synopsis has to
// start with the tool's name and the same command name as the key, or the command's options are
// missing from the completion; upper-case placeholders such as FILE or OUT.pdf and word lists with
// bars decide what is offered for an argument.
const std::map<QString, CliCommand>& CliCommands()
{
    // Built on the first call and kept until the program ends. The map sorts by name, so help,
    // manual page and completion begin with convert, customers and db, whatever the order here.
    // The entries from render to whitelist that print, send or fetch have functions in cliapp.cpp
    // that start the helper. A new one of that sort also belongs in the names of runsInHelper
    // there; otherwise the change of process comes only when its function is called and not at the
    // start of main.
    static const std::map<QString, CliCommand> commands = {
        {QStringLiteral("summary"),
         {QStringLiteral("kalvero2-cli summary FILE [--legacy]\n"
                         "  Wiersze, zestawienie VAT i kwoty do zapłaty dokumentu jako JSON.\n"
                         "  --legacy  FILE jest wartością zapisaną w bazie przez poprzednią generację programu.\n"),
          summary}},
        {QStringLiteral("value"),
         {QStringLiteral("kalvero2-cli value FILE NAME... [--line N] [--rate N] [--position N] [--second] [--legacy]\n"
                         "  Nazwane wartości dokumentu (NAME) jako tablica JSON.\n"
                         "  --line N  wartości wiersza N dokumentu (od 1).\n"
                         "  --rate N  wartości wiersza N zestawienia VAT (od 1).\n"
                         "  --position N  wartości pozycji N noty księgowej (od 1).\n"
                         "  --second  wartości z drugiego odczytu (drugi język dokumentu dwujęzycznego).\n"
                         "  --legacy  FILE jest wartością zapisaną w bazie przez poprzednią generację programu.\n"),
          value}},
        {QStringLiteral("words"),
         {QStringLiteral("kalvero2-cli words AMOUNT [--lang 0..6] [--currency CODE]\n"
                         "  Kwota słownie.\n"
                         "  --lang 0..6  język: 0 polski (domyślnie), 1 niemiecki z polskim, 2 niemiecki, 3 angielski\n"
                         "      z polskim, 4 angielski, 5 francuski z polskim, 6 francuski.\n"
                         "  --currency CODE  kod waluty (domyślnie PLN).\n"),
          words}},
        {QStringLiteral("convert"),
         {QStringLiteral("kalvero2-cli convert IN OUT [--dtd] [--legacy]\n"
                         "  Zapisuje dokument z IN w postaci wskazanej rozszerzeniem OUT: .xml czysty tekst XML, .kv2\n"
                         "  plik dokumentu, każde inne wartość pola bazy danych.\n"
                         "  --dtd  z prologiem DTD.\n"
                         "  --legacy  IN jest wartością zapisaną w bazie przez poprzednią generację programu.\n"),
          convert}},
        {QStringLiteral("render"),
         {QStringLiteral("kalvero2-cli render FILE --png DIR [--dpi N] [--mode original|copy|both] [--legacy]\n"
                         "  Obrazy stron wydruku (page-001.png...); wypisuje liczbę stron.\n"
                         "  --png DIR  folder na obrazy stron.\n"
                         "  --dpi N  rozdzielczość obrazów (domyślnie 150).\n"
                         "  --mode original|copy|both  oryginał, kopia albo oryginał i kopia (domyślnie).\n"
                         "  --legacy  FILE jest wartością zapisaną w bazie przez poprzednią generację programu.\n"),
          RenderCommand}},
        {QStringLiteral("pdf"),
         {QStringLiteral("kalvero2-cli pdf FILE OUT.pdf [--text] [--mode original|copy|both|unmarked|noconvert] [--legacy]\n"
                         "  Dokument jako PDF: obrazy stron w 400 dpi; wypisuje liczbę stron.\n"
                         "  --text  strony z tekstem, który można przeszukiwać, zamiast obrazów.\n"
                         "  --mode original|copy|both|unmarked|noconvert  oryginał (domyślnie), kopia, oryginał i kopia,\n"
                         "      bez oznaczenia albo bez oznaczenia i bez przeliczenia waluty.\n"
                         "  --legacy  FILE jest wartością zapisaną w bazie przez poprzednią generację programu.\n"),
          PdfCommand}},
        {QStringLiteral("html"),
         {QStringLiteral("kalvero2-cli html FILE OUT.html [--mode original|copy|both|unmarked|noconvert] [--legacy]\n"
                         "  Dokument jako jedna strona HTML (UTF-8).\n"
                         "  --mode original|copy|both|unmarked|noconvert  jak w poleceniu pdf.\n"
                         "  --legacy  FILE jest wartością zapisaną w bazie przez poprzednią generację programu.\n"),
          HtmlCommand}},
        {QStringLiteral("mail"),
         {QStringLiteral("kalvero2-cli mail FILE --to ADDR [--to-name NAME] [--cc ADDR] [--eml OUT.eml]\n"
                         "    [--subject TEXT] [--body TEXT] [--html] [--text] [--receipt] [--mode MODE]\n"
                         "    [--server HOST:PORT] [--tls starttls|implicit] [--user USER] [--from ADDR]\n"
                         "    [--from-name NAME] [--ca CAFILE] [--legacy]\n"
                         "  Wysyła dokument z załączonym plikiem PDF, zawsze przez TLS ze sprawdzeniem certyfikatu\n"
                         "  serwera; hasło serwera jest czytane ze zmiennej KALVERO_SMTP_PASSWORD. [Nazwa] w temacie\n"
                         "  i treści to wartości dokumentu.\n"
                         "  --to ADDR  adres odbiorcy; --to-name NAME jego nazwa (domyślnie nabywca dokumentu).\n"
                         "  --cc ADDR  adres kopii.\n"
                         "  --eml OUT.eml  tylko zapisuje wiadomość do pliku, nic nie wysyła.\n"
                         "  --subject TEXT  temat; --body TEXT treść (domyślnie z ustawień).\n"
                         "  --html  załącza stronę HTML zamiast PDF; --text PDF z tekstem zamiast obrazów.\n"
                         "  --receipt  prosi o potwierdzenie odczytu.\n"
                         "  --mode MODE  tryb wydruku jak w poleceniu pdf.\n"
                         "  --server HOST:PORT  serwer SMTP; --tls starttls|implicit sposób szyfrowania (domyślnie\n"
                         "      starttls); --user USER użytkownik serwera.\n"
                         "  --from ADDR  adres nadawcy; --from-name NAME jego nazwa.\n"
                         "  --ca CAFILE  dodatkowy zaufany urząd certyfikacji (PEM).\n"
                         "  --legacy  FILE jest wartością zapisaną w bazie przez poprzednią generację programu.\n"),
          MailCommand}},
        {QStringLiteral("db"),
         {QStringLiteral("kalvero2-cli db init [PATH | --server URL]\n"
                         "  Zakłada albo otwiera i uaktualnia bazę danych: plik SQLite (bez PATH ~/kalvero2.sqlite)\n"
                         "  albo bazę na serwerze (URL jak DBSPEC).\n"
                         "kalvero2-cli db check DBSPEC\n"
                         "  Sprawdza spójność bazy danych i wypisuje liczbę dokumentów oraz wersję struktury.\n"
                         "kalvero2-cli db issue DBSPEC FILE [--legacy]\n"
                         "  Zapisuje dokument tak jak \"Gotowe\" i wypisuje jego numer.\n"
                         "kalvero2-cli db list DBSPEC [--from DATE] [--to DATE] [--type N] [--customer ID]\n"
                         "    [--state paid|unpaid|overdue] [--text TEXT] [--sort numer|typ|datawyst|termin|\n"
                         "    pozdozapl|kontr_id|id|nazwa] [--desc] [--offset N] [--limit N]\n"
                         "  Tabela dokumentów jako JSON. --from i --to ograniczają datę wystawienia (RRRR-MM-DD),\n"
                         "  --type typ dokumentu, --customer kontrahenta, --state stan płatności; --text szuka tekstu\n"
                         "  w numerze, nazwie, symbolu lub NIP nabywcy, nazwie typu, ID albo kwocie do zapłaty;\n"
                         "  --sort, --desc, --offset i --limit wybierają porządek i fragment listy.\n"
                         "kalvero2-cli db pay DBSPEC DOCID AMOUNT [--date DATE] [--currency CODE] [--form TEXT]\n"
                         "    [--comment TEXT] [--unconfirmed]\n"
                         "  Zapisuje potwierdzoną wpłatę (w walucie dokumentu, chyba że podano --currency; --form\n"
                         "  dopisuje nieznaną formę płatności) i wypisuje, ile pozostało do zapłaty.\n"
                         "kalvero2-cli db settings DBSPEC [NAME | NAME=VALUE]...\n"
                         "  Ustawienia bazy jako JSON (nazwa, typ, wartość), wskazane ustawienia albo zapis par\n"
                         "  NAME=VALUE, każda wartość według typu ustawienia; jedna zła nazwa lub wartość nie zapisuje\n"
                         "  niczego. Hasło jest czytane ze standardowego wejścia: NAME=-.\n"
                         "kalvero2-cli db backup DBSPEC [--folder DIR]\n"
                         "  Tworzy kopię zapasową i wypisuje nazwę pliku: kopię pliku SQLite w folderze kopie_zap obok\n"
                         "  niego albo zrzut bazy z serwera spakowany do ZIP w folderze kopie_zap_sql użytkownika (lub DIR).\n"
                         "kalvero2-cli db restore DBSPEC FILE\n"
                         "  Przywraca bazę z kopii zapasowej (kopii SQLite albo zrzutu .zip/.sql); bieżąca baza jest\n"
                         "  zastępowana dopiero kompletną i sprawdzoną kopią.\n"
                         "kalvero2-cli db transfer SRCSPEC DSTSPEC\n"
                         "  Kopiuje całą zawartość bazy SRCSPEC do DSTSPEC (zakładanej albo uaktualnianej najpierw),\n"
                         "  w całości albo wcale.\n"
                         "kalvero2-cli db compact DBSPEC\n"
                         "  Kompaktuje plik SQLite (zwalnia nieużywane strony).\n"
                         "  DBSPEC  plik SQLite albo mysql://użytkownik@host:port/baza[?tls=off|required|verify[&ca=CAFILE]]\n"
                         "      (TLS wymagany, chyba że tls=off; verify sprawdza certyfikat serwera względem CAFILE);\n"
                         "      hasło serwera jest czytane ze zmiennej KALVERO_DB_PASSWORD.\n"),
          DbCommand}},
        {QStringLiteral("customers"),
         {QStringLiteral("kalvero2-cli customers list DBSPEC [--text TEXT] [--sort kontr_id|symbol|nazwa|adres|nip|rabat|data]\n"
                         "    [--offset N] [--limit N]\n"
                         "  Tabela kontrahentów jako JSON.\n"
                         "kalvero2-cli customers add DBSPEC --symbol S --nazwa N --adres A [--kraj CC] [--nip N] [--osoba T]\n"
                         "    [--telefon T] [--fax T] [--email T] [--konto T] [--www T] [--rabat P] [--termin DAYS] [--uwagi T]\n"
                         "  Dopisuje kontrahenta i wypisuje go jako JSON.\n"
                         "kalvero2-cli customers import DBSPEC FILE.csv\n"
                         "  Wczytuje arkusz: wartości rozdzielone \";\", UTF-8 albo Windows-1250, nagłówek nazywa kolumny\n"
                         "  (symbol, nazwa, adres, kraj, nip, osoba, telefon, fax, email, konto, www, rabat, termin, uwagi;\n"
                         "  także nagłówek eksportu kontrahentów). Zły wiersz jest podawany z numerem i nic nie jest\n"
                         "  zapisywane. Narzędzie działa jako użytkownik ostatnio zalogowany w programie (użytkownik 1,\n"
                         "  gdy nie ma żadnego), z jego uprawnieniami.\n"),
          CustomersCommand}},
        {QStringLiteral("export"),
         {QStringLiteral("kalvero2-cli export csv|dental|jpk-fa|jpk-v7m|jpk-v7k DBSPEC OUT --from DATE --to DATE\n"
                         "    [--currency CODE] [--lines] [--unpaid] [--separator TEXT] [--region CODE] [--variant 1|2|3]\n"
                         "  Zapisuje dokumenty wystawione w okresie tak jak eksport dokumentów programu, z danymi\n"
                         "  sprzedawcy z ustawień bazy. Postęp i dziennik eksportu idą na stderr, dziennik także do\n"
                         "  OUT_log.txt.\n"
                         "  --currency CODE  jpk-fa obejmuje jedną walutę (domyślnie PLN), csv tylko z tą opcją.\n"
                         "  --lines  csv: jeden wiersz na każdą pozycję dokumentu.\n"
                         "  --unpaid  csv: tylko dokumenty niezapłacone.\n"
                         "  --separator TEXT  csv: separator wartości.\n"
                         "  --variant 1|2|3  jpk-v7m, jpk-v7k: wariant formularza; bez tej opcji wariant okresu (1 do grudnia\n"
                         "      2021, 2 od stycznia 2022 do stycznia 2026, 3 od lutego 2026, z oznaczeniami KSeF).\n"
                         "  --region CODE  dental: region (domyślnie BE). dental zapisuje jeden plik XML KZBV/VDZI na\n"
                         "      dokument do folderu OUT (zakładanego w razie potrzeby), z NIP sprzedawcy jako Labor-ID,\n"
                         "      wypisuje liczbę plików i kończy się kodem 1, gdy dokumentu nie dało się zapisać.\n"),
          ExportCommand}},
        {QStringLiteral("import-legacy"),
         {QStringLiteral("kalvero2-cli import-legacy FOLDER DBSPEC\n"
                         "  Transfers the previous generation's dBASE folder (kontrahent.dbf, towar.dbf, dokument.dbf\n"
                         "  and the other tables) into the database, as the program's \"Transfer danych\" does, in one\n"
                         "  transaction; the folder is only read. Prints the log (failed rows with their reasons) and\n"
                         "  the rows per table; exit status 1 when the transfer failed as a whole (nothing stored).\n"),
          ImportLegacyCommand}},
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
                         "    [--sort id|symbol|nazwa|ilosc|data] [--offset N] [--limit N]\n"
                         "  Katalog towarów jako JSON z cenami i tłumaczeniami nazw (--search szuka tekstu w nazwie,\n"
                         "  symbolu lub PKWiU bez względu na wielkość liter; --group -1 to towary bez grupy).\n"
                         "kalvero2-cli goods add DBSPEC --name NAME [--symbol S] [--unit U] [--pkwiu P] [--gtu 0..13]\n"
                         "    [--service] [--quantity Q] [--min Q] [--price AMOUNT [--gross] [--currency CODE] [--vat 0.23]]\n"
                         "  Dopisuje towar, opcjonalnie z ceną, i wypisuje go.\n"
                         "kalvero2-cli goods import DBSPEC FILE.csv\n"
                         "  Wczytuje arkusz CSV (UTF-8 albo Windows-1250, \";\" albo \",\" między wartościami, cudzysłowy\n"
                         "  dozwolone), którego pierwszy wiersz nazywa kolumny: Nazwa (wymagana), Symbol lub Kod,\n"
                         "  Jednostka, PKWiU, GTU, Usługa (tak/1), Ilość, Limit, Cena brutto lub Cena [netto], Waluta,\n"
                         "  Stawka VAT (23 albo 0,23), Opis; zły wiersz jest podawany z numerem i nic nie jest zapisywane.\n"),
          GoodsCommand}},
        {QStringLiteral("stock"),
         {QStringLiteral("kalvero2-cli stock warehouse DBSPEC --symbol S --name N [--currency CODE] [--description T]\n"
                         "  [--address T]\n"
                         "kalvero2-cli stock doc DBSPEC PZ|WZ|PW|RW|BO|BZ --warehouse S --line GOODS_ID:QTY[:PRICE]...\n"
                         "  [--date D] [--customer ID] [--comment T] [--related T]\n"
                         "kalvero2-cli stock list DBSPEC [--warehouse S] [--goods ID]\n"
                         "kalvero2-cli stock history DBSPEC --goods ID [--warehouse S]\n"
                         "  warehouse adds a warehouse. doc stores one warehouse document (--line repeats; PZ and WZ\n"
                         "  need --customer; an opening balance only on a warehouse without documents, every other\n"
                         "  kind only after one) and prints its id, number and per line the lots it created or drew\n"
                         "  on; issues take the oldest lots first. list prints per goods and warehouse the stock and\n"
                         "  its lots (id, quantity, date). history prints the documents with lines of the goods.\n"),
          StockCommand}},
        {QStringLiteral("report"),
         {QStringLiteral("kalvero2-cli report sales DBSPEC --from DATE --to DATE [--unpaid] [--by-sale-date]\n"
                         "  [--customer ID] (--json | --pdf OUT.pdf)\n"
                         "  The sales register of the period (issue dates, or sale dates with --by-sale-date; only\n"
                         "  documents with an amount left to pay with --unpaid; one customer with --customer): as\n"
                         "  JSON the documents, the sums per currency with their PLN equivalents, the sums per VAT\n"
                         "  rate in PLN and the PLN totals; or the printed report as a PDF (the page count is\n"
                         "  printed). A document that cannot be read is reported on stderr (status 1).\n"),
          ReportCommand}},
        {QStringLiteral("rate"),
         {QStringLiteral("kalvero2-cli rate CODE DATE [--url BASE] [--ca CAFILE]\n"
                         "  Kurs średni NBP z tabeli A z ostatniego dnia roboczego przed DATE (RRRR-MM-DD) jako JSON:\n"
                         "  kurs, numer i data tabeli.\n"
                         "  --url BASE  schemat i host usługi kursów (https; http tylko dla adresu lokalnego).\n"
                         "  --ca CAFILE  dodatkowy zaufany urząd certyfikacji (PEM).\n"),
          RateCommand}},
        {QStringLiteral("vies"),
         {QStringLiteral("kalvero2-cli vies NUMBER [--country CC] [--url BASE] [--ca CAFILE]\n"
                         "  Sprawdza numer VAT UE (jego przedrostek jest krajem): valid albo invalid jako JSON. Numer,\n"
                         "  którego nie można sprawdzić (pusty, błędny, spoza UE, przedrostek inny niż CC), i\n"
                         "  niedostępna usługa to błąd (status 1) z przyczyną.\n"
                         "  --country CC  kraj numeru bez przedrostka (domyślnie PL).\n"
                         "  --url BASE  schemat i host usługi (https; http tylko dla adresu lokalnego).\n"
                         "  --ca CAFILE  dodatkowy zaufany urząd certyfikacji (PEM).\n"),
          ViesCommand}},
        {QStringLiteral("whitelist"),
         {QStringLiteral("kalvero2-cli whitelist NIP [--account NRB] [--date DATE] [--url BASE] [--ca CAFILE]\n"
                         "  Sprawdza w wykazie podatników VAT Ministerstwa Finansów (\"biała lista\") status NIP na dzień\n"
                         "  DATE (RRRR-MM-DD, domyślnie dziś) i wypisuje JSON: nip, date, status (active, exempt albo\n"
                         "  not registered), name, requestId i requestDateTime (identyfikator zapytania jest dowodem\n"
                         "  sprawdzenia). Kod 0, gdy wykaz odpowiedział; 1, gdy nie można było zapytać albo dane są\n"
                         "  nieprawidłowe (NIP z błędną cyfrą kontrolną nie jest wysyłany).\n"
                         "  --account NRB  sprawdza także, czy rachunek (26 cyfr, spacje i \"PL\" są pomijane) należy do\n"
                         "      NIP: accountAssigned true albo false, z accountRequestId i accountRequestDateTime.\n"
                         "  --url BASE  schemat i host usługi (https; http tylko dla adresu lokalnego); bez tej opcji\n"
                         "      odpowiedzi z danego dnia są zapamiętywane, by nie wyczerpywać dziennego limitu zapytań.\n"
                         "  --ca CAFILE  dodatkowy zaufany urząd certyfikacji (PEM).\n"),
          WhiteListCommand}},
    };
    // A reference to the one table, valid until the program ends, so callers can loop over it or
    // keep a pointer to an entry without copying the long help texts.
    return commands;
}
