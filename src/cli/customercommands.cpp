// kalvero2-cli customers: the customers table listed as JSON, one customer added, or a CSV sheet
// of customers imported, all through the storage layer's checks and the acting user's rights.

#include <limits>

#include <QFile>
#include <QSqlQuery>
#include <QVariant>

#include "cli/commands.h"
#include "cli/jsonwriter.h"
#include "document/csvlines.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "document/variablelist.h"
#include "storage/connsettings.h"
#include "masterdata/customertable.h"
#include "storage/sqlquery.h"

namespace {

// The user the tool acts as: the one last logged in to the program when that account exists and
// is enabled, else user 1.
int actingUser(QSqlDatabase& db, TBasicConnSettings& settings)
{
    // Stays 0 when there are no settings or no stored value, which skips the query below.
    int id = 0;
    if (TVariableList* list = settings.DbSettings(true); list && list->Exists(Stng::LastUserId))
        id = list->GetInt(Stng::LastUserId);
    // One query settles both conditions: no row means the account is gone, and a false `enabled`
    // means it is switched off. Either way control falls through to user 1.
    if (id > 0) {
        QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `enabled` FROM `user` WHERE `user_id` = ?"), {id});
        if (q.next() && SqlBool(q.value(0)))
            return id;
    }
    // User 1 is returned without a lookup. The callers pass the id to TRights::Load, so the
    // fallback still acts with that user's own rights.
    return 1;
}

// Shared by list and add, so both print a customer in the same shape. Numbers go through raw() to
// stay unquoted in the JSON, and texts go through field().
void writeRecord(JsonWriter& w, const TCustomerRecord& r)
{
    w.beginObject();
    w.key(QStringLiteral("id")).raw(QString::number(r.id));
    w.field(QStringLiteral("symbol"), r.symbol);
    w.field(QStringLiteral("nazwa"), r.nazwa);
    w.field(QStringLiteral("adres"), r.adres);
    w.field(QStringLiteral("kraj"), r.kraj);
    w.field(QStringLiteral("nip"), r.nip);
    w.field(QStringLiteral("osoba"), r.osoba);
    w.field(QStringLiteral("telefon"), r.telefon);
    w.field(QStringLiteral("fax"), r.fax);
    w.field(QStringLiteral("email"), r.email);
    w.field(QStringLiteral("konto"), r.konto);
    w.field(QStringLiteral("stronawww"), r.stronawww);
    // JSON numbers need a point as the decimal mark, so it is given explicitly; a comma here would
    // break the output.
    w.key(QStringLiteral("rabat")).raw(r.rabat.toString(2, QLatin1Char('.')));
    // A term that was never set is written as null, which keeps it apart from a term of 0 days.
    w.key(QStringLiteral("termin")).raw(r.termin ? QString::number(*r.termin) : QStringLiteral("null"));
    w.field(QStringLiteral("data"), r.data.isValid() ? r.data.toString(Qt::ISODate) : QString());
    w.field(QStringLiteral("uwagi"), r.uwagi);
    w.endObject();
}

// The fields a sheet or the options may set, by the names a header may use (the export's
// captions among them).
enum class Field { Symbol, Nazwa, Adres, Kraj, Nip, Osoba, Telefon, Fax, Email, Konto, Www, Rabat, Termin, Uwagi, Ignored };

// Matches after trimming and lower-casing, so " NIP " and "E-Mail" are both found. An unknown name
// gives nullopt, which import turns into an error; Ignored is a known name whose cells are
// dropped.
std::optional<Field> fieldNamed(const QString& name)
{
    // Names here must be in lower case, because they are compared with the lower-cased header.
    static const QList<QPair<QStringList, Field>> names = {
        {{"symbol"}, Field::Symbol},
        {{"nazwa"}, Field::Nazwa},
        {{"adres"}, Field::Adres},
        {{"kraj"}, Field::Kraj},
        {{"nip"}, Field::Nip},
        {{"osoba", "osoba kontaktowa"}, Field::Osoba},
        {{"telefon"}, Field::Telefon},
        {{"fax"}, Field::Fax},
        {{"email", "e-mail"}, Field::Email},
        {{"konto", "konto bankowe"}, Field::Konto},
        {{"www", "stronawww", "strona www"}, Field::Www},
        {{"rabat"}, Field::Rabat},
        {{"termin", "termin płatności"}, Field::Termin},
        {{"uwagi"}, Field::Uwagi},
        {{"id", "data", "data dodania"}, Field::Ignored},
    };
    const QString n = name.trimmed().toLower();
    for (const auto& [list, f] : names)
        if (list.contains(n))
            return f;
    return std::nullopt;
}

// Used for both the options of add and the cells of import, so the two accept the same spellings.
// Short fields take the trimmed value; nazwa, adres and uwagi keep the text as given, with its
// spaces and line breaks. Throws KvError on a bad number, without a line number, which import
// adds.
void setField(TCustomerRecord& r, Field f, const QString& value)
{
    const QString v = value.trimmed();
    switch (f) {
    case Field::Symbol: r.symbol = v; break;
    case Field::Nazwa: r.nazwa = value; break;
    case Field::Adres: r.adres = value; break;
    case Field::Kraj: r.kraj = v.toUpper(); break;
    case Field::Nip: r.nip = v; break;
    case Field::Osoba: r.osoba = v; break;
    case Field::Telefon: r.telefon = v; break;
    case Field::Fax: r.fax = v; break;
    case Field::Email: r.email = v; break;
    case Field::Konto: r.konto = v; break;
    case Field::Www: r.stronawww = v; break;
    case Field::Uwagi: r.uwagi = value; break;
    case Field::Rabat: {
        // A blank cell is not an error: the record keeps the value it already has. Termin works
        // the same way.
        if (v.isEmpty())
            break;
        bool ok = false;
        QString t = v;
        // Lets people write the discount as they would in a sheet: "12,5 %" loses the percent sign
        // and the space, then the comma becomes a point, giving "12.5".
        t.remove(QLatin1Char('%')).remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.'));
        r.rabat = Money::fromString(t, &ok);
        if (!ok)
            throw KvError(QStringLiteral("Niepoprawna wartość w polu \"Rabat\": %1").arg(QuoteForMessage(v)));
        break;
    }
    case Field::Termin: {
        if (v.isEmpty())
            break;
        bool ok = false;
        // Whole numbers only: "14" passes, while "14 dni" and "14.5" are refused.
        const int days = v.toInt(&ok);
        if (!ok)
            throw KvError(QStringLiteral("Niepoprawna wartość w polu \"Termin płatności\": %1").arg(QuoteForMessage(v)));
        r.termin = days;
        break;
    }
    // Lets a sheet with id and date columns be imported; their values have no effect on the
    // record.
    case Field::Ignored: break;
    }
}

struct TCsvRecord {
    // Kept for error messages: the record's index won't do, since blank lines are dropped and
    // quoted fields may span several lines.
    int line = 0; // the line the record starts on, from 1
    QStringList fields;
};

// ";"-separated records; a field in double quotes may hold the separator, doubled quotes and
// line breaks.
QList<TCsvRecord> parseSheet(const QString& text)
{
    QList<TCsvRecord> out;
    TCsvRecord rec;
    QString field;
    bool quoted = false;
    // Tells whether the current record has begun, so that a last line without a line break is
    // still stored.
    bool any = false;
    int line = 1;
    rec.line = 1;
    // Closes the last field, then stores the record unless all its fields are blank: a line such
    // as ";;" leaves nothing behind. The reset also clears rec.line, so the caller must set it
    // again before the next record.
    auto endRecord = [&] {
        rec.fields << field;
        field.clear();
        bool blank = true;
        for (const QString& f : rec.fields)
            if (!f.trimmed().isEmpty())
                blank = false;
        if (!blank)
            out << rec;
        rec = TCsvRecord();
        any = false;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one quote and the field goes on; a single one ends
                // the quoted part. So "a ""b""" is read as a "b".
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted part only while the field is still empty; later in the text, as
        // in 5" rura, it is an ordinary character.
        if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(';')) {
            rec.fields << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\r')) {
            // Dropped outside quotes, so CRLF ends a record just once, at the LF.
            continue;
        } else if (c == QLatin1Char('\n')) {
            // The order matters: endRecord() resets rec, so the new starting line can only be
            // stored after it.
            endRecord();
            ++line;
            rec.line = line;
        } else {
            field += c;
            any = true;
        }
    }
    // An open quote swallows the rest of the text, so the message names the line where the record
    // began, not the last line.
    if (quoted)
        throw KvError(QStringLiteral("Wiersz %1: niezamknięty cudzysłów.").arg(rec.line));
    // Text ending in a line break has nothing pending here and gets no extra record.
    if (any || !field.isEmpty())
        endRecord();
    return out;
}

