/*
 * Reads, checks, writes and deletes rows of six small lookup tables through shared routines that
 * build their SQL from one description per table. A row travels as a key plus a list of values
 * whose positions follow the description's columns, so the loading, checking and saving code all
 * depend on that column order. Saving checks the values first and only then opens a transaction.
 * The document model does not query these tables itself: InstallDictionaryServices copies VAT
 * rates and currencies into memory, and a later change in the database reaches documents only
 * after it runs again. The remaining functions add currencies and units met while documents are
 * edited or issued.
 */
#include "masterdata/dictionaries.h"

#include <QLocale>
#include <QRegularExpression>

#include "document/kverror.h"
#include "document/lang.h"
#include "document/currencyformat.h"
#include "document/money.h"
#include "document/textutils.h"
#include "document/vatrates.h"
#include "storage/dbtransaction.h"
#include "storage/sqlquery.h"

namespace {

// The entries must stand in the order of TDictKind, because DictDesc uses the enum value as the
// list index. The column order matters as well: CheckDictRow, InstallDictionaryServices, GetAllWal
// and AddWal address values by position, for example 0 for the currency code and 2 for its symbol.
// For a table without an automatic key the key column must come first, since SaveDictRow returns
// the first bound value as the key.
QList<TDictDesc> makeDescs()
{
    using C = TDictColumn;
    return {
        {TDictKind::Vat, QStringLiteral("vat"), QStringLiteral("Stawki VAT"), QStringLiteral("stawka"), false,
         {C{QStringLiteral("stawka"), QStringLiteral("Stawka")}, C{QStringLiteral("enabled"), QStringLiteral("Aktywna")},
          C{QStringLiteral("skrot"), QStringLiteral("Skrót"), 5}, C{QStringLiteral("opis"), QStringLiteral("Opis"), 40}},
         QStringLiteral("stawka"), true, {}, QStringLiteral("Czy usunąć wybraną pozycję z tabeli stawek VAT?"),
         QStringLiteral("Stawki")},
        {TDictKind::Waluta, QStringLiteral("waluta"), QStringLiteral("Tabela walut"), QStringLiteral("oznaczenie"), false,
         {C{QStringLiteral("oznaczenie"), QStringLiteral("Kod"), 3}, C{QStringLiteral("nazwa"), QStringLiteral("Nazwa"), 50},
          C{QStringLiteral("symbol"), QStringLiteral("Symbol"), 40}, C{QStringLiteral("format"), QStringLiteral("Format"), 0, false},
          C{QStringLiteral("negformat"), QStringLiteral("Format ujemnych"), 0, false},
          C{QStringLiteral("thousandsep"), QStringLiteral("Separator tysięcy"), 1},
          C{QStringLiteral("decimalsep"), QStringLiteral("Separator dziesiętny"), 1}},
         QStringLiteral("oznaczenie"), true, {}, QStringLiteral("Czy usunąć wybraną pozycję z tabeli walut?"),
         QStringLiteral("Waluty")},
        {TDictKind::Jm, QStringLiteral("jm"), QStringLiteral("Jednostki Miar"), QStringLiteral("jm_id"), true,
         {C{QStringLiteral("jm_id"), QStringLiteral("ID")}, C{QStringLiteral("tekst"), QStringLiteral("Treść"), 50}},
         QStringLiteral("jm_id"), false, QStringLiteral("jml"), QStringLiteral("Czy usunąć wybrane pozycje?"),
         QStringLiteral("JednMiar")},
        {TDictKind::FormaPlatn, QStringLiteral("formaplatn"), QStringLiteral("Formy płatności"), QStringLiteral("forma_id"), true,
         {C{QStringLiteral("forma_id"), QStringLiteral("ID")}, C{QStringLiteral("tekst"), QStringLiteral("Treść"), 70}},
         QStringLiteral("forma_id"), false, QStringLiteral("formatplatnl"), QStringLiteral("Czy usunąć wybrane pozycje?"),
         QStringLiteral("FormyPlatn")},
        {TDictKind::Bank, QStringLiteral("bank"), QStringLiteral("Konta bankowe"), QStringLiteral("bank_id"), true,
         {C{QStringLiteral("nazwa"), QStringLiteral("Nazwa konta"), 40}, C{QStringLiteral("bank"), QStringLiteral("Nazwa banku"), 100},
          C{QStringLiteral("konto"), QStringLiteral("Numer rachunku"), 100}},
         QStringLiteral("bank_id"), true, {}, QStringLiteral("Czy usunąć wybraną pozycję z tabeli kont bankowych?"),
         QStringLiteral("KontaBankowe")},
        {TDictKind::Uwaga, QStringLiteral("uwaga"), QStringLiteral("Uwagi"), QStringLiteral("uwaga_id"), true,
         {C{QStringLiteral("uwaga_id"), QStringLiteral("ID")}, C{QStringLiteral("symbol"), QStringLiteral("Symbol"), 40},
          C{QStringLiteral("tekst"), QStringLiteral("Treść")}},
         QStringLiteral("uwaga_id"), true, {}, QStringLiteral("Czy usunąć wybraną pozycję z tabeli?"), QStringLiteral("Uwagi")},
    };
}

// Only wraps the name and does not escape a backtick inside it, so it is meant for the fixed table
// and column names of the descriptions. Values typed by a user go through bound parameters
// instead.
QString quoted(const QString& name)
{
    return QLatin1Char('`') + name + QLatin1Char('`');
}

// The columns a user types in: a key the database gives is not among them.
QList<TDictColumn> editedColumns(const TDictDesc& d)
{
    QList<TDictColumn> cols;
    for (const TDictColumn& c : d.columns)
        if (!(d.autoKey && c.name == d.keyColumn))
            cols << c;
    return cols;
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// returned reference.
const TDictDesc& DictDesc(TDictKind kind)
{
    static const QList<TDictDesc> descs = makeDescs();
    return descs.at(static_cast<int>(kind));
}

QList<TDictRow> LoadDictRows(QSqlDatabase& db, TDictKind kind, int uwagaTyp)
{
    const TDictDesc& d = DictDesc(kind);
    // The key is selected ahead of the described columns, even when it is one of them. For VAT the
    // query starts with `stawka`, `stawka`, `enabled`, which is why column i of the description is
    // read from result position i + 1.
    QStringList cols{quoted(d.keyColumn)};
    for (const TDictColumn& c : d.columns)
        cols << quoted(c.name);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), quoted(d.table));
    QVariantList values;
    // The kind of a remark is not among the described columns, so it can narrow the rows but is
    // not returned with them. For other tables the argument has no effect.
    if (kind == TDictKind::Uwaga && uwagaTyp != 0) {
        sql += QStringLiteral(" WHERE `typ` = ?");
        values << uwagaTyp;
    }
    sql += QStringLiteral(" ORDER BY ") + quoted(d.orderBy);
    QSqlQuery q = ExecBound(db, sql, values);
    QList<TDictRow> rows;
    while (q.next()) {
        TDictRow r;
        r.key = q.value(0);
        for (int i = 0; i < d.columns.size(); ++i)
            r.values << q.value(i + 1);
        rows << r;
    }
    return rows;
}

