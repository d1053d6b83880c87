/*
 * Holds the table definitions for SQLite and MySQL, creates the tables a database lacks and fills
 * new ones with their first rows. A table is a TTableScript whose columns, constraints and indexes
 * become SQL statements; a TScriptSet groups the scripts of one dialect, one set for the
 * connection layer and one for the application. CreateMissingTables compares both sets with the
 * database, creates what is absent, then seeds table by table and calls back so that the
 * application can add its own rows. The order of the scripts matters there, because later seeds
 * read earlier ones. EnsureExtraColumns afterwards adds columns that older databases do not have.
 */
#include "storage/schema.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "document/kverror.h"
#include "storage/dbtransaction.h"
#include "storage/sqlquery.h"

// ---------------------------------------------------------------------------------------------
// TTableScript

static QString ColumnNameOf(const QString& def)
{
    // Definitions start with the column name in backquotes.
    if (def.startsWith(QLatin1Char('`'))) {
        // The search starts at 1 to pass the opening backquote. For "`sett_id` INTEGER" the
        // closing one is at 8, so mid(1, 7) gives "sett_id".
        const int end = def.indexOf(QLatin1Char('`'), 1);
        return def.mid(1, end - 1);
    }
    return def.section(QLatin1Char(' '), 0, 0);
}

// The table statement comes first and the indexes follow as statements of their own, so the list
// has to be run in order. Constraints go after the columns inside the brackets, where SQL expects
// table constraints.
QStringList TTableScript::Statements(TDbDialect dialect) const
{
    QStringList parts = columns;
    parts += constraints;
    QString create = QStringLiteral("CREATE TABLE `%1` (\n  %2\n)").arg(name, parts.join(QStringLiteral(",\n  ")));
    create += dialect.TableOptions();
    QStringList out{create};
    out += indexes;
    return out;
}

