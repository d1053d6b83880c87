/*
 * Lists, adds and imports goods records in a database and answers in JSON. `list` turns its
 * options into a query, `add` builds one record from them, and `import` turns a CSV sheet into
 * records before the database is opened. Both writing paths save the goods first, copy the id into
 * the price, save the price and commit one transaction at the end. `list` and `add` share one JSON
 * routine, which loads prices and names by goods id. Wrong arguments end in CliUsageError, file
 * and sheet errors in KvError.
 */
#include <QFile>
#include <QSqlDatabase>

#include "cli/commands.h"
#include "cli/jsonwriter.h"
#include "document/csvlines.h"
#include "document/kverror.h"
#include "storage/dbtransaction.h"
#include "masterdata/goods.h"

namespace {

// Amounts go into the JSON unquoted through raw(), so the decimal sign must be a dot, never a
// comma.
QString m4(Money v)
{
    return v.toString(4, QLatin1Char('.'));
}

QString real(const std::optional<double>& v)
{
    // Fifteen significant digits keep a double such as 0.1 from printing as 0.10000000000000001; a
    // missing value becomes the JSON word null.
    return v ? QString::number(*v, 'g', 15) : QStringLiteral("null");
}

// Prices and names are loaded by g.id, so the record must already be stored. Each call makes two
// loads: a list of 1000 goods makes 2000.
void writeGoods(JsonWriter& w, QSqlDatabase& db, const TGoods& g)
{
    w.beginObject();
    w.key(QStringLiteral("id")).raw(QString::number(g.id));
    w.field(QStringLiteral("symbol"), g.symbol).field(QStringLiteral("name"), g.nazwa);
    w.key(QStringLiteral("service")).raw(g.usluga ? QStringLiteral("true") : QStringLiteral("false"));
    w.key(QStringLiteral("gtu")).raw(QString::number(g.gtu));
    w.field(QStringLiteral("pkwiu"), g.pkwiu).field(QStringLiteral("unit"), g.jm);
    w.key(QStringLiteral("quantity")).raw(real(g.ilosc));
    w.key(QStringLiteral("limit")).raw(real(g.limit));
    w.field(QStringLiteral("added"), g.data.toString(Qt::ISODate));
    w.key(QStringLiteral("prices")).beginArray();
    for (const TGoodsPrice& p : LoadGoodsPrices(db, g.id)) {
        w.beginObject().field(QStringLiteral("currency"), p.waluta);
        w.key(QStringLiteral("net")).raw(m4(p.Netto())).key(QStringLiteral("gross")).raw(m4(p.Brutto()));
        w.key(QStringLiteral("gross_entered")).raw(p.jestBrutto ? QStringLiteral("true") : QStringLiteral("false"));
        w.key(QStringLiteral("vat")).raw(m4(p.stawkaVat)).field(QStringLiteral("description"), p.opis).endObject();
    }
    w.endArray();
    w.key(QStringLiteral("names")).beginObject();
    for (const TGoodsName& n : LoadGoodsNames(db, g.id))
        w.field(n.jezyk, n.nazwa);
    w.endObject();
    w.endObject();
}

Money amountArg(const QString& option, const QString& text)
{
    bool ok = false;
    const Money m = Money::fromInput(text, &ok);
    if (!ok)
        throw CliUsageError{QStringLiteral("Nieprawidłowa liczba w opcji %1: %2").arg(option, text)};
    return m;
}

// Splits one CSV row at ";" (or ","), with double-quoted fields as spreadsheets write them.
QStringList splitRow(const QString& line, QChar sep)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote stands for one, and ++i skips the second. The row
            // "5"";x";2 thus gives the two fields 5";x and 2, as the separator counts only outside
            // quotes.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                cur += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"') && cur.trimmed().isEmpty()) {
            // A quote opens a field only when nothing but blanks precede it, and those blanks are
            // dropped; in 5" pipe the sign is kept as text.
            cur.clear();
            quoted = true;
        } else if (c == sep) {
            out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur.trimmed();
    return out;
}

// The price is separate because it is saved after the goods and needs their id; it stays empty for
// a row with no amount in either price column.
struct TImportRow {
    TGoods goods;
    std::optional<TGoodsPrice> price;
};