// Only the key is looked at, so callers may pass a row with no values. A null key converts to 0
// and therefore counts as changeable.
bool DictRowChangeable(TDictKind kind, const TDictRow& row)
{
    return kind != TDictKind::Vat || row.key.toDouble() >= 0;
}

void CheckDictRow(TDictKind kind, const QVariantList& values)
{
    // A position past the end of the list reads as empty text, so a list that is too short fails
    // the same way as a blank field instead of being read out of bounds.
    const auto text = [&](int i) { return i < values.size() ? values.at(i).toString().trimmed() : QString(); };
    switch (kind) {
    case TDictKind::Vat: {
        bool ok = false;
        // A rate is a fraction, and Money::Scale is the raw form of 1: 0 and 0.23 pass, while 1
        // and 23 are refused. The upper bound catches a percentage typed in place of a fraction.
        const Money rate = Money::fromString(text(0), &ok);
        if (!ok || text(0).isEmpty() || rate.raw() < 0 || rate.raw() >= Money::Scale)
            throw KvError(QStringLiteral("W polu wartość należy wpisać liczbę dziesiętną pomiędzy 0 a 1."));
        if (text(2).isEmpty())
            throw KvError(QStringLiteral("Należy wpisać \"Skrótowy opis stawki\"."));
        if (text(3).isEmpty())
            throw KvError(QStringLiteral("Należy wpisać \"Pełny opis stawki\". Możesz podać to samo co w polu "
                                         "\"Skrótowy opis stawki\"."));
        break;
    }
    case TDictKind::Waluta:
        // The code ends up in addresses and file names: three capital letters only.
        if (!QRegularExpression(QStringLiteral("^[A-Z]{3}$")).match(text(0)).hasMatch())
            throw KvError(QStringLiteral("Oznaczenie waluty to trzy wielkie litery kodu ISO, np. EUR."));
        if (text(1).isEmpty())
            throw KvError(QStringLiteral("Należy wpisać nazwę waluty."));
        break;
    case TDictKind::Bank:
        if (text(0).isEmpty() || text(2).isEmpty())
            throw KvError(QStringLiteral("Musisz podać nazwę konta oraz numer rachunku."));
        break;
    case TDictKind::Uwaga:
        if (text(2).isEmpty())
            throw KvError(QStringLiteral("Należy wpisać treść uwagi."));
        break;
    // These two kinds have no rule here; SaveDictRow turns them away earlier because their
    // descriptions have canAddEdit off.
    case TDictKind::Jm:
    case TDictKind::FormaPlatn:
        break;
    }
}

