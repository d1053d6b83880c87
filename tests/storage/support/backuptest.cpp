/*
 * Supplies a database with awkward sample data and compares two databases row by row, for tests of
 * copying data between them. FillSampleData writes through bound statements and the real issuing
 * code. ExactRows then turns each table into lines of text that keep types, NULLs and bytes apart,
 * and FirstDifference takes two such results and describes the first mismatch. The text form
 * depends on the SQL dialect, so both sides should be read with the same one.
 */
#include "support/backuptest.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "document/doksprzedazy.h"
#include "document/dokloader.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/money.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "storage/dbtransfer.h"
#include "storage/dokservices.h"
#include "storage/dokstore.h"
#include "storage/numbering.h"
#include "storage/sqlquery.h"

namespace {

void exec(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    ExecBound(db, sql, values);
}

// Backticks are accepted by both MySQL and SQLite, and let a reserved word such as limit serve as
// a column name.
QString quoteId(const QString& n)
{
    return QLatin1Char('`') + n + QLatin1Char('`');
}

} // namespace

// Names of settings in the form that the skipSettings argument of ExactRows takes.
QStringList OpeningSettings()
{
    return {QStringLiteral("LastUserLoginDate"), QStringLiteral("NewDbFirstRun"), QStringLiteral("CollationVersion"),
            QStringLiteral("LastUserId"), QStringLiteral("LastDbBackupDate")};
}