CliResult list(const CliArgs& args)
{
    const QString text = args.value(QStringLiteral("--text"));
    const QString sortName = args.value(QStringLiteral("--sort"), QStringLiteral("nazwa"));
    const std::optional<TCustomerSort> sort = CustomerSortFromName(sortName);
    if (!sort)
        throw CliUsageError{QStringLiteral("Nieznany porządek: %1 (kontr_id, symbol, nazwa, adres, nip, rabat, data).").arg(sortName)};
    // Negative values count as 0; a limit of 0 prints an empty array, and without --limit all rows
    // from the offset on are printed.
    const int offset = std::max(args.intValue(QStringLiteral("--offset"), 0), 0);
    const int limit = std::max(args.intValue(QStringLiteral("--limit"), std::numeric_limits<int>::max()), 0);
    return WithDatabase(args.positional().value(1), [&](QSqlDatabase& db, TBasicConnSettings& settings) {
        TCustomerQuery q(db, TRights::Load(db, actingUser(db, settings)), *sort);
        q.SetText(text);
        const int count = q.Count();
        // Compared by subtraction because offset + limit would overflow with the default limit.
        // With 1200 rows and offset 100, a limit of 50 ends at 150 and the default at 1200. An
        // offset past the count gives an end below it, and the loop does not run.
        const int end = limit > count - offset ? count : offset + limit;
        JsonWriter w;
        w.beginArray();
        constexpr int kPage = 500;
        // Rows are fetched in pages: from 100 to 1200 that is 500, 500 and then 100.
        for (int at = offset; at < end; at += kPage)
            for (const TCustomerRecord& r : q.Rows(at, std::min(kPage, end - at)))
                writeRecord(w, r);
        w.endArray();
        return CliResult{w.text() + QLatin1Char('\n'), 0};
    });
}