QVariant SaveDictRow(QSqlDatabase& db, TDictKind kind, const QVariant& oldKey, const QVariantList& values, int uwagaTyp)
{
    const TDictDesc& d = DictDesc(kind);
    if (!d.canAddEdit)
        throw KvError(QStringLiteral("Tej tabeli nie zmienia się ręcznie."));
    // Tests the key the row has now. A new negative rate is stopped by CheckDictRow, so an
    // ordinary rate cannot be turned into a special one either.
    if (!oldKey.isNull() && !DictRowChangeable(kind, TDictRow{oldKey, {}}))
        throw KvError(QStringLiteral("Stawek specjalnych nie można zmieniać."));
    CheckDictRow(kind, values);
    QVariantList row = values;
    // The typed text becomes a number by way of Money, so what is stored has Money's precision and
    // is read back as the same rate. Index 0 exists here, because CheckDictRow has already refused
    // an empty list.
    if (kind == TDictKind::Vat)
        row[0] = Money::fromString(values.at(0).toString().trimmed()).toDouble();
    QStringList names;
    QVariantList bound;
    int i = 0;
    for (const TDictColumn& c : d.columns) {
        // The index moves on even when the column is then skipped, so the caller must supply a
        // place for an automatic key too. For a remark, the values {id, symbol, text} bind only
        // symbol and text. A missing trailing value is bound as an invalid QVariant.
        const QVariant v = row.value(i++);
        if (d.autoKey && c.name == d.keyColumn)
            continue;
        names << quoted(c.name);
        bound << v;
    }
    TDbTransaction tr(db, true);
    if (oldKey.isNull()) {
        // The kind is written only on insertion, with 1 when the caller gives no positive one. An
        // update does not mention `typ`, so an edited remark keeps its kind.
        if (kind == TDictKind::Uwaga) {
            names << quoted(QStringLiteral("typ"));
            bound << (uwagaTyp > 0 ? uwagaTyp : 1);
        }
        QStringList marks;
        for (int k = 0; k < names.size(); ++k)
            marks << QStringLiteral("?");
        QSqlQuery q = ExecBound(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quoted(d.table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                bound, QStringLiteral("Nie można dodać pozycji (czy taka już istnieje?)."));
        // Without an automatic key the first bound value is the key itself: the rate for VAT, the
        // code for a currency.
        const QVariant key = d.autoKey ? q.lastInsertId() : bound.first();
        tr.Commit();
        return key;
    }
    QStringList sets;
    for (const QString& n : names)
        sets << n + QStringLiteral(" = ?");
    // The old key goes last to match the placeholder in WHERE. A key the user types is also among
    // the SET columns, so a currency renamed from EUR to USD is found by EUR and rewritten as USD;
    // the new key is then what the function returns.
    bound << oldKey;
    ExecBound(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(quoted(d.table), sets.join(QStringLiteral(", ")), quoted(d.keyColumn)),
              bound, QStringLiteral("Nie można zapisać pozycji (czy taka już istnieje?)."));
    tr.Commit();
    return d.autoKey ? oldKey : bound.first();
}

void DeleteDictRow(QSqlDatabase& db, TDictKind kind, const QVariant& key)
{
    const TDictDesc& d = DictDesc(kind);
    if (!DictRowChangeable(kind, TDictRow{key, {}}))
        throw KvError(QStringLiteral("Stawek specjalnych nie można usuwać."));
    TDbTransaction tr(db, true);
    // The translation table is matched by the same key column name as the main table, as with
    // `jm_id` in both `jm` and `jml`. A new description with translations has to keep to that.
    if (!d.translations.isEmpty())
        ExecBound(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(d.translations), quoted(d.keyColumn)), {key});
    ExecBound(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(d.table), quoted(d.keyColumn)), {key});
    tr.Commit();
}