// The tag is appended to the symbols and some of the texts, so rows from calls with different tags
// can be told apart. The lines argument sets the length of the issued document. Throws KvError if
// the document is not issued.
void FillSampleData(QSqlDatabase& db, TVariableList* dbMain, int lines, const QString& tag)
{
    const QString t = tag;
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    // Quote, backslash, tab, line break and a piece of SQL in one text: a copy that fails to
    // escape any of them changes the value or breaks the statement.
    exec(db, QStringLiteral("INSERT INTO `uwaga` (`symbol`, `tekst`, `typ`) VALUES (?, ?, ?)"),
         {QStringLiteral("Zażółć%_&") + t, QStringLiteral("O'Brien\\x\t\"cytat\"\r\nżółw; DROP TABLE `dokument`;--") + t, 1});
    // A typed NULL next to an empty string; ExactRows writes the two differently, so a copy that
    // mixes them up is noticed.
    exec(db, QStringLiteral("INSERT INTO `uwaga` (`symbol`, `tekst`, `typ`) VALUES (?, ?, ?)"),
         {QVariant(QMetaType(QMetaType::QString)), QStringLiteral(""), 2});
    // Includes a leap day, a fraction and a trailing space, which is easily lost in text columns.
    exec(db,
         QStringLiteral("INSERT INTO `kontrahent` (`symbol`, `nazwa`, `adres`, `nip`, `rabat`, `data`, `termin`, `uwagi`) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
         {QStringLiteral("ŁĄKA") + t, QStringLiteral("Łąka & Syn \"Ćma\" sp. z o.o.") + t,
          QStringLiteral("ul. Źródlana 5/7, 00-950 Łódź"), QStringLiteral("1234563218"), 0.125, QDate(2024, 2, 29), 14,
          QStringLiteral("100% _rabat_ \\ ")});
    exec(db, QStringLiteral("INSERT INTO `kontrahent` (`symbol`, `nazwa`, `adres`) VALUES (?, ?, ?)"),
         {QStringLiteral("PUSTY") + t, QStringLiteral(""), QStringLiteral("")});
    // 0.1 has no exact binary form, so it shows a loss of digits that 2.5 would not.
    exec(db, QStringLiteral("INSERT INTO `towar` (`symbol`, `nazwa`, `jm`, `ilosc`, `limit`, `data`) VALUES (?, ?, ?, ?, ?, ?)"),
         {QStringLiteral("GĘŚ-1") + t, QStringLiteral("Gęś pieczona \u00bd kg"), QStringLiteral("szt."), 2.5, 0.1,
          QDate(2025, 12, 31)});
    // Every byte value, as a stored document's blob could hold it.
    exec(db, QStringLiteral("INSERT INTO `settings` (`name`, `type`, `value`) VALUES (?, ?, ?)"),
         {QStringLiteral("TestBajty") + t, 6, bytes});

    // One issued document of many lines, through the issuing code.
    TNumbering numbering(db);
    // The services get a plain pointer to the local numbering, which therefore has to be declared
    // first and destroyed last.
    auto services = std::make_shared<TDbDokServices>(dbMain, nullptr, &numbering, db);
    TDokLoader loader(services);
    loader.OpenNew(30);
    TDokSprzedazy& d = *loader.Dok();
    d.SetOdCenBrutto(false);
    d.SetDataWyst(QDate(2026, 3, 10));
    d.SetFormaPl(1, QStringLiteral("przelew"));
    d.Sprzedawca().SetName(QStringLiteral("Żółta Łódź sp. j."));
    d.Sprzedawca().SetAddress(QStringLiteral("Rynek 1, Kraków"));
    d.Sprzedawca().SetCountryCode(QStringLiteral("PL"));
    d.Nabywca().SetName(QStringLiteral("Łąka & Syn \"Ćma\"") + t);
    d.Nabywca().SetAddress(QStringLiteral("Długa 2"));
    d.Nabywca().SetCountryCode(QStringLiteral("PL"));
    // Varies quantity and price by line: for i = 105 the quantity is 1 and the price 9.05. The
    // two-digit padding matters, since without it i = 5 would give 6.5 instead of 6.05.
    for (int i = 0; i < lines; ++i)
        d.Towary().NewTowar(QStringLiteral("S%1").arg(i), QStringLiteral("Pozycja %1: źdźbło, gżegżółka & 50% _").arg(i),
                            QString(), QString(), QStringLiteral("szt."), QString(), QString(), -1, 1 + i % 7,
                            Money::parse(QStringLiteral("%1.%2").arg(1 + i % 97).arg(i % 100, 2, 10, QLatin1Char('0'))),
                            false, false, 0, Money::parse(QStringLiteral("0.23")), Money(), 0, Money(), QString(),
                            QString(), ZeroDate(), Money(), false);
    TDokStore store(db, numbering, *services, 1);
    TIssueUi yes{[](const QString&) {}, [](const QString&) { return true; }};
    if (store.Issue(loader, yes) != TIssueResult::Issued)
        throw KvError(QStringLiteral("Nie wystawiono dokumentu próbnego."));
}

// Returns the rows of each table under its lower-case name, in key order, so equal databases give
// equal lists. Rows of settings named in skipSettings are left out.
QMap<QString, QStringList> ExactRows(QSqlDatabase& db, TDbDialect dialect, const QStringList& skipSettings)
{
    QMap<QString, QStringList> out;
    // Tables whose names begin with sqlite_ are SQLite's own and not part of the data.
    for (const QString& table : ExistingTables(db)) {
        if (table.startsWith(QLatin1String("sqlite_")))
            continue;
        struct Col {
            QString name, type;
        };
        QList<Col> cols;
        if (dialect == TDbDialect::SQLite) {
            QSqlQuery q = ExecSql(db, QStringLiteral("PRAGMA table_info(%1)").arg(quoteId(table)));
            while (q.next())
                cols.append({q.value(1).toString(), q.value(2).toString().toLower()});
        } else {
            // Ordering by position keeps the columns in table order, which the row text and the
            // removal of the first settings column rely on.
            QSqlQuery q = ExecBound(db,
                                    QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE "
                                                   "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"),
                                    {table});
            while (q.next())
                cols.append({q.value(0).toString(), q.value(1).toString().toLower()});
        }
        QStringList exprs;
        // Chooses how a column is read as text. SQLite gives type and literal, so the number 1 is
        // integer:1 and the text is text:'1'. MySQL casts numbers to text, because HEX would drop
        // their fractions, and gives other values as HEX, so bytes are compared without regard to
        // character set or collation. Date-times are read as they are and formatted below.
        for (const Col& c : cols) {
            const QString n = quoteId(c.name);
            const bool dateTime = c.type.startsWith(QLatin1String("datetime")) || c.type.startsWith(QLatin1String("timestamp"));
            if (dateTime)
                exprs << n;
            else if (dialect == TDbDialect::SQLite)
                exprs << QStringLiteral("typeof(%1) || ':' || quote(%1)").arg(n);
            else if (QStringList{"int", "tinyint", "smallint", "bigint", "mediumint", "decimal", "double", "float"}.contains(c.type))
                exprs << QStringLiteral("IFNULL(CAST(%1 AS CHAR), 'NULL')").arg(n);
            else
                exprs << QStringLiteral("IF(%1 IS NULL, 'NULL', HEX(%1))").arg(n);
        }
        // Key order makes row positions comparable. A table for which no key columns were returned
        // would leave ORDER BY empty and end in the KvError below.
        QStringList order;
        for (const QString& k : KeyColumns(db, dialect, table))
            order << quoteId(k);
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                        .arg(exprs.join(QStringLiteral(", ")), quoteId(table), order.join(QStringLiteral(", ")))))
            throw KvError(q.lastError().text(), table);
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < cols.size(); ++i) {
                const bool dateTime = cols[i].type.startsWith(QLatin1String("datetime")) ||
                                      cols[i].type.startsWith(QLatin1String("timestamp"));
                // Date-times pass through SqlDateTime to ISO text with milliseconds, so driver
                // formatting plays no part; a NULL is spelled out.
                values << (dateTime ? (q.value(i).isNull() ? QStringLiteral("NULL")
                                                           : SqlDateTime(q.value(i)).toString(Qt::ISODateWithMs))
                                    : q.value(i).toString());
            }
            if (table == QLatin1String("settings")) {
                const int nameCol = [&] {
                    for (int i = 0; i < cols.size(); ++i)
                        if (cols[i].name == QLatin1String("name"))
                            return i;
                    return -1;
                }();
                const QString v = q.value(nameCol).toString();
                bool skip = false;
                // The name was already encoded by the query, so both forms are tried: upper-case
                // hex for MySQL, where LastUserId begins with 4C617374, and the quoted literal for
                // SQLite.
                for (const QString& s : skipSettings)
                    if (v.contains(s.toUtf8().toHex().toUpper()) || v.contains(QLatin1Char('\'') + s + QLatin1Char('\'')))
                        skip = true;
                if (skip)
                    continue;
                // Keys of settings are not kept by a copy into a database that has its own.
                values.removeFirst();
            }
            rows << values.join(QStringLiteral(" | "));
        }
        // With the keys removed, key order means nothing between two databases, so the rows are
        // sorted by their text.
        if (table == QLatin1String("settings"))
            rows.sort();
        out.insert(table.toLower(), rows);
    }
    return out;
}

// Returns an empty string when both are equal, otherwise a message on the first difference. Row
// numbers in it count from zero.
QString FirstDifference(const QMap<QString, QStringList>& a, const QMap<QString, QStringList>& b)
{
    if (a.keys() != b.keys())
        return QStringLiteral("tables: %1 / %2").arg(a.keys().join(','), b.keys().join(','));
    for (auto it = a.begin(); it != a.end(); ++it) {
        const QStringList& x = it.value();
        const QStringList& y = b.value(it.key());
        for (int i = 0; i < qMax(x.size(), y.size()); ++i) {
            const QString l = i < x.size() ? x[i] : QStringLiteral("<none>");
            const QString r = i < y.size() ? y[i] : QStringLiteral("<none>");
            // Each row is cut to 400 characters to keep the message readable, so a later
            // difference may not be visible in it. Both rows go into one arg() call because they
            // can contain percent signs, which a second call could take for placeholders.
            if (l != r)
                return QStringLiteral("%1 row %2:\n  %3\n  %4").arg(it.key()).arg(i).arg(l.left(400), r.left(400));
        }
    }
    return {};
}