CliResult add(const CliArgs& args)
{
    TCustomerRecord r;
    static const QList<QPair<const char*, Field>> options = {
        {"--symbol", Field::Symbol}, {"--nazwa", Field::Nazwa},     {"--adres", Field::Adres}, {"--kraj", Field::Kraj},
        {"--nip", Field::Nip},       {"--osoba", Field::Osoba},     {"--telefon", Field::Telefon}, {"--fax", Field::Fax},
        {"--email", Field::Email},   {"--konto", Field::Konto},     {"--www", Field::Www},     {"--rabat", Field::Rabat},
        {"--termin", Field::Termin}, {"--uwagi", Field::Uwagi},
    };
    // Only options actually given are applied; the others keep the record's defaults. This runs
    // before the database is opened, so a malformed number fails first.
    for (const auto& [option, f] : options)
        if (args.has(QLatin1String(option)))
            setField(r, f, args.value(QLatin1String(option)));
    return WithDatabase(args.positional().value(1), [&](QSqlDatabase& db, TBasicConnSettings& settings) {
        // The record is printed after the save, from the same object that was saved.
        SaveCustomer(db, TRights::Load(db, actingUser(db, settings)), r);
        JsonWriter w;
        writeRecord(w, r);
        return CliResult{w.text() + QLatin1Char('\n'), 0};
    });
}