namespace {

// A snapshot of the rates taken at installation; it holds no database connection, and each call of
// Rows returns a copy.
class TDbVatRates : public TVatRates {
public:
    explicit TDbVatRates(std::vector<TVatRateRow> rows) : m_rows(std::move(rows)) {}
    std::vector<TVatRateRow> Rows() const override { return m_rows; }

private:
    std::vector<TVatRateRow> m_rows;
};

class TDbCurrencyFormats : public TCurrencyFormats {
public:
    explicit TDbCurrencyFormats(std::vector<TCurrencyFormat> rows) : m_rows(std::move(rows)) {}
    // A linear search in which the first match wins. Only the argument is trimmed, because the
    // stored codes were trimmed when they were loaded.
    std::optional<TCurrencyFormat> Find(const QString& code) const override
    {
        for (const TCurrencyFormat& f : m_rows)
            if (f.Code.compare(code.trimmed(), Qt::CaseInsensitive) == 0)
                return f;
        return std::nullopt;
    }

private:
    std::vector<TCurrencyFormat> m_rows;
};

// A separator is held as a single character, so longer text is cut to its first one, and an empty
// or null value becomes a space.
QChar firstOrSpace(const QVariant& v)
{
    const QString t = v.toString();
    return t.isEmpty() ? QLatin1Char(' ') : t.at(0);
}

} // namespace

// Both tables are read before either service is replaced, so an error while reading leaves the
// previous dictionaries in force.
void InstallDictionaryServices(QSqlDatabase& db)
{
    std::vector<TVatRateRow> rates;
    for (const TDictRow& r : LoadDictRows(db, TDictKind::Vat)) {
        const Money rate = Money::fromReal(static_cast<long double>(r.values.value(0).toDouble()));
        // A row no line may carry (edited outside the program) is not offered.
        if (!VatCode::isLineRate(rate))
            continue;
        // A disabled rate is still passed on, with its flag, rather than dropped.
        rates.push_back({rate, r.values.value(2).toString(), r.values.value(3).toString(), SqlBool(r.values.value(1))});
    }
    std::vector<TCurrencyFormat> formats;
    for (const TDictRow& r : LoadDictRows(db, TDictKind::Waluta))
        formats.push_back({r.values.value(0).toString().trimmed(), r.values.value(1).toString(),
                           DecodeAmpHex(r.values.value(2).toString()), r.values.value(3).toInt(), r.values.value(4).toInt(),
                           firstOrSpace(r.values.value(5)), firstOrSpace(r.values.value(6))});
    SetVatRates(std::make_shared<TDbVatRates>(std::move(rates)));
    auto installed = std::make_shared<TDbCurrencyFormats>(std::move(formats));
    // The format in force follows a changed row of its currency at once.
    const std::optional<TCurrencyFormat> current = installed->Find(CurrentCurrencyFormat().Code);
    // The lookup has to come before this line, since the move leaves `installed` empty. When the
    // current currency is no longer in the table, its format is not touched.
    SetCurrencyFormats(std::move(installed));
    if (current)
        SetCurrentCurrencyFormat(*current);
}

QStringList GetAllWal(QSqlDatabase& db)
{
    QList<TDictRow> rows;
    try {
        rows = LoadDictRows(db, TDictKind::Waluta);
    } catch (const KvError& e) {
        // Replaces the general message with one about currencies but keeps the database's detail.
        throw KvError(QStringLiteral("Nie można odczytać tabeli walut."), e.detail());
    }
    QStringList out;
    for (const TDictRow& r : rows)
        out << r.values.at(0).toString().trimmed() + QStringLiteral(" (") + r.values.at(1).toString() + QLatin1Char(')');
    return out;
}

TCurrencyFormat SystemCurrencyFormat()
{
    // Starting from PLN's format gives every field a value, so whatever the locale does not settle
    // below stays as PLN has it.
    TCurrencyFormat f = CurrencyFormatOf(QStringLiteral("PLN"), TCurrencyFormat{});
    const QLocale loc = QLocale::system();
    if (loc.language() == QLocale::C)
        return f;
    // The separators must be set before the patterns are searched: each trial formats with them,
    // and a different decimal sign would keep any pattern from matching.
    f.ThousandSep = loc.groupSeparator().isEmpty() ? QLatin1Char(' ') : loc.groupSeparator().at(0);
    f.DecimalSep = loc.decimalPoint().isEmpty() ? QLatin1Char(',') : loc.decimalPoint().at(0);
    // The patterns are read back from how the locale writes an amount.
    const QString symbol = QStringLiteral("\u00A4");
    // Formats 1.1 or -1.1 (raw 11000 or -11000) with each pattern code in turn and keeps the first
    // whose text equals the locale's. The amount is small enough to need no thousands separator,
    // and non-breaking spaces are replaced by plain ones so that they do not spoil the comparison.
    // If no code matches, the field keeps its starting value.
    const auto find = [&](double value, int count, int TCurrencyFormat::*field) {
        const QString written = loc.toCurrencyString(value, symbol, 1).replace(QChar(0x00A0), QLatin1Char(' '));
        TCurrencyFormat probe = f;
        probe.Symbol = symbol;
        for (int code = 0; code < count; ++code) {
            probe.*field = code;
            if (FormatCurrency(Money::fromRaw(value < 0 ? -11000 : 11000), 1, true, probe) == written) {
                f.*field = code;
                return;
            }
        }
    };
    find(1.1, 4, &TCurrencyFormat::Format);
    find(-1.1, 16, &TCurrencyFormat::NegFormat);
    return f;
}

