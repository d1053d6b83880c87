/*
 * Helpers for the storage tests on SQLite and on a MariaDB server: they make databases, fill them
 * from SQL text, and turn schemas and rows into strings that can be compared. DescribeSchema and
 * TableRows reduce both dialects to one form, so a migrated copy can be set against its source.
 * DumpDatabase and LoadDump share a format of one statement per line, which Literal and OneLine
 * keep intact. Connections are registered with Qt by name; RemoveQtConnection releases a name, and
 * needs the caller's own handles and queries gone first. Server addresses come from the
 * environment through ServerParams, and BuildOldDatabase brings the schema to a chosen upgrade
 * step for fixtures.
 */
#include "storagetest.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "document/kverror.h"
#include "storage/dbupgrade.h"
#include "storage/sqlitecollation.h"

namespace {

// Failure throws KvError with the driver's text and the statement, so a bad line of a dump or a
// sample insert can be identified.
void Exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw KvError(q.lastError().text(), sql);
}

// Names of the indexes that the table scripts create, gathered from both dialects. DescribeSchema
// uses them on the server to tell a named index from one whose name the server chose. Repeated
// names do no harm, as the list is only searched.
QStringList ScriptIndexNames()
{
    QStringList names{QStringLiteral("numer_symbol"), QStringLiteral("dok_numer")};
    static const QRegularExpression re(QStringLiteral("CREATE (?:UNIQUE )?INDEX `([^`]+)`"));
    for (TDbDialect d : {TDbDialect::SQLite, TDbDialect::MySQL})
        for (const TScriptSet* set : {&ManagerScripts(d), &AppScripts(d)})
            for (const TTableScript& t : set->Scripts())
                for (const QString& i : t.indexes) {
                    // An index text that does not match the pattern is passed over and adds no
                    // name.
                    const auto m = re.match(i);
                    if (m.hasMatch())
                        names << m.captured(1);
                }
    return names;
}

// Gives a value the same text whichever driver returned it. The type checks must come before the
// number test, because a blob or date would otherwise be compared in its driver's own text form.
QString Normalise(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("x'") + QString::fromLatin1(v.toByteArray().toHex()) + QLatin1Char('\'');
    // A driver with real date types yields a QDate here, while SQLite hands back stored text; ISO
    // form makes both read 2019-03-01.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString s = v.toString();
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?(e-?[0-9]+)?$"));
    // Text that looks like a number is treated as one, so 12.50 from one driver and 12.5 from
    // another both give 12.5. Seven significant digits take part in the comparison: 123.4567891
    // reads as 123.4568.
    if (number.match(s).hasMatch())
        return QString::number(s.toDouble(), 'g', 7);
    return s;
}

} // namespace