// The sheet as goods records; the first bad row fails the whole sheet with its line number.
QList<TImportRow> parseSheet(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    int first = 0;
    // Blank lines on top are skipped but stay in `lines`, so the row numbers in errors still match
    // the file.
    while (first < lines.size() && lines.at(first).trimmed().isEmpty())
        ++first;
    if (first >= lines.size())
        throw KvError(QStringLiteral("Plik nie zawiera wierszy z nagłówkiem kolumn."));
    // The header alone decides the separator for all rows. One semicolon in it is enough, and
    // prices such as 12,50 then need no quotes.
    const QChar sep = lines.at(first).contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char(',');
    const QStringList header = splitRow(lines.at(first), sep);
    enum Col { Symbol, Nazwa, Jm, Pkwiu, Gtu, Usluga, Ilosc, Limit, Netto, Brutto, Waluta, Stawka, Opis, Count };
    int col[Count];
    std::fill(std::begin(col), std::end(col), -1);
    for (int i = 0; i < header.size(); ++i) {
        const QString h = header.at(i).trimmed().toLower();
        // The first heading for a column wins, as only an entry still at -1 is filled. With "Cena"
        // and "Cena netto" both present, the one further left is used.
        auto set = [&](Col c) {
            if (col[c] < 0)
                col[c] = i;
        };
        // Headings match in any letter case, and unknown ones are ignored. "cena brutto" must be
        // tested before the "cena" prefix, which would otherwise take it as a net price.
        if (h == QLatin1String("symbol") || h == QLatin1String("kod"))
            set(Symbol);
        else if (h == QLatin1String("nazwa"))
            set(Nazwa);
        else if (h == QLatin1String("jednostka") || h == QLatin1String("jednostka miary") || h == QLatin1String("j.m.") ||
                 h == QLatin1String("jm"))
            set(Jm);
        else if (h == QLatin1String("pkwiu"))
            set(Pkwiu);
        else if (h == QLatin1String("gtu") || h == QLatin1String("kod gtu"))
            set(Gtu);
        else if (h == QStringLiteral("usługa") || h == QLatin1String("usluga"))
            set(Usluga);
        else if (h == QStringLiteral("ilość") || h == QLatin1String("ilosc"))
            set(Ilosc);
        else if (h == QLatin1String("limit"))
            set(Limit);
        else if (h == QLatin1String("cena brutto"))
            set(Brutto);
        else if (h.startsWith(QLatin1String("cena")))
            set(Netto);
        else if (h == QLatin1String("waluta"))
            set(Waluta);
        else if (h == QLatin1String("stawka vat") || h == QLatin1String("stawka") || h == QLatin1String("vat"))
            set(Stawka);
        else if (h == QLatin1String("opis") || h == QLatin1String("opis ceny"))
            set(Opis);
    }
    if (col[Nazwa] < 0)
        throw KvError(QStringLiteral("W nagłówku pliku brak kolumny \"Nazwa\"."));
    QList<TImportRow> rows;
    for (int n = first + 1; n < lines.size(); ++n) {
        if (lines.at(n).trimmed().isEmpty())
            continue;
        const QStringList f = splitRow(lines.at(n), sep);
        // A missing column and a row that is too short both read as an empty string, so a short
        // row is not an error in itself.
        auto value = [&](Col c) { return col[c] >= 0 && col[c] < f.size() ? f.at(col[c]) : QString(); };
        auto bad = [&](const QString& what) {
            return KvError(QStringLiteral("Błąd w wierszu %1 pliku: %2. Nie zapisano żadnego towaru.").arg(n + 1).arg(what));
        };
        // An empty cell gives nullopt, while 0 is a real value; text that cannot be read fails the
        // sheet. "23%" is read as 23.
        auto number = [&](Col c, const QString& caption) -> std::optional<Money> {
            const QString t = value(c).remove(QLatin1Char('%'));
            if (t.isEmpty())
                return std::nullopt;
            bool ok = false;
            const Money m = Money::fromInput(t, &ok);
            if (!ok)
                throw bad(QStringLiteral("niepoprawna wartość w kolumnie \"%1\": %2").arg(caption, value(c)));
            return m;
        };
        TImportRow r;
        r.goods.nazwa = value(Nazwa);
        if (r.goods.nazwa.isEmpty())
            throw bad(QStringLiteral("pusta nazwa towaru"));
        r.goods.symbol = value(Symbol).left(20);
        r.goods.jm = value(Jm).isEmpty() ? QStringLiteral("sztuka") : value(Jm);
        r.goods.pkwiu = value(Pkwiu);
        if (r.goods.pkwiu.size() > 15)
            throw bad(QStringLiteral("PKWiU dłuższe niż 15 znaków"));
        const QString usl = value(Usluga).toLower();
        r.goods.usluga = usl == QLatin1String("1") || usl == QLatin1String("tak") || usl == QLatin1String("t");
        if (const auto g = number(Gtu, QStringLiteral("GTU"))) {
            const double v = g->toDouble();
            // The last test refuses fractions: 7.5 differs from 7, whereas 7 passes. An empty cell
            // skips the block and leaves gtu at its initial value.
            if (v < 0 || v > 13 || v != int(v))
                throw bad(QStringLiteral("kod GTU spoza zakresu 0..13: %1").arg(value(Gtu)));
            r.goods.gtu = int(v);
        }
        if (const auto q = number(Ilosc, QStringLiteral("Ilość")))
            r.goods.ilosc = q->toDouble();
        if (const auto l = number(Limit, QStringLiteral("Limit")))
            r.goods.limit = l->toDouble();
        const auto gross = number(Brutto, QStringLiteral("Cena brutto"));
        const auto net = number(Netto, QStringLiteral("Cena"));
        // Either amount makes a price, even 0, because the test is for presence. If both are
        // given, gross wins: 123 gross and 100 net store 123 with jestBrutto set. Without an
        // amount the currency, rate and description are not read.
        if (gross || net) {
            TGoodsPrice p;
            p.jestBrutto = bool(gross);
            p.cena = gross ? *gross : *net;
            p.waluta = value(Waluta).isEmpty() ? QStringLiteral("PLN") : value(Waluta).toUpper();
            if (p.waluta.size() != 3)
                throw bad(QStringLiteral("nieprawidłowy kod waluty: %1").arg(value(Waluta)));
            // "8" is above 1 and becomes 0.08, "0,08" is kept, and an empty cell gives 0.23.
            const auto rate = number(Stawka, QStringLiteral("Stawka VAT"));
            // "23" and "0,23" both mean 23 %; the negative codes stay as they are.
            p.stawkaVat = !rate ? Money::parse(QStringLiteral("0.23")) : *rate > Money::fromUnits(1) ? *rate / Money::fromUnits(100) : *rate;
            // "500" would become 5.0, a rate of 500 %: refused like every other impossible rate.
            if (!VatCode::isLineRate(p.stawkaVat))
                throw bad(VatCode::lineRateError(p.stawkaVat));
            p.opis = value(Opis).left(100);
            r.price = p;
        }
        rows << r;
    }
    return rows;
}