bool AddWal(QSqlDatabase& db, const QString& codeIn, bool autoAdd)
{
    const QString code = codeIn.trimmed();
    if (!autoAdd)
        return false;
    try {
        if (ExecBound(db, QStringLiteral("SELECT 1 FROM `waluta` WHERE `oznaczenie` = ?"), {code}).next())
            return false;
        // Stored as the currency window stores a row, so the code is checked the same way.
        const TCurrencyFormat f = SystemCurrencyFormat();
        // The values follow the currency columns: code, name, symbol, the two patterns and the two
        // separators. The null old key asks for an insertion. A code such as "eur" is refused by
        // CheckDictRow, and the handler below turns that into false.
        SaveDictRow(db, TDictKind::Waluta, QVariant(),
                    {code, code, code, f.Format, f.NegFormat, QString(f.ThousandSep), QString(f.DecimalSep)});
        return true;
    } catch (const KvError&) {
        // A currency that could not be added is typed again next time; nothing to tell the user.
        return false;
    }
}

void AddJM(QSqlDatabase& db, const QString& unit, const QString& translated, int language, bool autoAdd)
{
    if (!autoAdd || unit.trimmed().isEmpty())
        return;
    TDbTransaction tr(db, true);
    // Compared here rather than by the database's UPPER, which leaves Polish letters alone.
    QVariant id;
    {
        // With the rows ordered by key, the lowest id wins when several units differ only in
        // letter case.
        QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `jm_id`, `tekst` FROM `jm` ORDER BY `jm_id`"), {},
                                QStringLiteral("Nie można odczytać jednostek miary."));
        while (!id.isValid() && q.next())
            if (q.value(1).toString().compare(unit, Qt::CaseInsensitive) == 0)
                id = q.value(0);
    }
    if (!id.isValid()) {
        QSqlQuery ins = ExecBound(db, QStringLiteral("INSERT INTO `jm` (`tekst`) VALUES (?)"), {unit},
                                  QStringLiteral("Nie można dodać jednostki miary."));
        id = ins.lastInsertId();
    }
    // At this point `id` is either the unit found or the one just inserted, so a known unit can
    // also gain or change a translation.
    if (language > 0 && id.isValid()) {
        const QString lang = LangCode(language);
        QVariant stored;
        QSqlQuery t = ExecBound(db, QStringLiteral("SELECT `jezyk` FROM `jml` WHERE `jm_id` = ?"), {id});
        while (!stored.isValid() && t.next())
            if (t.value(0).toString().compare(lang, Qt::CaseInsensitive) == 0)
                stored = t.value(0);
        // The update uses the language code as the table spells it, not as LangCode does. If the
        // row holds "EN" and the code is "en", the condition still matches exactly and no second
        // row is added.
        if (stored.isValid())
            ExecBound(db, QStringLiteral("UPDATE `jml` SET `tekst` = ? WHERE `jm_id` = ? AND `jezyk` = ?"), {translated, id, stored});
        else
            ExecBound(db, QStringLiteral("INSERT INTO `jml` (`jm_id`, `jezyk`, `tekst`) VALUES (?, ?, ?)"), {id, lang, translated});
    }
    tr.Commit();
}

// Unlike AddJM, it leaves the comparison to the database, opens no transaction of its own and
// writes no translation.
void AddIssuedUnit(QSqlDatabase& db, const QString& unit)
{
    bool known = false;
    {
        TCachedQuery q(db, QStringLiteral("SELECT `jm_id` FROM `jm` WHERE ") + EqualsIgnoringCase(db, "`tekst`"), {unit});
        known = q->next();
    }
    // The object is created only for its effect: constructing it runs the INSERT.
    if (!known)
        TCachedQuery insert(db, QStringLiteral("INSERT INTO `jm` (`tekst`) VALUES (?)"), {unit});
}