// Closes a named connection and takes it off Qt's list, so the name can be used again. A name that
// was never added passes through without effect.
void RemoveQtConnection(const QString& name)
{
    {
        // The handle lives in its own block because removeDatabase() warns that the connection is
        // still in use while a QSqlDatabase copy exists. The false keeps the lookup from opening a
        // closed connection.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Reads the columns and indexes of each table into strings. Without types a column is its name
// plus a PK mark, which suits a comparison across dialects; withTypes adds the type, NOT NULL and,
// on SQLite, foreign keys, and so suits databases of one dialect. Index descriptions look like
// U:dok_typ,numer for a unique index and I:kontr_id for a plain one.
TSchemaShape DescribeSchema(QSqlDatabase& db, bool withTypes)
{
    TSchemaShape shape;
    const QStringList scriptIndexes = ScriptIndexNames();
    if (db.driverName() == QLatin1String("QSQLITE")) {
        QSqlQuery t(db);
        t.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"));
        QStringList tables;
        while (t.next())
            tables << t.value(0).toString();
        for (const QString& table : tables) {
            QSqlQuery c(db);
            // The fields of table_info used below are 1 name, 2 type, 3 not-null flag and 5
            // position in the primary key. That position is nonzero for each column of a composite
            // key, so all of them get the PK mark.
            c.exec(QStringLiteral("PRAGMA table_info(`%1`)").arg(table));
            QStringList cols;
            while (c.next()) {
                QString col = c.value(1).toString();
                if (withTypes)
                    col += QLatin1Char(' ') + c.value(2).toString().toUpper() +
                           (c.value(3).toInt() ? QStringLiteral(" NN") : QString()) +
                           (c.value(5).toInt() ? QStringLiteral(" PK") : QString());
                else if (c.value(5).toInt())
                    col += QStringLiteral(" PK");
                cols << col;
            }
            if (withTypes) {
                QSqlQuery f(db);
                f.exec(QStringLiteral("PRAGMA foreign_key_list(`%1`)").arg(table));
                // Fields 3, 2 and 4 are the own column, the parent table and the parent column; 5
                // and 6 are the update and delete actions. The entries go into the column list,
                // after the real columns.
                while (f.next())
                    cols << QStringLiteral("FK %1->%2(%3) %4 %5")
                                .arg(f.value(3).toString(), f.value(2).toString(), f.value(4).toString(),
                                     f.value(5).toString(), f.value(6).toString());
            }
            shape.columns[table] = cols;
            QSqlQuery il(db);
            il.exec(QStringLiteral("PRAGMA index_list(`%1`)").arg(table));
            QMap<QString, QString> idx;
            QList<QStringList> list;
            // The list is read to its end before index_info is queried. Kept are the name, the
            // unique flag and the origin: c for CREATE INDEX, u for a UNIQUE constraint, pk for
            // the primary key.
            while (il.next())
                list << QStringList{il.value(1).toString(), il.value(2).toString(), il.value(3).toString()};
            for (const QStringList& i : list) {
                // The primary key is already shown by the PK mark on its columns.
                if (i[2] == QLatin1String("pk"))
                    continue;
                QSqlQuery ii(db);
                ii.exec(QStringLiteral("PRAGMA index_info(`%1`)").arg(i[0]));
                QStringList icols;
                while (ii.next())
                    icols << ii.value(2).toString();
                const QString desc = (i[1] == QLatin1String("1") ? QStringLiteral("U:") : QStringLiteral("I:")) +
                                     icols.join(QLatin1Char(','));
                // SQLite invents a name for the index behind a UNIQUE constraint, so the entry is
                // keyed by its columns, as in unique(symbol), and matches the key made in the
                // server branch.
                if (i[2] == QLatin1String("u"))
                    idx[QStringLiteral("unique(%1)").arg(icols.join(QLatin1Char(',')))] = desc;
                else
                    idx[i[0]] = desc;
            }
            shape.indexes[table] = idx;
        }
        return shape;
    }
    // COLUMN_KEY calls a unique key of NOT NULL columns "PRI" when a table has no primary key;
    // the real primary key is the index named PRIMARY.
    QSet<QString> primary;
    {
        QSqlQuery p(db);
        p.exec(QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.STATISTICS "
                              "WHERE TABLE_SCHEMA = DATABASE() AND INDEX_NAME = 'PRIMARY'"));
        while (p.next())
            primary.insert(p.value(0).toString() + QLatin1Char('.') + p.value(1).toString());
    }
    QSqlQuery c(db);
    c.exec(QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_KEY FROM "
                          "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                          "ORDER BY TABLE_NAME, ORDINAL_POSITION"));
    while (c.next()) {
        QString col = c.value(1).toString();
        const bool pk = primary.contains(c.value(0).toString() + QLatin1Char('.') + col);
        if (withTypes)
            col += QLatin1Char(' ') + c.value(2).toString().toUpper() +
                   (c.value(3).toString() == QLatin1String("NO") ? QStringLiteral(" NN") : QString()) +
                   (pk ? QStringLiteral(" PK") : QString());
        else if (pk)
            col += QStringLiteral(" PK");
        shape.columns[c.value(0).toString()] << col;
    }
    QSqlQuery s(db);
    s.exec(QStringLiteral("SELECT TABLE_NAME, INDEX_NAME, NON_UNIQUE, COLUMN_NAME FROM information_schema.STATISTICS "
                          "WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX"));
    // Table name, then index name, to the unique flag and the columns. The server returns one row
    // per index column, and the sort by SEQ_IN_INDEX makes the appended columns keep their order
    // within the index.
    QMap<QString, QMap<QString, QPair<bool, QStringList>>> raw;
    while (s.next()) {
        auto& e = raw[s.value(0).toString()][s.value(1).toString()];
        // NON_UNIQUE is 0 for a unique index, so the flag is inverted here.
        e.first = s.value(2).toInt() == 0;
        e.second << s.value(3).toString();
    }
    for (auto t = raw.cbegin(); t != raw.cend(); ++t) {
        QMap<QString, QString> idx;
        for (auto i = t->cbegin(); i != t->cend(); ++i) {
            if (i.key() == QLatin1String("PRIMARY"))
                continue;
            const QString desc =
                (i->first ? QStringLiteral("U:") : QStringLiteral("I:")) + i->second.join(QLatin1Char(','));
            // An index the scripts do not name is keyed by its columns, since the server picked
            // its name. The U: or I: in the description still tells whether it is unique.
            if (scriptIndexes.contains(i.key()))
                idx[i.key()] = desc;
            else
                idx[QStringLiteral("unique(%1)").arg(i->second.join(QLatin1Char(',')))] = desc;
        }
        shape.indexes[t.key()] = idx;
    }
    // A table with no index rows gets an empty entry, as the SQLite branch gives it, so that
    // shapes compare equal.
    for (const QString& table : shape.columns.keys())
        if (!shape.indexes.contains(table))
            shape.indexes[table] = {};
    return shape;
}

// Contents of the given tables as text, one string of name=value pairs per row. Entries of skip
// have the form table.column and leave out values that are expected to differ.
QMap<QString, QStringList> TableRows(QSqlDatabase& db, const QStringList& tables, const QStringList& skip)
{
    QMap<QString, QStringList> out;
    for (const QString& table : tables) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT * FROM `%1`").arg(table)))
            throw KvError(q.lastError().text());
        QStringList rows;
        while (q.next()) {
            const QSqlRecord rec = q.record();
            QStringList values;
            for (int i = 0; i < rec.count(); ++i)
                if (!skip.contains(table + QLatin1Char('.') + rec.fieldName(i)))
                    values << rec.fieldName(i) + QLatin1Char('=') + Normalise(q.value(i));
            rows << values.join(QStringLiteral("|"));
        }
        // The query has no ORDER BY, so sorting the texts makes the result independent of the
        // order in which the database returns rows.
        rows.sort();
        out[table] = rows;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

TServerParams ServerParams()
{
    // Unset variables give empty texts and port 0; ServerConnection checks valid() before it uses
    // them.
    TServerParams p;
    p.host = qEnvironmentVariable("KV_MARIADB_HOST");
    p.port = qEnvironmentVariableIntValue("KV_MARIADB_PORT");
    p.user = qEnvironmentVariable("KV_MARIADB_USER");
    p.password = qEnvironmentVariable("KV_MARIADB_PASSWORD");
    return p;
}

// Opens a server connection under connName. An empty database name connects to the server alone,
// which is needed while the test database does not exist yet. When open() fails the name stays
// registered.
static QSqlDatabase ServerConnection(const QString& connName, const QString& database)
{
    const TServerParams p = ServerParams();
    if (!p.valid())
        throw KvError(QStringLiteral("KV_MARIADB_HOST/KV_MARIADB_PORT not set: run the test through ctest, which "
                                     "starts the test server"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connName);
    db.setHostName(p.host);
    db.setPort(p.port);
    db.setUserName(p.user);
    db.setPassword(p.password);
    db.setDatabaseName(database);
    if (!db.open())
        throw KvError(db.lastError().text());
    return db;
}

// Creates an empty database for one test. The process id in the name keeps test programs running
// at once apart: tag Upgrade in process 4711 gives kvt_upgrade_4711. Two objects alive in one
// process need different tags, as the second would drop the first one's database.
TServerDatabase::TServerDatabase(const QString& tag)
{
    m_name = QStringLiteral("kvt_%1_%2").arg(tag.toLower()).arg(QCoreApplication::applicationPid());
    const QString conn = QStringLiteral("admin_") + m_name;
    {
        // The handle must go out of scope before RemoveQtConnection() below takes the connection
        // away.
        QSqlDatabase db = ServerConnection(conn, QString());
        Exec(db, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
        Exec(db, QStringLiteral("CREATE DATABASE `%1` DEFAULT CHARACTER SET utf8 COLLATE utf8_unicode_ci").arg(m_name));
        db.close();
    }
    RemoveQtConnection(conn);
}

TServerDatabase::~TServerDatabase()
{
    const QString conn = QStringLiteral("admin_") + m_name;
    // An exception must not leave a destructor, so a server that cannot be reached is ignored and
    // the database stays behind. The connection name is released either way.
    try {
        QSqlDatabase db = ServerConnection(conn, QString());
        QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
        db.close();
    } catch (const KvError&) {
    }
    RemoveQtConnection(conn);
}

// The same server and database as Open() uses, written as a connection definition for the module
// under test.
TConnDef TServerDatabase::Def(const QString& defName) const
{
    const TServerParams p = ServerParams();
    TConnDef def(defName);
    def.SetParam(QStringLiteral("DriverID"), QStringLiteral("SrvMariaDbDriver"));
    def.SetParam(QStringLiteral("Server"), p.host);
    def.SetParam(QStringLiteral("Port"), QString::number(p.port));
    def.SetParam(QStringLiteral("Database"), m_name);
    def.SetParam(QStringLiteral("User_Name"), p.user);
    def.SetParam(QStringLiteral("Password"), p.password);
    def.SetParam(QStringLiteral("CharacterSet"), QStringLiteral("utf8"));
    def.SetParam(QStringLiteral("CreateDatabase"), QStringLiteral("0"));
    def.SetParam(QStringLiteral("MonitorBy"), QStringLiteral("Remote"));
    return def;
}

// The connection stays registered under connName until the caller removes it.
QSqlDatabase TServerDatabase::Open(const QString& connName) const
{
    return ServerConnection(connName, m_name);
}

// ---------------------------------------------------------------------------------------------

TModuleFixture::TModuleFixture()
{
    // The module is given the address of the fixture's settings, so these have to stay in place as
    // long as the module uses them.
    module = std::make_unique<TAnyDacModule>(DataPath(), &settings);
    UseApplicationSchema(*module);
    // Both callbacks capture this and append to one log, in order of arrival. The fixture must
    // therefore not be moved while the module can still call them.
    module->FOnConsolePut = [this](const QString& m, TConsoleKind) { log << m; };
    module->FLogInfo = [this](const QString& sender, const QString& text) { log << sender + QStringLiteral(": ") + text; };
}

// Stores a copy of the definition under a name the module makes for it, and saves the list. Use
// the returned name for later lookups, since any name already in d is replaced.
QString TModuleFixture::AddDef(const TConnDef& d)
{
    TConnDef def = d;
    def.SetName(module->MakeConnDefName(def));
    module->ConnDefs().Add(def);
    module->ConnDefs().Save();
    return def.Name();
}

// The definition starts without a name; AddDef gives it one.
QString TModuleFixture::AddSqliteDef(const QString& file)
{
    TConnDef def;
    def.SetParam(QStringLiteral("DriverID"), QStringLiteral("LocSQLiteDriver"));
    def.SetParam(QStringLiteral("Database"), file);
    def.SetParam(QStringLiteral("OpenMode"), QStringLiteral("CreateUTF16"));
    def.SetParam(QStringLiteral("DateTimeFormat"), QStringLiteral("String"));
    def.SetParam(QStringLiteral("MonitorBy"), QStringLiteral("Remote"));
    return AddDef(def);
}

// Opens a SQLite file directly, without the module. The collation belongs to the connection and
// not to the file, so it is registered on each open.
QSqlDatabase OpenPlainSqlite(const QString& file, const QString& connName, bool utf16)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
    db.setDatabaseName(file);
    if (!db.open())
        throw KvError(db.lastError().text());
    RegisterNoCaseCollation(db);
    // SQLite fixes the encoding when the database is first written, so this works only on a new,
    // empty file; an existing one keeps its encoding.
    if (utf16)
        Exec(db, QStringLiteral("PRAGMA encoding = 'UTF-16'"));
    return db;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Writes a value as an SQL literal that LoadDump can run again in the same dialect.
QString Literal(const QVariant& v, TDbDialect d)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return QStringLiteral("X'") + QString::fromLatin1(v.toByteArray().toHex()) + QLatin1Char('\'');
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits are enough for a double to come back with exactly the same
        // value.
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return QLatin1Char('\'') + v.toDate().toString(Qt::ISODate) + QLatin1Char('\'');
    case QMetaType::QDateTime:
        return QLatin1Char('\'') + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
    default: {
        QString s = v.toString();
        // A line break inside a literal would make LoadDump cut the statement in two, so such data
        // is refused while dumping.
        if (s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')))
            throw KvError(QStringLiteral("line break in fixture data"));
        s.replace(QLatin1Char('\''), QStringLiteral("''"));
        // MySQL reads a backslash in a string as an escape, so it is doubled there; SQLite takes
        // it literally. Quotes are doubled for both: O'Neil becomes 'O''Neil'.
        if (d == TDbDialect::MySQL)
            s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    }
    }
}

// Table definitions often span several lines, while the dump allows one line per statement.
QString OneLine(QString s)
{
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

} // namespace

// The whole database as text, one statement per line without semicolons: definitions first, then
// the rows. The dialect must be that of the connection, as it selects the catalogue queries and
// the quoting.
QString DumpDatabase(QSqlDatabase& db, TDbDialect dialect)
{
    QStringList out;
    QStringList tables;
    if (dialect == TDbDialect::SQLite) {
        QSqlQuery q(db);
        // Tables come first because an index needs its table. Entries without SQL are the indexes
        // SQLite makes itself for constraints; they return with their CREATE TABLE.
        q.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE "
                              "'sqlite_%' ORDER BY CASE type WHEN 'table' THEN 0 ELSE 1 END, rowid"));
        while (q.next()) {
            out << OneLine(q.value(2).toString());
            if (q.value(0).toString() == QLatin1String("table"))
                tables << q.value(1).toString();
        }
    } else {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                              "ORDER BY TABLE_NAME"));
        while (q.next())
            tables << q.value(0).toString();
        for (const QString& t : tables) {
            QSqlQuery c(db);
            c.exec(QStringLiteral("SHOW CREATE TABLE `%1`").arg(t));
            c.next();
            QString create = c.value(1).toString();
            // The counter depends on rows inserted earlier, so it is cut out to keep the
            // definition the same from run to run. Indexes need no step of their own here, as SHOW
            // CREATE TABLE includes them.
            create.remove(QRegularExpression(QStringLiteral(" AUTO_INCREMENT=[0-9]+")));
            out << OneLine(create);
        }
    }
    for (const QString& t : tables) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT * FROM `%1`").arg(t)))
            throw KvError(q.lastError().text());
        while (q.next()) {
            const QSqlRecord rec = q.record();
            QStringList cols, vals;
            for (int i = 0; i < rec.count(); ++i) {
                cols << QLatin1Char('`') + rec.fieldName(i) + QLatin1Char('`');
                vals << Literal(q.value(i), dialect);
            }
            out << QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
                       .arg(t, cols.join(QLatin1Char(',')), vals.join(QLatin1Char(',')));
        }
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Runs the lines in order and stops with KvError at the first that fails; the lines before it have
// already been run.
void LoadDump(QSqlDatabase& db, const QString& dump)
{
    for (const QString& line : dump.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        Exec(db, line);
}

// For SQLite and version 3 the path ends in /storage/sqlite_v3.sql.
QString FixturePath(TDbDialect dialect, int version)
{
    return QStringLiteral(KV_TEST_DATA "/storage/%1_v%2.sql")
        .arg(dialect == TDbDialect::SQLite ? QStringLiteral("sqlite") : QStringLiteral("mysql"))
        .arg(version);
}

// Makes a database as it stood after upgrade step version, with sample rows. It starts from the
// present table scripts, takes back the warehouse columns, inserts the rows and then runs steps 1
// to version, so the steps work on filled tables. Expects an empty database.
void BuildOldDatabase(QSqlDatabase& db, TDbDialect dialect, int version)
{
    CreateMissingTables(db, ManagerScripts(dialect), AppScripts(dialect), SeedApplicationTable, {});
    // Older releases had no warehouse columns of their own: the tables are made again without
    // them, as those releases made them.
    for (const char* name : {"stordoc_item", "storedoc"})
        Exec(db, QStringLiteral("DROP TABLE `%1`").arg(QLatin1String(name)));
    for (const char* name : {"storedoc", "stordoc_item"}) {
        // This is a copy, so removing columns leaves the shared script set untouched for later
        // callers.
        TTableScript s = AppScripts(dialect).Script(QLatin1String(name));
        for (const char* col : {"kontradr_id", "datawyk", "comments", "symbol", "name"})
            s.columns.removeAll(s.ColumnDef(QLatin1String(col)));
        for (const QString& stmt : s.Statements(dialect))
            Exec(db, stmt);
    }
    // The rows include Polish letters, NULLs, a blob, fractions and dates, so a dump or copy has
    // to handle each of them. They refer to each other by fixed ids: payment 1 belongs to document
    // 1 and contractor 1.
    const QStringList sample = {
        "INSERT INTO `towar` (`towar_id`, `symbol`, `nazwa`, `pkwiu`, `jm`, `ilosc`, `limit`, `data`) VALUES "
        "(1, 'ŻAR-1', 'Żarówka LED 10W', '27.40.15', 'szt.', 12.5, 2, '2019-03-01')",
        "INSERT INTO `towar` (`towar_id`, `symbol`, `nazwa`, `pkwiu`, `jm`, `ilosc`, `limit`, `data`) VALUES "
        "(2, 'USŁ', 'Usługa montażu', NULL, 'godz.', NULL, NULL, '2019-03-02')",
        "INSERT INTO `kontrahent` (`kontr_id`, `symbol`, `nazwa`, `adres`, `nip`, `rabat`, `data`, `termin`) VALUES "
        "(1, 'ŁĄKA', 'Łąka Sp. z o.o.', 'ul. Ćmielowska 5, 00-950 Warszawa', '5260250995', 0.05, '2019-01-10', 14)",
        "INSERT INTO `kontrahent` (`kontr_id`, `symbol`, `nazwa`, `adres`) VALUES (2, 'Kowalski', 'Jan Kowalski', "
        "'Kraków')",
        "INSERT INTO `numer` (`num_id`, `dok_typ`, `prefix`, `numer`, `size`, `sufix`, `reset_month`, `reset_year`) "
        "VALUES (1, 30, 'F/', 7, 3, '/%Y', 0, 1)",
        "INSERT INTO `dokument` (`dok_id`, `dok_typ`, `numer`, `num_num`, `num_rok_mies`, `datasprz`, `datawyst`, "
        "`termin`, `kontr_id`, `waluta`, `jezyk`, `dozaplaty`, `pozdozapl`, `fileblob`, `guid`) VALUES (1, 30, "
        "'F/005/2019', 5, 201903, '2019-03-04', '2019-03-05', '2019-03-19', 1, 'PLN', 0, 123.45, 0, X'789c0300000000', "
        "'{6F9619FF-8B86-D011-B42D-00C04FC964FF}')",
        "INSERT INTO `dokument` (`dok_id`, `dok_typ`, `numer`, `num_num`, `num_rok_mies`, `datasprz`, `datawyst`, "
        "`termin`, `kontr_id`, `waluta`, `jezyk`, `dozaplaty`, `pozdozapl`, `fileblob`, `guid`) VALUES (2, 30, "
        "'F/006/2019', 6, 201903, '2019-03-06', '2019-03-06', NULL, 2, 'EUR', 2, 10, 10, NULL, "
        "'{7A9619FF-8B86-D011-B42D-00C04FC964FF}')",
        "INSERT INTO `payment` (`paym_id`, `paymenttype_id`, `user_id`, `doc_id`, `kontr_id`, `added`, `amount`, "
        "`currency`) VALUES (1, 2, 1, 1, 1, '2019-03-07 10:00:00', 123.45, 'PLN')",
    };
    for (const QString& s : sample)
        Exec(db, s);
    TConnDbSettings list(db, QStringLiteral("settings"));
    list.Load();
    // Both stored versions go back to 0 and are saved before the updater is made, so the database
    // does not claim steps that have not run.
    list.SetInt(QStringLiteral("ManagerDbVersion"), 0);
    list.SetInt(QStringLiteral("AppDbVersion"), 0);
    list.Save();
    TAppDataUpdater updater(db, &list, QString::fromLatin1(DialectBaseId(dialect)));
    // Steps run one by one in ascending order. With version 0 none runs, and the database keeps
    // the starting tables with the sample rows.
    for (int n = 1; n <= version; ++n)
        updater.RunStep(n);
}