// Gives the full definition, ready to follow ADD COLUMN, as EnsureExtraColumns uses it. An unknown
// column gives an empty text, not an error.
QString TTableScript::ColumnDef(const QString& column) const
{
    for (const QString& c : columns)
        if (ColumnNameOf(c).compare(column, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

QStringList TTableScript::ColumnNames() const
{
    QStringList out;
    for (const QString& c : columns)
        out << ColumnNameOf(c);
    return out;
}

TTableScript TTableScript::WithColumnsAfter(const QString& after, const QStringList& defs) const
{
    // Works on a copy, so the shared script sets stay unchanged.
    TTableScript out = *this;
    for (int i = 0; i < out.columns.size(); ++i) {
        if (ColumnNameOf(out.columns[i]).compare(after, Qt::CaseInsensitive) == 0) {
            // Adding `k` keeps the given order. With columns a, b, c and the definitions x, y
            // after b, `i` is 1, the inserts go to 2 and 3, and the result is a, b, x, y, c.
            for (int k = 0; k < defs.size(); ++k)
                out.columns.insert(i + 1 + k, defs[k]);
            return out;
        }
    }
    // A wrong anchor column is an error in the calling code; silently returning the unchanged
    // script would build a table without the new columns.
    throw KvError(QStringLiteral("Brak kolumny %1 w skrypcie tabeli %2.").arg(after, name));
}

// ---------------------------------------------------------------------------------------------
// TScriptSet

const TTableScript& TScriptSet::Script(const QString& table) const
{
    // Returns a reference into the set, valid as long as the set lives. CreateMissingTables
    // compares the address of this element to learn which set a script came from.
    for (const TTableScript& s : m_scripts)
        if (s.name.compare(table, Qt::CaseInsensitive) == 0)
            return s;
    throw KvError(QStringLiteral("Brak skryptu tworzącego tabelę %1.").arg(table));
}

bool TScriptSet::Has(const QString& table) const
{
    // Lets callers ask first, since Script throws for an unknown name.
    for (const TTableScript& s : m_scripts)
        if (s.name.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// The scripts. Both dialects describe the same tables; SQLite declares the references of the
// warehouse tables, MySQL only the columns.

namespace {

// UTF16NoCase is not one of SQLite's built-in collations, so a connection must have it registered
// before it creates, sorts or searches columns that use it. MySQL scripts leave it out and rely on
// the collation of the column.
const QString kNoCase = QStringLiteral(" COLLATE UTF16NoCase");

// `INTEGER PRIMARY KEY` makes the column SQLite's row id, so ids are assigned on insert when none
// is given. The MySQL list below spells the same with AUTO_INCREMENT and a separate key
// constraint. A table or column added here has to be added there too.
std::vector<TTableScript> SqliteManager()
{
    // `permission` has to stand before `role_permission`: CreateMissingTables seeds in this order
    // and grants the administrator role whatever `permission` holds by then. The link tables have
    // no id of their own; a unique index over both columns stops the same pair from being stored
    // twice.
    return {
        {"settings",
         {"`sett_id` INTEGER PRIMARY KEY NOT NULL", "`name` VARCHAR(100) NOT NULL" + kNoCase,
          "`description` VARCHAR(400)", "`type` INTEGER", "`value` BLOB"},
         {},
         {"CREATE UNIQUE INDEX `settings_unique` ON `settings` (`name`)"}},
        {"lang",
         {"`lang_id` INTEGER PRIMARY KEY NOT NULL", "`symb` VARCHAR(2)", "`englishname` VARCHAR(50)",
          "`nativename` VARCHAR(50)"},
         {},
         {"CREATE UNIQUE INDEX `lang_symb` ON `lang` (`symb`)"}},
        {"langstr",
         {"`langstr_id` INTEGER PRIMARY KEY NOT NULL", "`lang_id` INTEGER NOT NULL",
          "`name` VARCHAR(100) NOT NULL" + kNoCase, "`value` TEXT NOT NULL"},
         {},
         {"CREATE UNIQUE INDEX `langstr_unique` ON `langstr` (`lang_id`, `name`)"}},
        {"user",
         {"`user_id` INTEGER PRIMARY KEY NOT NULL", "`lang_id` INTEGER NOT NULL", "`pass` VARCHAR",
          "`emailbox` VARCHAR", "`phone` VARCHAR", "`signature` VARCHAR", "`firstname` VARCHAR NOT NULL",
          "`lastname` VARCHAR", "`created` DATETIME NOT NULL", "`loggedin` DATETIME", "`enabled` BOOL NOT NULL"},
         {},
         {}},
        {"role", {"`role_id` INTEGER PRIMARY KEY NOT NULL", "`name` VARCHAR NOT NULL", "`description` TEXT"}, {}, {}},
        {"user_role",
         {"`role_id` INTEGER NOT NULL", "`user_id` INTEGER NOT NULL"},
         {},
         {"CREATE UNIQUE INDEX `user_role_unique` ON `user_role` (`role_id`, `user_id`)"}},
        {"permission",
         {"`perm_id` INTEGER PRIMARY KEY NOT NULL", "`title` VARCHAR(80) NOT NULL" + kNoCase, "`description` TEXT"},
         {},
         {"CREATE UNIQUE INDEX `permission_title` ON `permission` (`title`)"}},
        {"role_permission",
         {"`perm_id` INTEGER NOT NULL", "`role_id` INTEGER NOT NULL"},
         {},
         {"CREATE UNIQUE INDEX `role_permission_unique` ON `role_permission` (`perm_id`, `role_id`)"}},
    };
}

std::vector<TTableScript> MysqlManager()
{
    // Same tables in the same order as for SQLite. `perm_id` has no AUTO_INCREMENT because the
    // permission numbers are fixed by the program and inserted explicitly.
    return {
        {"settings",
         {"`sett_id` INTEGER(11) UNSIGNED NOT NULL AUTO_INCREMENT", "`name` VARCHAR(100) NOT NULL",
          "`description` VARCHAR(400)", "`type` INTEGER(11)", "`value` BLOB"},
         {"PRIMARY KEY (`sett_id`)"},
         {"CREATE UNIQUE INDEX `settings_unique` ON `settings` (`name`)"}},
        {"lang",
         {"`lang_id` INTEGER UNSIGNED NOT NULL AUTO_INCREMENT", "`symb` VARCHAR(2)", "`englishname` VARCHAR(50)",
          "`nativename` VARCHAR(50)"},
         {"PRIMARY KEY (`lang_id`)"},
         {"CREATE UNIQUE INDEX `lang_symb` ON `lang` (`symb`)"}},
        {"langstr",
         {"`langstr_id` INTEGER(11) UNSIGNED NOT NULL AUTO_INCREMENT", "`lang_id` INTEGER(11) UNSIGNED NOT NULL",
          "`name` VARCHAR(100) NOT NULL", "`value` TEXT NOT NULL"},
         {"PRIMARY KEY (`langstr_id`)"},
         {"CREATE UNIQUE INDEX `langstr_unique` ON `langstr` (`lang_id`, `name`)"}},
        {"user",
         {"`user_id` INTEGER(11) UNSIGNED NOT NULL AUTO_INCREMENT", "`lang_id` INTEGER(11) UNSIGNED NOT NULL",
          "`pass` VARCHAR(64)", "`emailbox` VARCHAR(100)", "`phone` VARCHAR(30)", "`signature` VARCHAR(400)",
          "`firstname` VARCHAR(30) NOT NULL", "`lastname` VARCHAR(30)", "`created` DATETIME NOT NULL",
          "`loggedin` DATETIME", "`enabled` TINYINT(1) NOT NULL"},
         {"PRIMARY KEY (`user_id`)"},
         {}},
        {"role",
         {"`role_id` INTEGER(11) UNSIGNED NOT NULL AUTO_INCREMENT", "`name` VARCHAR(80) NOT NULL",
          "`description` TEXT"},
         {"PRIMARY KEY (`role_id`)"},
         {}},
        {"user_role",
         {"`role_id` INTEGER(11) UNSIGNED NOT NULL", "`user_id` INTEGER(11) UNSIGNED NOT NULL"},
         {},
         {"CREATE UNIQUE INDEX `user_role_unique` ON `user_role` (`role_id`, `user_id`)"}},
        {"permission",
         {"`perm_id` INTEGER(11) UNSIGNED NOT NULL", "`title` VARCHAR(80)", "`description` TEXT"},
         {"PRIMARY KEY (`perm_id`)"},
         {"CREATE UNIQUE INDEX `permission_title` ON `permission` (`title`)"}},
        {"role_permission",
         {"`perm_id` INTEGER(11) UNSIGNED NOT NULL", "`role_id` INTEGER(11) UNSIGNED NOT NULL"},
         {},
         {"CREATE UNIQUE INDEX `role_permission_unique` ON `role_permission` (`perm_id`, `role_id`)"}},
    };
}

} // namespace

// The e-invoice state of a document: one row per document once its structured file is made.
TTableScript KsefDokumentScript(TDbDialect d)
{
    const bool s = d == TDbDialect::SQLite;
    // Picks one of two spellings of a definition. SQLite derives a column's affinity from parts of
    // the type name, so WVARCHAR and WTEXT behave as text there, while MySQL needs its own type
    // names and lengths.
    auto S = [s](const char* sqlite, const char* mysql) { return QString::fromUtf8(s ? sqlite : mysql); };
    // `dok_id` is the document's own id, so it is the key and is not generated. On MySQL the file
    // columns are LONGBLOB because a plain BLOB ends at 64 KB; SQLite's BLOB has no such step.
    // `stan` starts at 0 and is indexed, so rows can be picked by state without reading the stored
    // files.
    return {"ksef_dokument",
            {S("`dok_id` INTEGER PRIMARY KEY NOT NULL", "`dok_id` INTEGER NOT NULL"),
             "`stan` INTEGER NOT NULL DEFAULT 0",
             S("`fa3` BLOB", "`fa3` LONGBLOB"),
             S("`fa3_sha256` WVARCHAR(64)", "`fa3_sha256` VARCHAR(64)"),
             S("`nr_ksef` WVARCHAR(40)", "`nr_ksef` VARCHAR(40)"),
             S("`session_ref` WVARCHAR(100)", "`session_ref` VARCHAR(100)"),
             S("`invoice_ref` WVARCHAR(100)", "`invoice_ref` VARCHAR(100)"),
             "`sent_at` DATETIME", "`accepted_at` DATETIME",
             S("`upo` BLOB", "`upo` LONGBLOB"),
             "`error_code` INTEGER",
             S("`error_text` WTEXT", "`error_text` TEXT"),
             S("`offline_cert` WTEXT NULL", "`offline_cert` TEXT NULL"),
             S("`claimed_by` WVARCHAR(100)", "`claimed_by` VARCHAR(100)"),
             "`claimed_at` DATETIME"},
            s ? QStringList{} : QStringList{QStringLiteral("PRIMARY KEY (`dok_id`)")},
            {QStringLiteral("CREATE INDEX `ksef_dokument_stan` ON `ksef_dokument` (`stan`)")}};
}

// The last check of a customer on the Ministry of Finance's VAT-payer list, kept as the proof
// users show: the day asked about, the status, the service's request identifier and, when an
// account was checked, whether it is one of the NIP's.
TTableScript KontrahentWlScript(TDbDialect d)
{
    const bool s = d == TDbDialect::SQLite;
    auto S = [s](const char* sqlite, const char* mysql) { return QString::fromUtf8(s ? sqlite : mysql); };
    // `kontr_id` is the primary key, so a customer has at most one row and a newer check has to
    // replace the older one. Apart from the key only `data` is required; the account columns can
    // stay NULL when no account was part of the check.
    return {"kontrahent_wl",
            {S("`kontr_id` INTEGER PRIMARY KEY NOT NULL", "`kontr_id` INTEGER NOT NULL"), "`data` DATE NOT NULL",
             S("`nip` WVARCHAR(20)", "`nip` VARCHAR(20)"), S("`status` WVARCHAR(20)", "`status` VARCHAR(20)"),
             S("`request_id` WVARCHAR(60)", "`request_id` VARCHAR(60)"),
             S("`request_time` WVARCHAR(30)", "`request_time` VARCHAR(30)"),
             S("`konto` WVARCHAR(26)", "`konto` VARCHAR(26)"), "`konto_przypisane` INTEGER",
             S("`konto_request_id` WVARCHAR(60)", "`konto_request_id` VARCHAR(60)")},
            s ? QStringList{} : QStringList{QStringLiteral("PRIMARY KEY (`kontr_id`)")},
            {}};
}

namespace {

// Application tables. `S` picks between the SQLite and the MySQL spelling of a definition.
std::vector<TTableScript> AppTables(TDbDialect d)
{
    const bool s = d == TDbDialect::SQLite;
    auto S = [s](const char* sqlite, const char* mysql) { return QString::fromUtf8(s ? sqlite : mysql); };
    // Definition of a generated key column in the spelling of the dialect; on MySQL it goes
    // together with `pk` for the same column.
    auto key = [d](const char* col) { return d.AutoIncrementKey(QLatin1String(col)); };
    // Empty on SQLite, where a single-column key is declared with the column itself; a second
    // declaration would be refused. Tables keyed by two columns do not use this helper but write
    // the constraint out for both dialects.
    auto pk = [s](const char* cols) {
        return s ? QStringList{} : QStringList{QStringLiteral("PRIMARY KEY (%1)").arg(QLatin1String(cols))};
    };
    // Adds the case-insensitive collation on SQLite only. It takes one definition, so callers
    // choose the type name with `s ? ... : ...` before the call.
    auto nc = [s](const char* def) { return QString::fromUtf8(def) + (s ? kNoCase : QString()); };
    auto idx = [](const char* text) { return QString::fromUtf8(text); };
    // SQLite references of the warehouse tables; MySQL carries none.
    auto ref = [s](const char* def, const char* target) {
        // On SQLite "`prod_id` INTEGER NOT NULL" with a target becomes "`prod_id` INTEGER NOT NULL
        // REFERENCES `towar` (`towar_id`) ...". SQLite checks such references only on connections
        // where foreign keys are switched on.
        return s ? QStringLiteral("%1 REFERENCES %2").arg(QLatin1String(def), QLatin1String(target))
                 : QString::fromUtf8(def);
    };
    const char* restrictCascade = "ON DELETE RESTRICT ON UPDATE CASCADE";
    // The usual rule of the warehouse tables: a row that is still referred to cannot be deleted,
    // and a changed id is carried over to the rows that refer to it. References with other rules
    // call `ref` and put their actions into the target text.
    auto refRC = [&](const char* def, const char* target) {
        return s ? ref(def, target) + QLatin1Char(' ') + QLatin1String(restrictCascade) : ref(def, target);
    };
    const QString wtext = S("WTEXT", "TEXT");

    std::vector<TTableScript> t;
    // The index ends with the id, so accounts with equal names are allowed and still have a fixed
    // order among themselves. The same pattern, a column followed by the table's id, returns in
    // many indexes below.
    t.push_back({"bank",
                 {key("bank_id"), nc(s ? "`nazwa` WVARCHAR(40) NOT NULL" : "`nazwa` VARCHAR(40) NOT NULL"),
                  S("`bank` WVARCHAR(100)", "`bank` VARCHAR(100)"),
                  S("`konto` WVARCHAR(100) NOT NULL", "`konto` VARCHAR(100) NOT NULL")},
                 pk("`bank_id`"),
                 {idx("CREATE UNIQUE INDEX `bank_unique` ON `bank` (`nazwa`, `bank_id`)")}});
    // A plain TEXT on MySQL ends at 64 KB, MEDIUMTEXT at 16 MB, hence the wider type there.
    t.push_back({"uwaga",
                 {key("uwaga_id"), S("`symbol` WVARCHAR(40)", "`symbol` VARCHAR(40)"),
                  S("`tekst` WTEXT NOT NULL", "`tekst` MEDIUMTEXT NOT NULL"), "`typ` INTEGER NOT NULL"},
                 pk("`uwaga_id`"),
                 {}});
    // The rate itself is the key, so a rate can exist once. It is a fraction, 0.23 for 23%, and
    // the rows seeded below use negative numbers for entries that are not a percentage. MySQL
    // keeps it as an exact decimal with four places.
    t.push_back({"vat",
                 {S("`stawka` FLOAT PRIMARY KEY NOT NULL", "`stawka` DECIMAL(6,4) NOT NULL"),
                  S("`skrot` WVARCHAR(5) NOT NULL", "`skrot` VARCHAR(5) NOT NULL"),
                  S("`opis` WVARCHAR(40) NOT NULL", "`opis` VARCHAR(40) NOT NULL"), "`enabled` BOOL NOT NULL"},
                 pk("`stawka`"),
                 {}});
    // A server CHAR column drops trailing spaces when read, which would turn the space used as a
    // thousands separator into an empty text; the separators are VARCHAR(1) there.
    t.push_back({"waluta",
                 {"`oznaczenie` CHAR(3) NOT NULL" + QString(s ? " PRIMARY KEY" : ""),
                  nc(s ? "`nazwa` WVARCHAR(50) NOT NULL" : "`nazwa` VARCHAR(50) NOT NULL"),
                  S("`symbol` WVARCHAR(40) NOT NULL", "`symbol` VARCHAR(40) NOT NULL"), "`format` INTEGER NOT NULL",
                  "`negformat` INTEGER NOT NULL", S("`thousandsep` CHAR(1) NOT NULL", "`thousandsep` VARCHAR(1) NOT NULL"),
                  S("`decimalsep` CHAR(1) NOT NULL", "`decimalsep` VARCHAR(1) NOT NULL")},
                 pk("`oznaczenie`"),
                 {idx("CREATE INDEX `waluta_nazwa` ON `waluta` (`nazwa`, `oznaczenie`)")}});
    // Units and payment forms are found by their text regardless of letter case (Polish letters
    // too: UTF16NoCase on SQLite, the column's collation on a server) along these indexes.
    t.push_back({"jm",
                 {key("jm_id"), S("`tekst` WVARCHAR(50) NOT NULL", "`tekst` VARCHAR(50) NOT NULL")},
                 pk("`jm_id`"),
                 {s ? idx("CREATE INDEX `jm_tekst` ON `jm` (`tekst` COLLATE UTF16NoCase)")
                    : idx("CREATE INDEX `jm_tekst` ON `jm` (`tekst`)")}});
    // One translation per unit and language. The two-column key is written as a constraint for
    // both dialects, because a column definition can declare a key of one column only.
    t.push_back({"jml",
                 {S("`jm_id` INTEGER", "`jm_id` INTEGER NOT NULL"),
                  S("`jezyk` WVARCHAR(2) NOT NULL", "`jezyk` CHAR(2) NOT NULL"),
                  S("`tekst` WVARCHAR(50) NOT NULL", "`tekst` VARCHAR(50) NOT NULL")},
                 {"PRIMARY KEY (`jm_id`, `jezyk`)"},
                 {}});
    // Base layout: `bank_id`, `termin` and `zapl_cal` come with upgrade steps 2 and 3.
    t.push_back({"formaplatn",
                 {key("forma_id"), S("`tekst` WVARCHAR(70) NOT NULL", "`tekst` VARCHAR(70) NOT NULL")},
                 pk("`forma_id`"),
                 {s ? idx("CREATE INDEX `formaplatn_tekst` ON `formaplatn` (`tekst` COLLATE UTF16NoCase)")
                    : idx("CREATE INDEX `formaplatn_tekst` ON `formaplatn` (`tekst`)")}});
    // Translations of `formaplatn`, built like `jml`. Mind the spelling `formatplatnl`:
    // SeedApplicationTable compares the table name exactly, so a renamed script would no longer
    // get its rows.
    t.push_back({"formatplatnl",
                 {S("`forma_id` INTEGER", "`forma_id` INTEGER NOT NULL"),
                  S("`jezyk` WVARCHAR(2) NOT NULL", "`jezyk` CHAR(2) NOT NULL"),
                  S("`tekst` WVARCHAR(70) NOT NULL", "`tekst` VARCHAR(70) NOT NULL")},
                 {"PRIMARY KEY (`forma_id`, `jezyk`)"},
                 {}});
    // Base layout: `symbol` and `opis` come with upgrade step 2.
    t.push_back({"numer",
                 {key("num_id"), "`dok_typ` INTEGER NOT NULL", S("`prefix` WVARCHAR(30)", "`prefix` VARCHAR(30)"),
                  "`numer` INTEGER NOT NULL", "`size` INTEGER NOT NULL", S("`sufix` WVARCHAR(30)", "`sufix` VARCHAR(30)"),
                  "`reset_month` BOOL NOT NULL", "`reset_year` BOOL NOT NULL", "`last_month` INTEGER",
                  "`last_year` INTEGER", "`last_month_num` INTEGER"},
                 pk("`num_id`"),
                 {idx("CREATE INDEX `numer_dok_typ` ON `numer` (`dok_typ`, `num_id`)")}});
    // Base layout: `usluga`, `gtu` and `ukryty` come with upgrade steps 7 to 9.
    t.push_back({"towar",
                 {key("towar_id"), nc(s ? "`symbol` WVARCHAR(20)" : "`symbol` VARCHAR(20)"),
                  nc(s ? "`nazwa` WTEXT NOT NULL" : "`nazwa` TEXT NOT NULL"),
                  S("`pkwiu` WVARCHAR(15)", "`pkwiu` VARCHAR(15)"), S("`jm` WVARCHAR(30)", "`jm` VARCHAR(30)"),
                  "`ilosc` FLOAT", "`limit` FLOAT", "`data` DATE"},
                 pk("`towar_id`"),
                 {idx("CREATE INDEX `towar_symbol` ON `towar` (`symbol`, `towar_id`)"),
                  s ? idx("CREATE INDEX `towar_nazwa` ON `towar` (`nazwa`, `towar_id`)")
                    : idx("CREATE INDEX `towar_nazwa` ON `towar` (`nazwa`(50), `towar_id`)"),
                  idx("CREATE INDEX `towar_pkwiu` ON `towar` (`pkwiu`, `towar_id`)"),
                  idx("CREATE INDEX `towar_ilosc` ON `towar` (`ilosc`, `towar_id`)"),
                  idx("CREATE INDEX `towar_data` ON `towar` (`data`, `towar_id`)")}});
    // A product may have several prices, also in one currency. The second index leads with product
    // and currency, so the prices of one currency are found directly; both indexes end with
    // `cena_id` and so give the prices in the order they were numbered.
    t.push_back({"tow_cena",
                 {key("cena_id"), "`towar_id` INTEGER NOT NULL",
                  S("`cena` NUMERIC(12,4) NOT NULL", "`cena` DECIMAL(12,4) NOT NULL"), "`jestbrutto` BOOL NOT NULL",
                  "`waluta` CHAR(3) NOT NULL", S("`stawkavat` FLOAT NOT NULL", "`stawkavat` DECIMAL(6,4) NOT NULL"),
                  S("`opis` WVARCHAR(100)", "`opis` VARCHAR(100)")},
                 pk("`cena_id`"),
                 {idx("CREATE INDEX `cena_tow` ON `tow_cena` (`towar_id`, `cena_id`)"),
                  idx("CREATE INDEX `cena_tow_wal` ON `tow_cena` (`towar_id`, `waluta`, `cena_id`)")}});
    // Translated product names, at most one per product and language. The name has the same
    // unlimited text type as `nazwa` in `towar`, so a long name fits in both.
    t.push_back({"tow_nazwa",
                 {S("`towar_id` INTEGER", "`towar_id` INTEGER NOT NULL"),
                  S("`jezyk` WVARCHAR(2) NOT NULL", "`jezyk` CHAR(2) NOT NULL"), "`nazwa` " + wtext + " NOT NULL"},
                 {"PRIMARY KEY (`towar_id`, `jezyk`)"},
                 {}});
    // Base layout: `kod`, `miejscowosc` and `kraj` come with upgrade step 6.
    t.push_back({"kontrahent",
                 {key("kontr_id"), nc(s ? "`symbol` WVARCHAR(30) NOT NULL" : "`symbol` VARCHAR(30) NOT NULL"),
                  nc(s ? "`nazwa` WVARCHAR(200) NOT NULL" : "`nazwa` VARCHAR(200) NOT NULL"),
                  nc(s ? "`adres` WVARCHAR(200) NOT NULL" : "`adres` VARCHAR(200) NOT NULL"),
                  nc(s ? "`nip` WVARCHAR(20)" : "`nip` VARCHAR(20)"), S("`osoba` WVARCHAR(50)", "`osoba` VARCHAR(50)"),
                  S("`telefon` WVARCHAR(50)", "`telefon` VARCHAR(50)"), S("`fax` WVARCHAR(50)", "`fax` VARCHAR(50)"),
                  S("`email` WVARCHAR(70)", "`email` VARCHAR(70)"), S("`konto` WVARCHAR(50)", "`konto` VARCHAR(50)"),
                  S("`stronawww` WVARCHAR(70)", "`stronawww` VARCHAR(70)"), S("`rabat` FLOAT", "`rabat` DECIMAL(6,4)"),
                  "`data` DATE", "`termin` INTEGER", "`uwagi` " + wtext},
                 pk("`kontr_id`"),
                 {idx("CREATE INDEX `kontr_symbol` ON `kontrahent` (`symbol`, `kontr_id`)"),
                  idx("CREATE INDEX `kontr_nazwa` ON `kontrahent` (`nazwa`, `kontr_id`)"),
                  idx("CREATE INDEX `kontr_adres` ON `kontrahent` (`adres`, `kontr_id`)"),
                  idx("CREATE INDEX `kontr_nip` ON `kontrahent` (`nip`, `kontr_id`)"),
                  idx("CREATE INDEX `kontr_rabat` ON `kontrahent` (`rabat`, `kontr_id`)"),
                  idx("CREATE INDEX `kontr_data` ON `kontrahent` (`data`, `kontr_id`)")}});
    // `nazwa` is not unique; two groups may carry the same name and differ by id alone.
    t.push_back({"grupa",
                 {key("grupa_id"), nc(s ? "`nazwa` WVARCHAR(100) NOT NULL" : "`nazwa` VARCHAR(100) NOT NULL"),
                  "`uwagi` " + wtext, "`data` DATE NOT NULL"},
                 pk("`grupa_id`"),
                 {idx("CREATE INDEX `grupa_nazwa` ON `grupa` (`nazwa`, `grupa_id`)")}});
    // The key starts with the group and answers which customers a group has. The index holds the
    // same columns the other way round and answers which groups a customer is in. The column here
    // is `grup_id`, while `grupa` calls it `grupa_id`.
    t.push_back({"kontr_gr",
                 {"`grup_id` INTEGER NOT NULL", "`kontr_id` INTEGER NOT NULL"},
                 {"PRIMARY KEY (`grup_id`, `kontr_id`)"},
                 {idx("CREATE INDEX `kontr_gr_kontr` ON `kontr_gr` (`kontr_id`, `grup_id`)")}});
    // Base layout: `user_id`, `waluta_b`, `dozaplaty_b`, `pozdozapl_b` and `data_dost_dok` come
    // with upgrade step 4.
    t.push_back({"dokument",
                 {key("dok_id"), "`dok_typ` INTEGER NOT NULL", S("`numer` WVARCHAR(40) NOT NULL", "`numer` VARCHAR(40) NOT NULL"),
                  "`num_num` INTEGER", "`num_rok_mies` INTEGER NOT NULL", "`datasprz` DATE", "`datawyst` DATE",
                  "`termin` DATE", "`kontr_id` INTEGER", S("`waluta` WVARCHAR(3)", "`waluta` CHAR(3)"),
                  S("`jezyk` INTEGER(11)", "`jezyk` INTEGER"), "`dozaplaty` NUMERIC(12,2)", "`pozdozapl` NUMERIC(12,2)",
                  S("`fileblob` BLOB", "`fileblob` LONGBLOB"), "`guid` VARCHAR(38) NOT NULL"},
                 pk("`dok_id`"),
                 {idx("CREATE INDEX `dok_nabywca` ON `dokument` (`kontr_id`, `datawyst`, `dok_id`)"),
                  idx("CREATE INDEX `dok_datawyst_old` ON `dokument` (`datawyst`, `numer`, `dok_id`)"),
                  idx("CREATE INDEX `dok_datawyst` ON `dokument` (`datawyst`, `dok_typ`, `num_num`, `numer`, `dok_id`)"),
                  idx("CREATE INDEX `dok_numer_old` ON `dokument` (`numer`, `datawyst`, `dok_id`)"),
                  idx("CREATE INDEX `dok_numer` ON `dokument` (`num_rok_mies`, `dok_typ`, `num_num`, `numer`, `dok_id`)"),
                  idx("CREATE INDEX `dok_termin` ON `dokument` (`termin`, `datawyst`, `dok_id`)"),
                  idx("CREATE INDEX `dok_pozdozapl` ON `dokument` (`pozdozapl`, `dok_id`)"),
                  idx("CREATE UNIQUE INDEX `dok_guid` ON `dokument` (`guid`)")}});
    // Both text columns compare without regard to case on SQLite. MySQL stores the price as an
    // exact decimal with two places, SQLite as a floating-point number.
    t.push_back({"paymenttype",
                 {key("paymenttype_id"), nc(s ? "`name` WVARCHAR(50) NOT NULL" : "`name` VARCHAR(50) NOT NULL"),
                  nc(s ? "`description` WTEXT" : "`description` TEXT"),
                  S("`price` FLOAT NOT NULL", "`price` NUMERIC(12,2) NOT NULL")},
                 pk("`paymenttype_id`"),
                 {}});
    // Base layout: `amount` is widened to NUMERIC(14,4) by an upgrade step (WidenPaymentAmounts).
    t.push_back({"payment",
                 {key("paym_id"), "`paymenttype_id` INTEGER NOT NULL", "`user_id` INTEGER NOT NULL",
                  "`doc_id` INTEGER NOT NULL", "`order_id` INTEGER", "`kontr_id` INTEGER", "`added` DATETIME NOT NULL",
                  "`amount` NUMERIC(12,4) NOT NULL", S("`currency` CHAR(3)", "`currency` CHAR(3) NOT NULL"),
                  "`confirmed` DATETIME", "`confirmed_by` INTEGER", nc(s ? "`comments` WTEXT" : "`comments` TEXT")},
                 pk("`paym_id`"),
                 {idx("CREATE INDEX `payment_paymenttype_id` ON `payment` (`paymenttype_id`)"),
                  idx("CREATE INDEX `payment_user_id` ON `payment` (`user_id`)"),
                  idx("CREATE INDEX `payment_doc_id` ON `payment` (`doc_id`)"),
                  idx("CREATE INDEX `payment_order_id` ON `payment` (`order_id`)"),
                  idx("CREATE INDEX `payment_kontr_id` ON `payment` (`kontr_id`)"),
                  idx("CREATE INDEX `payment_added` ON `payment` (`added`)"),
                  idx("CREATE INDEX `payment_confirmed` ON `payment` (`confirmed`)")}});
    // `created` is filled by the database when an insert leaves it out. MySQL uses TIMESTAMP for
    // it, since older servers accept CURRENT_TIMESTAMP as a default for that type alone. The MySQL
    // index covers the first 50 characters of the name.
    t.push_back({"towgrupa",
                 {key("towgr_id"), "`rootgr_id` INTEGER NOT NULL DEFAULT 0",
                  nc(s ? "`nazwa` WVARCHAR(100) NOT NULL" : "`nazwa` VARCHAR(100) NOT NULL"),
                  S("`created` DATETIME DEFAULT CURRENT_TIMESTAMP", "`created` TIMESTAMP DEFAULT CURRENT_TIMESTAMP"),
                  nc(s ? "`comments` WTEXT" : "`comments` TEXT")},
                 pk("`towgr_id`"),
                 {s ? idx("CREATE INDEX `index_towgr_nazwa` ON `towgrupa` (`nazwa` COLLATE UTF16NoCase)")
                    : idx("CREATE INDEX `index_towgr_nazwa` ON `towgrupa` (`nazwa`(50))")}});
    // Links products and groups, many to many. The index leads with the group, which suits listing
    // the products of one group. It is not unique, so the table itself accepts a repeated pair.
    t.push_back({"towar_towgrupa",
                 {"`towgr_id` INTEGER NOT NULL", "`towar_id` INTEGER NOT NULL",
                  S("`created` DATETIME DEFAULT CURRENT_TIMESTAMP", "`created` TIMESTAMP DEFAULT CURRENT_TIMESTAMP")},
                 {},
                 {idx("CREATE INDEX `index_grupa_towar` ON `towar_towgrupa` (`towgr_id`, `towar_id`)")}});
    // `added_by` refers to `user`, a table of the connection layer's set, which
    // CreateMissingTables handles before this one. `name` is unique but may be NULL, and several
    // rows without a name are allowed. The currency defaults to PLN when an insert leaves it out.
    t.push_back({"storage",
                 {key("stor_id"), S("`symbol` WVARCHAR (8) NOT NULL", "`symbol` VARCHAR(8) NOT NULL"),
                  S("`name` WVARCHAR (100) UNIQUE", "`name` VARCHAR(100) UNIQUE"),
                  S("`currency` CHAR (3) NOT NULL DEFAULT 'PLN'", "`currency` CHAR(3) NOT NULL DEFAULT 'PLN'"),
                  "`description` " + wtext, "`address` " + wtext,
                  S("`added` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP", "`added` TIMESTAMP DEFAULT CURRENT_TIMESTAMP"),
                  refRC("`added_by` INTEGER NOT NULL", "`user` (`user_id`)")},
                 pk("`stor_id`"),
                 {idx("CREATE INDEX `index_storage_symbol` ON `storage` (`symbol`)")}});
    // On SQLite these rows hold on to their warehouse: it cannot be deleted while any are left,
    // and a change of its id is carried over to them.
    t.push_back({"storedocnum",
                 {key("num_id"), refRC("`stor_id` INTEGER NOT NULL", "`storage` (`stor_id`)"),
                  "`stordoc_type` INTEGER NOT NULL", "`rok_mies` INTEGER NOT NULL", "`num` INTEGER NOT NULL"},
                 pk("`num_id`"),
                 {}});
    // The product reference differs from the others: it also forbids changing a product's id while
    // stock refers to it, which is why it is built with `ref` and not `refRC`. The quantity starts
    // at 0 when an insert gives none and keeps four decimal places.
    t.push_back({"storeprod",
                 {key("storeprod_id"), refRC("`stor_id` INTEGER NOT NULL", "`storage` (`stor_id`)"),
                  s ? ref("`prod_id` INTEGER NOT NULL", "`towar` (`towar_id`) ON DELETE RESTRICT ON UPDATE RESTRICT")
                    : QString("`prod_id` INTEGER NOT NULL"),
                  S("`added` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP", "`added` TIMESTAMP NULL DEFAULT CURRENT_TIMESTAMP"),
                  refRC("`added_by` INTEGER NOT NULL", "`user` (`user_id`)"), "`made` DATE", "`expiry` DATE",
                  "`quantity` DECIMAL (12, 4) NOT NULL DEFAULT 0", S("`place` WVARCHAR (30)", "`place` VARCHAR (30)"),
                  S("`package` WVARCHAR (30)", "`package` VARCHAR (30)"),
                  S("`serialnum` WVARCHAR (50)", "`serialnum` VARCHAR (50)"), "`comments` " + wtext},
                 pk("`storeprod_id`"),
                 {idx("CREATE INDEX `index_storeprod_prod` ON `storeprod` (`stor_id`, `prod_id`, `storeprod_id`)")}});
    // `kontradr_id`, `datawyk` and `comments` are written by warehouse documents; they follow
    // the base columns so that databases that gained them later have the same layout.
    t.push_back({"storedoc",
                 {key("stordoc_id"), refRC("`stor_id` INTEGER NOT NULL", "`storage` (`stor_id`)"),
                  refRC("`kontr_id` INTEGER", "`kontrahent` (`kontr_id`)"),
                  S("`related_doc` WVARCHAR (50)", "`related_doc` VARCHAR (50)"),
                  S("`numer` WVARCHAR (40)", "`numer` VARCHAR (40)"), "`num_num` INTEGER NOT NULL",
                  "`num_rok_mies` INTEGER NOT NULL", "`stordoc_type` INTEGER NOT NULL", "`datawyst` DATE NOT NULL",
                  S("`currency` WVARCHAR (3) NOT NULL", "`currency` CHAR (3) NOT NULL"),
                  S("`added` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP", "`added` TIMESTAMP DEFAULT CURRENT_TIMESTAMP"),
                  refRC("`added_by` INTEGER NOT NULL", "`user` (`user_id`)"),
                  refRC("`kontradr_id` INTEGER", "`kontr_adr` (`kontradr_id`)"), "`datawyk` DATE", "`comments` " + wtext},
                 pk("`stordoc_id`"),
                 {idx("CREATE INDEX `index_storedoc_num` ON `storedoc` (`stordoc_type`, `num_rok_mies`, `num_num`)")}});
    // `symbol` and `name` are written by warehouse documents, as `kontradr_id` above.
    t.push_back({"stordoc_item",
                 {key("stordocitem_id"),
                  s ? ref("`stordoc_id` INTEGER NOT NULL", "`storedoc` (`stordoc_id`) ON DELETE CASCADE ON UPDATE CASCADE")
                    : QString("`stordoc_id` INTEGER NOT NULL"),
                  refRC("`storprod_id` INTEGER NOT NULL", "`storeprod` (`storeprod_id`)"),
                  "`quantity` DECIMAL (12, 4) NOT NULL", S("`unit` WVARCHAR (50) NOT NULL", "`unit` VARCHAR (50) NOT NULL"),
                  "`currency` CHAR (3)", "`price` DECIMAL (12, 4)", "`isbrutto` BOOLEAN", "`vatrate` DECIMAL (6, 4)",
                  S("`symbol` WVARCHAR (50)", "`symbol` VARCHAR (50)"), "`name` " + wtext},
                 pk("`stordocitem_id`"),
                 {}});
    // `storedoc` above already refers to this table. SQLite does not look for the target when a
    // table is created, only when rows change, so the order of the two scripts does no harm.
    t.push_back({"kontr_adr",
                 {key("kontradr_id"), refRC("`kontr_id` INTEGER NOT NULL", "`kontrahent` (`kontr_id`)"),
                  nc(s ? "`nazwa` WVARCHAR (200) NOT NULL" : "`nazwa` VARCHAR (200) NOT NULL"),
                  nc(s ? "`adres` WVARCHAR (200) NOT NULL" : "`adres` VARCHAR (200) NOT NULL"),
                  S("`kod` WVARCHAR (10)", "`kod` VARCHAR (10)"),
                  nc(s ? "`miejscowosc` WVARCHAR (50)" : "`miejscowosc` VARCHAR (50)"),
                  S("`kraj` WVARCHAR (2)", "`kraj` VARCHAR (2)"), S("`nip` WVARCHAR (20)", "`nip` VARCHAR (20)"),
                  "`ukryty` BOOL NOT NULL DEFAULT 0",
                  S("`added` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP", "`added` TIMESTAMP DEFAULT CURRENT_TIMESTAMP")},
                 pk("`kontradr_id`"),
                 {}});
    // This script and the next come from functions outside the unnamed namespace, so other code
    // can obtain the very same definition and the layout is written down once.
    t.push_back(KsefDokumentScript(d));
    t.push_back(KontrahentWlScript(d));
    return t;
}

} // namespace

const TScriptSet& ManagerScripts(TDbDialect dialect)
{
    // Both sets are built on the first call and live until the program ends, so the returned
    // reference and pointers to its scripts stay valid. The initialisation of such statics is
    // thread-safe in C++.
    static const TScriptSet sqlite(TDbDialect::SQLite, SqliteManager());
    static const TScriptSet mysql(TDbDialect::MySQL, MysqlManager());
    return dialect == TDbDialect::SQLite ? sqlite : mysql;
}

const TScriptSet& AppScripts(TDbDialect dialect)
{
    // AppTables runs once per dialect, on the first call, and later calls return the finished set.
    // Callers that need a changed layout take a copy through WithColumnsAfter.
    static const TScriptSet sqlite(TDbDialect::SQLite, AppTables(TDbDialect::SQLite));
    static const TScriptSet mysql(TDbDialect::MySQL, AppTables(TDbDialect::MySQL));
    return dialect == TDbDialect::SQLite ? sqlite : mysql;
}

// ---------------------------------------------------------------------------------------------

QStringList ExistingTables(const QSqlDatabase& db)
{
    // Copies of a QSqlDatabase share one connection; this one is made because ExecSql needs a
    // handle it may modify while the parameter is const.
    QSqlDatabase handle = db;
    QSqlQuery q = ExecSql(handle, TDbDialect(db).TablesSql());
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

namespace {

// The texts are UTF-8 literals and have to go through QString::fromUtf8 when bound, or the Polish
// letters would be damaged.
struct TPermissionRow {
    int id;
    const char* title;
    const char* description;
};

// The numbers are those of Perm::ManagePermissions, BrowseUsers and ManageUsers. Existing
// databases store them in `role_permission`, so a number must not be given a new meaning. A row
// added here reaches only databases where `permission` is created afterwards.
const TPermissionRow kManagerPermissions[] = {
    {1, "Zarządzanie uprawnieniami", "Pozwala decydować jakie uprawnienia otrzymują użytkownicy"},
    {2, "Przeglądanie użytkowników", "Można przeglądać dane użytkowników"},
    {3, "Zarządzanie użytkownikami", "Pozwala dodawać użytkowników, usuwać i zmieniać ich dane, hasła i ustawienia"},
};

// The rights over customers (1000 to 1004) and orders (1010 to 1014), matching the Perm constants.
// They are kept apart from the list above because the connection layer seeds its own three rights
// and the application adds these through the callback.
const TPermissionRow kAppPermissions[] = {
    {1000, "Tworzenie kontrahentów", "Pozwala dopisywać nowych kontrahentów"},
    {1001, "Przeglądanie dowolnych kontrahentów", "Pozwala przeglądać dane wszystkich kontrahentów"},
    {1002, "Edycja dowolnych kontrahentów", "Pozwala zmieniać dane wszystkich kontrahentów"},
    {1003, "Przeglądanie własnych kontrahentów", "Pozwala przeglądać dane własnych kontrahentów"},
    {1004, "Edycja własnych kontrahentów", "Pozwala zmieniać dane własnych kontrahentów"},
    {1010, "Tworzenie zamówień", "Pozwala dodawać nowe zamówienia"},
    {1011, "Przeglądanie dowolnych zamówień", "Pozwala przeglądać wszystkie zamówienia"},
    {1012, "Edycja dowolnych zamówień", "Pozwala zmieniać dane wszystkich zamówień"},
    {1013, "Przeglądanie własnych zamówień", "Pozwala przeglądać wszystkie zamówienia"},
    {1014, "Edycja własnych zamówień", "Pozwala zmieniać dane własnych zamówień"},
};

// Also handed to the callback of CreateMissingTables, which can run it with its own values. The
// placeholders are filled in the order id, title, description.
const QString kPermissionInsert =
    QStringLiteral("INSERT INTO `permission` (`perm_id`, `title`, `description`) VALUES (:p1, :p2, :p3)");
const QString kRolePermissionInsert =
    QStringLiteral("INSERT INTO `role_permission` (`perm_id`, `role_id`) VALUES (:p1, :p2)");

// Seed rows of the connection layer's own tables.
void SeedManagerTable(QSqlDatabase& db, const QString& table)
{
    if (table == QLatin1String("lang")) {
        // The ids are written out instead of generated because the first user, seeded below,
        // refers to language 1, Polish.
        const QString sql = QStringLiteral(
            "INSERT INTO `lang` (`lang_id`, `symb`, `englishname`, `nativename`) VALUES (:p1, :p2, :p3, :p4)");
        ExecBound(db, sql, {1, "PL", "Polish", "Polski"});
        ExecBound(db, sql, {2, "EN", "English", "English"});
        ExecBound(db, sql, {3, "DE", "German", "Deutsch"});
    } else if (table == QLatin1String("user")) {
        // Null QString variants are bound as SQL NULL, which `pass`, `emailbox`, `signature` and
        // `loggedin` allow. `firstname` and `created` are NOT NULL and get values; the creation
        // time is the local time as text. User 1 is the one the `user_role` row below links to
        // role 1.
        ExecBound(db,
                     QStringLiteral("INSERT INTO `user` (`user_id`, `lang_id`, `pass`, `emailbox`, `signature`, "
                                    "`firstname`, `lastname`, `created`, `loggedin`, `enabled`) "
                                    "VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10)"),
                     {1, 1, QVariant(QMetaType(QMetaType::QString)), QVariant(QMetaType(QMetaType::QString)),
                      QVariant(QMetaType(QMetaType::QString)), QStringLiteral("Administrator"), QString(""),
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                      QVariant(QMetaType(QMetaType::QString)), 1});
    } else if (table == QLatin1String("role")) {
        // Role 1 is the number that the `user_role` seed and the grants in CreateMissingTables
        // use, so the three have to stay the same.
        ExecBound(db, QStringLiteral("INSERT INTO `role` (`role_id`, `name`, `description`) VALUES (:p1, :p2, :p3)"),
                     {1, QStringLiteral("Administrator"), QVariant(QMetaType(QMetaType::QString))});
    } else if (table == QLatin1String("user_role")) {
        // Makes the seeded user an administrator; user and role are both number 1.
        ExecBound(db, QStringLiteral("INSERT INTO `user_role` (`role_id`, `user_id`) VALUES (:p1, :p2)"), {1, 1});
    }
}

} // namespace

QStringList CreateMissingTables(QSqlDatabase& db, const TScriptSet& manager, const TScriptSet& app,
                                const TCreateTableCallback& onCreated, const TLogFn& log)
{
    // Taken once, before anything is created, so the decision about what is missing does not
    // change while the work goes on.
    const QStringList existing = ExistingTables(db);
    // Compares names without regard to case and accepts a listed name in backquotes, so "User" and
    // "`user`" both count as the table `user`.
    auto exists = [&](const QString& name) {
        for (const QString& e : existing) {
            if (e.compare(name, Qt::CaseInsensitive) == 0 ||
                e.compare(QLatin1Char('`') + name + QLatin1Char('`'), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    // Holds pointers into the two sets, which must outlive this call and stay unchanged. The
    // connection layer's tables come first, then the application's, in script order. Scripts whose
    // name starts with an underscore are left out.
    std::vector<const TTableScript*> missing;
    for (const TScriptSet* set : {&manager, &app})
        for (const TTableScript& s : set->Scripts())
            if (!s.name.startsWith(QLatin1Char('_')) && !exists(s.name))
                missing.push_back(&s);
    // The common case at start-up: no transaction is opened, nothing is logged and the result is
    // empty.
    if (missing.empty())
        return {};

    // The dialect of the first set is used for the statements of both, so the two sets have to
    // belong to the same dialect, and to that of `db`.
    const TDbDialect dialect = manager.Dialect();
    QStringList created;
    // Covers the new tables, their seed rows and whatever the callback writes. SQLite can undo a
    // CREATE TABLE like any other change, so there a failure takes tables and rows back together.
    TDbTransaction tr(db);
    try {
        if (log)
            log(QStringLiteral("Creating missing tables."));
        // The statements stop at the first error, which the script reports as a whole.
        try {
            // All missing tables are created before the first row is inserted, so a seed or the
            // callback may use any of them regardless of its place in the list.
            for (const TTableScript* s : missing)
                for (const QString& stmt : s->Statements(dialect))
                    ExecSql(db, stmt);
        } catch (const KvError& e) {
            if (log) {
                log(QStringLiteral("ScriptCreate: ") + e.message());
                log(QStringLiteral("Script execution interrupted. Error count: 1"));
            }
            // The caller sees one fixed message for the whole script; the statement's own message
            // and detail are joined in the detail, separated by a line break.
            throw KvError(QStringLiteral("Skrypt FCreateScriptComp zawiera błędy."), e.message() + QLatin1Char('\n') + e.detail());
        }
        for (const TTableScript* s : missing) {
            QString statement;
            // Has comes first because Script throws for an unknown name. The address check makes
            // this true only for a script that is itself part of `manager`; an application script
            // with the same name is not seeded as one of the connection layer's.
            const bool managerTable = manager.Has(s->name) && &manager.Script(s->name) == s;
            if (managerTable)
                SeedManagerTable(db, s->name);
            if (managerTable && s->name == QLatin1String("permission")) {
                if (log)
                    log(QStringLiteral("Preparing default permissions."));
                for (const TPermissionRow& p : kManagerPermissions)
                    ExecBound(db, kPermissionInsert,
                                 {p.id, QString::fromUtf8(p.title), QString::fromUtf8(p.description)});
                // Passed on so that the callback can add the application's rights with the same
                // statement. For most tables `statement` stays empty.
                statement = kPermissionInsert;
            } else if (managerTable && s->name == QLatin1String("role_permission")) {
                if (log)
                    log(QStringLiteral("Assigning permissions to administrator role."));
                QSqlQuery q = ExecSql(db, QStringLiteral("SELECT `perm_id` FROM `permission`"));
                // The ids are read to the end before the first insert, so the inserts do not run
                // while the query is still being stepped through on the same connection.
                QList<QVariant> ids;
                while (q.next())
                    ids << q.value(0);
                // Role 1 gets all rights present at this moment. When `permission` was created in
                // the same run with SeedApplicationTable as the callback, that is 3 plus 10, so 13
                // rows; when it already existed, whatever it holds is granted.
                for (const QVariant& id : ids)
                    ExecBound(db, kRolePermissionInsert, {id, 1});
                statement = kRolePermissionInsert;
            }
            // Called once per new table, after its own seed rows and before the next table is
            // handled. This timing lets rights added for `permission` be there when
            // `role_permission` is seeded.
            if (onCreated)
                onCreated(db, statement, s->name);
            created << s->name;
        }
        // Reached only when all statements, seeds and callbacks went through.
        tr.Commit();
    } catch (const KvError&) {
        // Logged and passed on unchanged, so the caller still gets the original message and
        // detail. The closing "done" line is written only on success.
        if (log)
            log(QStringLiteral("Creating missing tables interrupted with error."));
        throw;
    }
    if (log)
        log(QStringLiteral("Creating missing tables done."));
    return created;
}

// Takes the same arguments as the callback of CreateMissingTables and is meant for a table that
// has just been created: it does not look for existing rows, so a second run would collide with
// the keys. A table name without a branch here gets no rows. Names are compared exactly, in lower
// case.
void SeedApplicationTable(QSqlDatabase& db, const QString& statement, const QString& table)
{
    if (table == QLatin1String("permission")) {
        // An empty `statement` falls back to the insert used for the connection layer's rights, so
        // the function also works when called on its own.
        const QString sql = statement.isEmpty() ? kPermissionInsert : statement;
        for (const TPermissionRow& p : kAppPermissions)
            ExecBound(db, sql, {p.id, QString::fromUtf8(p.title), QString::fromUtf8(p.description)});
    } else if (table == QLatin1String("vat")) {
        struct Row {
            double stawka;
            const char* skrot;
            const char* opis;
            bool enabled;
        };
        // Rates are fractions: 0.23 is stored for "23%". The entries without a percentage need a
        // key as well, since `stawka` is the primary key, and use -1, -2 and -3; code that
        // calculates with a rate has to treat negative ones separately. The rates 22%, 7% and 3%
        // are stored as not enabled.
        static const Row rows[] = {
            {0.22, "22%", "22%", false}, {0.07, "7%", "7%", false}, {0.03, "3%", "3%", false},
            {0, "0%", "0%", true}, {-1, "ZW", "zwolniony", true}, {-2, "NP", "nie podlega opodatkowaniu", true},
            {-3, "  ", "bez rozliczania VAT", true}, {0.23, "23%", "23%", true}, {0.08, "8%", "8%", true},
            {0.05, "5%", "5%", true},
        };
        const QString sql =
            QStringLiteral("INSERT INTO `vat` (`stawka`, `skrot`, `opis`, `enabled`) VALUES (:p1, :p2, :p3, :p4)");
        for (const Row& r : rows)
            ExecBound(db, sql, {r.stawka, QString::fromUtf8(r.skrot), QString::fromUtf8(r.opis), r.enabled ? 1 : 0});
    } else if (table == QLatin1String("waluta")) {
        struct Row {
            const char* code;
            const char* name;
            const char* symbol;
            int format;
            int negformat;
            const char* thousand;
            const char* decimal;
        };
        // The code is the primary key and has three letters. Each separator is a single character,
        // as the one-character columns demand; the space used by several currencies is a real
        // value, not a missing one.
        static const Row rows[] = {
            {"USD", "Dolar amerykański", "$", 0, 0, "'", "."},  {"CHF", "Frank szwajcarski", "fr.", 2, 2, " ", "."},
            {"PLN", "Złoty polski", "zł", 3, 8, " ", ","},      {"SEK", "Korona szwedzka", "kr", 3, 8, ".", ","},
            {"BYN", "Rubel białoruski", "Br", 3, 8, " ", ","},  {"EUR", "Euro", "€", 3, 8, ".", ","},
            {"GBP", "Funt brytyjski", "£", 0, 1, ",", "."},     {"CZK", "Korona czeska", "Kč", 3, 8, " ", ","},
            {"JPY", "Jen", "¥", 0, 1, ",", "."},                {"UAH", "Hrywna", "₴", 1, 5, " ", ","},
            {"RUB", "Rubel rosyjski", "₽", 3, 8, " ", ","},
        };
        const QString sql = QStringLiteral("INSERT INTO `waluta` (`oznaczenie`, `nazwa`, `symbol`, `format`, "
                                           "`negformat`, `thousandsep`, `decimalsep`) "
                                           "VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7)");
        // Names and symbols hold letters outside Latin-1, such as "zł" and "₴", and need fromUtf8.
        // Codes and separators are converted as Latin-1, so a separator beyond that range would
        // have to change the conversion too.
        for (const Row& r : rows)
            ExecBound(db, sql,
                         {QString::fromLatin1(r.code), QString::fromUtf8(r.name), QString::fromUtf8(r.symbol),
                          r.format, r.negformat, QString::fromLatin1(r.thousand), QString::fromLatin1(r.decimal)});
    } else if (table == QLatin1String("jm")) {
        // The position decides the id: "sztuka" becomes 1, "kg" 2 and "tona" 5. The translations
        // for `jml` refer to these numbers, so new units belong at the end, with the loop bound
        // raised to match.
        const char* names[] = {"sztuka", "kg", "metr kwadr.", "metr sześc.", "tona"};
        const QString sql = QStringLiteral("INSERT INTO `jm` (`jm_id`, `tekst`) VALUES (:p1, :p2)");
        for (int i = 0; i < 5; ++i)
            ExecBound(db, sql, {i + 1, QString::fromUtf8(names[i])});
    } else if (table == QLatin1String("jml")) {
        struct Row {
            int id;
            const char* lang;
            const char* text;
        };
        // The first number is the unit's id from the list above: 3 is "metr kwadr.", hence "square
        // meter". A unit may lack a language; "kg" has rows for RU and FR only. A repeated pair of
        // id and language would break the primary key.
        static const Row rows[] = {
            {1, "DE", "Stück"},        {1, "EN", "piece"},       {1, "RU", "штука"},           {1, "FR", "pièce"},
            {2, "RU", "килограмм"},    {2, "FR", "kg"},          {3, "DE", "Quadratmeter"},    {3, "EN", "square meter"},
            {3, "RU", "квадратный метр"}, {3, "FR", "mètre carré"}, {4, "DE", "Kubikmeter"}, {4, "EN", "cubic meter"},
            {4, "RU", "кубометр"},     {4, "FR", "mètre cube"},  {5, "DE", "Tonne"},           {5, "EN", "ton"},
            {5, "RU", "тонна"},        {5, "FR", "tonne"},
        };
        const QString sql = QStringLiteral("INSERT INTO `jml` (`jm_id`, `jezyk`, `tekst`) VALUES (:p1, :p2, :p3)");
        for (const Row& r : rows)
            ExecBound(db, sql, {r.id, QString::fromLatin1(r.lang), QString::fromUtf8(r.text)});
    } else if (table == QLatin1String("formaplatn")) {
        // Names only the two columns of the base layout, because the others are added by later
        // upgrade steps and do not exist yet when this runs. The ids 1 and 2 are used by the
        // translations below.
        const QString sql = QStringLiteral("INSERT INTO `formaplatn` (`forma_id`, `tekst`) VALUES (:p1, :p2)");
        ExecBound(db, sql, {1, QStringLiteral("gotówka")});
        ExecBound(db, sql, {2, QStringLiteral("przelew")});
    } else if (table == QLatin1String("formatplatnl")) {
        struct Row {
            int id;
            const char* lang;
            const char* text;
        };
        // 1 is "gotówka" and 2 is "przelew", as inserted for `formaplatn`, so the numbers in both
        // places have to change together.
        static const Row rows[] = {
            {1, "DE", "Bargeld"}, {1, "EN", "cash"},     {1, "FR", "espèces"},
            {2, "DE", "Überweisung"}, {2, "EN", "transfer"}, {2, "FR", "virement"},
        };
        const QString sql =
            QStringLiteral("INSERT INTO `formatplatnl` (`forma_id`, `jezyk`, `tekst`) VALUES (:p1, :p2, :p3)");
        for (const Row& r : rows)
            ExecBound(db, sql, {r.id, QString::fromLatin1(r.lang), QString::fromUtf8(r.text)});
    }
}

static QStringList TableColumns(QSqlDatabase& db, const QString& table)
{
    QStringList out;
    // Qt returns an empty record for a table it cannot find, so the list is then empty as well.
    const QSqlRecord rec = db.record(table);
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

// Can be run again at any time: columns already there are passed over, and the result lists only
// those added now, as "table.column". Run it after the tables are created, because `owner_id` of
// `kontrahent` is not in the script and even a new database gets it here.
QStringList EnsureExtraColumns(QSqlDatabase& db, TDbDialect dialect)
{
    struct Extra {
        const char* table;
        const char* column;
        const char* definition = nullptr; // when the table's script does not hold the column
    };
    // `owner_id` of a customer: the user who created it, for the rights over own customers;
    // rows from before it have none.
    static const Extra extras[] = {
        {"storedoc", "kontradr_id"}, {"storedoc", "datawyk"}, {"storedoc", "comments"},
        {"stordoc_item", "symbol"},  {"stordoc_item", "name"}, {"kontrahent", "owner_id", "`owner_id` INTEGER"},
    };
    QStringList added;
    const TScriptSet& app = AppScripts(dialect);
    for (const Extra& e : extras) {
        const QString table = QString::fromLatin1(e.table);
        const QString column = QString::fromLatin1(e.column);
        // A table that does not exist is left to CreateMissingTables and is no error here.
        if (!ExistingTables(db).contains(table, Qt::CaseInsensitive))
            continue;
        // The columns are read from the database for each entry, so a column added in an earlier
        // round is seen.
        if (TableColumns(db, table).contains(column, Qt::CaseInsensitive))
            continue;
        // Without a definition of its own, the column is taken from the table's script: `storedoc`
        // and `datawyk` give "`datawyk` DATE". Existing rows get NULL in a new column, so these
        // definitions must allow NULL; on SQLite that is also what permits adding `kontradr_id`
        // with its reference.
        const QString def = e.definition ? QString::fromLatin1(e.definition) : app.Script(table).ColumnDef(column);
        ExecSql(db, QStringLiteral("ALTER TABLE `%1` ADD COLUMN %2").arg(table, def));
        // Recorded only after the statement succeeded. If a later one fails, the columns added so
        // far are skipped on the next run and the work continues from there.
        added << table + QLatin1Char('.') + column;
    }
    return added;
}