CliResult goods(const QStringList& argv)
{
    // value(0) gives an empty string for an empty list, and the database is checked first, so a
    // bare call reports the missing DBSPEC rather than the subcommand.
    const QString sub = argv.value(0);
    const CliArgs a(argv.mid(1),
                    {QStringLiteral("--search"), QStringLiteral("--group"), QStringLiteral("--filter"), QStringLiteral("--sort"),
                     QStringLiteral("--offset"), QStringLiteral("--limit"), QStringLiteral("--name"), QStringLiteral("--symbol"),
                     QStringLiteral("--unit"), QStringLiteral("--pkwiu"), QStringLiteral("--gtu"), QStringLiteral("--price"),
                     QStringLiteral("--currency"), QStringLiteral("--vat"), QStringLiteral("--quantity"), QStringLiteral("--min")},
                    {QStringLiteral("--service"), QStringLiteral("--gross")});
    if (a.positional().isEmpty())
        throw CliUsageError{QStringLiteral("Podaj bazę danych (DBSPEC).")};
    const QString dbSpec = a.positional().first();
    if (sub == QLatin1String("list")) {
        TGoodsQuery q;
        q.search = a.value(QStringLiteral("--search"));
        q.groupId = a.intValue(QStringLiteral("--group"), 0);
        const QString filter = a.value(QStringLiteral("--filter"), QStringLiteral("none"));
        static const QStringList filters{QStringLiteral("none"), QStringLiteral("shortage"), QStringLiteral("low")};
        if (!filters.contains(filter))
            throw CliUsageError{QStringLiteral("Nieznany filtr: %1").arg(filter)};
        // The index in the list becomes the enum value, so `filters` must keep the order of
        // TGoodsFilter; `sorts` and TGoodsOrder are tied likewise.
        q.filter = TGoodsFilter(filters.indexOf(filter));
        const QString sort = a.value(QStringLiteral("--sort"), QStringLiteral("id"));
        static const QStringList sorts{QStringLiteral("id"), QStringLiteral("symbol"), QStringLiteral("nazwa"),
                                       QStringLiteral("ilosc"), QStringLiteral("data")};
        if (!sorts.contains(sort))
            throw CliUsageError{QStringLiteral("Nieznane sortowanie: %1").arg(sort)};
        q.order = TGoodsOrder(sorts.indexOf(sort));
        const int offset = std::max(0, a.intValue(QStringLiteral("--offset"), 0));
        // Numbers out of range are pulled to the nearest bound, not refused: a limit of 0 becomes
        // 1, and an offset of -5 becomes 0.
        const int limit = std::clamp(a.intValue(QStringLiteral("--limit"), 1000), 1, 1000000);
        return WithDatabase(dbSpec, [&](QSqlDatabase& db, TBasicConnSettings&) {
            JsonWriter w;
            w.beginArray();
            for (const TGoods& g : ReadGoods(db, q, offset, limit))
                writeGoods(w, db, g);
            w.endArray();
            return CliResult{w.text() + QLatin1Char('\n'), 0};
        });
    }
    if (sub == QLatin1String("add")) {
        TGoods g;
        g.nazwa = a.value(QStringLiteral("--name")).trimmed();
        if (g.nazwa.isEmpty())
            throw CliUsageError{QStringLiteral("Podaj nazwę towaru (--name).")};
        g.symbol = a.value(QStringLiteral("--symbol"));
        g.jm = a.value(QStringLiteral("--unit"), QStringLiteral("sztuka"));
        g.pkwiu = a.value(QStringLiteral("--pkwiu"));
        g.gtu = a.intValue(QStringLiteral("--gtu"), 0);
        if (g.gtu < 0 || g.gtu > 13)
            throw CliUsageError{QStringLiteral("Kod GTU spoza zakresu 0..13.")};
        g.usluga = a.has(QStringLiteral("--service"));
        if (a.has(QStringLiteral("--quantity")))
            g.ilosc = amountArg(QStringLiteral("--quantity"), a.value(QStringLiteral("--quantity"))).toDouble();
        if (a.has(QStringLiteral("--min")))
            g.limit = amountArg(QStringLiteral("--min"), a.value(QStringLiteral("--min"))).toDouble();
        std::optional<TGoodsPrice> price;
        if (a.has(QStringLiteral("--price"))) {
            TGoodsPrice p;
            p.cena = amountArg(QStringLiteral("--price"), a.value(QStringLiteral("--price")));
            p.jestBrutto = a.has(QStringLiteral("--gross"));
            p.waluta = a.value(QStringLiteral("--currency"), QStringLiteral("PLN")).toUpper();
            // The rate is expected as a fraction and goes in unscaled: unlike in the import, 23 is
            // not turned into 0.23.
            p.stawkaVat = amountArg(QStringLiteral("--vat"), a.value(QStringLiteral("--vat"), QStringLiteral("0.23")));
            if (!VatCode::isLineRate(p.stawkaVat))
                throw CliUsageError{QStringLiteral("--vat: %1.").arg(VatCode::lineRateError(p.stawkaVat))};
            price = p;
        }
        return WithDatabase(dbSpec, [&](QSqlDatabase& db, TBasicConnSettings&) {
            TDbTransaction tr(db, true);
            // SaveGoods comes first, as g.id is then copied into the price. An exception from
            // either save skips Commit.
            SaveGoods(db, g);
            if (price) {
                price->towarId = g.id;
                SaveGoodsPrice(db, *price);
            }
            tr.Commit();
            JsonWriter w;
            // Prices are read back from the database, so the answer shows what was stored.
            writeGoods(w, db, g);
            return CliResult{w.text() + QLatin1Char('\n'), 0};
        });
    }
    if (sub == QLatin1String("import")) {
        if (a.positional().size() != 2)
            throw CliUsageError{QStringLiteral("Podaj bazę danych i plik CSV.")};
        QFile f(a.positional().at(1));
        if (!f.open(QIODevice::ReadOnly))
            throw KvError(QStringLiteral("Nie można otworzyć pliku %1.").arg(a.positional().at(1)), f.errorString());
        // The whole sheet is parsed before the database is opened, so a bad last row stops the
        // import with no goods saved.
        const QList<TImportRow> rows = parseSheet(DecodeCsvText(f.readAll()));
        return WithDatabase(dbSpec, [&](QSqlDatabase& db, TBasicConnSettings&) {
            // One transaction covers all rows, and Commit is reached only if no save threw.
            TDbTransaction tr(db, true);
            // r is a copy because `rows` is const and the price still has to receive the id of its
            // saved goods.
            for (TImportRow r : rows) {
                SaveGoods(db, r.goods);
                if (r.price) {
                    r.price->towarId = r.goods.id;
                    SaveGoodsPrice(db, *r.price);
                }
            }
            tr.Commit();
            JsonWriter w;
            w.beginObject().key(QStringLiteral("imported")).raw(QString::number(rows.size())).endObject();
            return CliResult{w.text() + QLatin1Char('\n'), 0};
        });
    }
    throw CliUsageError{QStringLiteral("Nieznane polecenie goods: %1 (list, add, import).").arg(sub)};
}

} // namespace

CliResult GoodsCommand(const QStringList& args)
{
    return goods(args);
}