// Reads and checks the whole sheet before opening the database, so a bad header, an overlong row
// or a malformed number stops the import before anything is written.
CliResult import(const CliArgs& args)
{
    const QString path = args.positional().value(2);
    if (path.isEmpty())
        throw CliUsageError{QStringLiteral("Brak pliku CSV.")};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw KvError(QStringLiteral("Nie można otworzyć pliku %1.").arg(QuoteForMessage(path)), f.errorString());
    const QList<TCsvRecord> records = parseSheet(DecodeCsvText(f.readAll()));
    // parseSheet drops blank records, so a file of empty lines ends here too, and the first record
    // left is the header.
    if (records.isEmpty())
        throw KvError(QStringLiteral("Plik nie zawiera żadnego wiersza."));
    // Maps a cell's position to its field, so columns may come in any order.
    QList<Field> columns;
    for (const QString& name : records.first().fields) {
        const std::optional<Field> fld = fieldNamed(name);
        // A misspelt caption stops the import instead of silently losing its data. A trailing ";"
        // in the header also counts, as a column with no name.
        if (!fld)
            throw KvError(QStringLiteral("Wiersz %1: nieznana kolumna %2.").arg(records.first().line).arg(QuoteForMessage(name)));
        columns << *fld;
    }
    // Checks only that the columns exist; their cells may still be blank at this point.
    for (Field need : {Field::Symbol, Field::Nazwa, Field::Adres})
        if (!columns.contains(need))
            throw KvError(QStringLiteral("Wiersz %1: brak kolumny symbol, nazwa lub adres.").arg(records.first().line));
    QList<TCustomerRecord> recs;
    QList<int> lines;
    for (int i = 1; i < records.size(); ++i) {
        const TCsvRecord& rec = records[i];
        // Shorter rows are fine, their missing cells keeping the defaults. With three columns
        // "A;B" passes, but "A;B;C;" has four fields and is refused.
        if (rec.fields.size() > columns.size())
            throw KvError(QStringLiteral("Wiersz %1: więcej pól niż kolumn w nagłówku.").arg(rec.line));
        TCustomerRecord r;
        // setField doesn't know where the value came from, so its message is rethrown with the
        // line in front.
        try {
            for (int c = 0; c < rec.fields.size(); ++c)
                setField(r, columns[c], rec.fields[c]);
        } catch (const KvError& e) {
            throw KvError(QStringLiteral("Wiersz %1: %2").arg(rec.line).arg(e.message()));
        }
        recs << r;
        // Runs parallel to recs: lines[i] is where recs[i] began, which lets the callback below
        // turn a record's index into a line of the sheet.
        lines << rec.line;
    }
    return WithDatabase(args.positional().value(1), [&](QSqlDatabase& db, TBasicConnSettings& settings) {
        AddCustomers(db, TRights::Load(db, actingUser(db, settings)), recs,
                     [&](int i) { return QStringLiteral("Wiersz %1").arg(lines.value(i)); });
        JsonWriter w;
        w.beginObject();
        w.key(QStringLiteral("imported")).raw(QString::number(recs.size()));
        w.key(QStringLiteral("ids")).beginArray();
        // The ids are read only after AddCustomers has returned.
        for (const TCustomerRecord& r : recs)
            w.raw(QString::number(r.id));
        w.endArray();
        w.endObject();
        return CliResult{w.text() + QLatin1Char('\n'), 0};
    });
}

} // namespace

CliResult CustomersCommand(const QStringList& rawArgs)
{
    // One table of options serves all three subcommands, and each reads just the ones it needs.
    // All of them take a value.
    const CliArgs args(rawArgs,
                       {QStringLiteral("--text"), QStringLiteral("--sort"), QStringLiteral("--offset"), QStringLiteral("--limit"),
                        QStringLiteral("--symbol"), QStringLiteral("--nazwa"), QStringLiteral("--adres"), QStringLiteral("--kraj"),
                        QStringLiteral("--nip"), QStringLiteral("--osoba"), QStringLiteral("--telefon"), QStringLiteral("--fax"),
                        QStringLiteral("--email"), QStringLiteral("--konto"), QStringLiteral("--www"), QStringLiteral("--rabat"),
                        QStringLiteral("--termin"), QStringLiteral("--uwagi")},
                       {});
    const QString sub = args.positional().value(0);
    // Checked before the dispatch, so the subcommands can rely on the database argument at
    // position 1. Import checks its file argument itself.
    if (args.positional().size() < 2)
        throw CliUsageError{QStringLiteral("Podaj polecenie i bazę danych.")};
    if (sub == QLatin1String("list"))
        return list(args);
    if (sub == QLatin1String("add"))
        return add(args);
    if (sub == QLatin1String("import"))
        return import(args);
    throw CliUsageError{QStringLiteral("Nieznane polecenie: %1 (list, add, import).").arg(sub)};
}
