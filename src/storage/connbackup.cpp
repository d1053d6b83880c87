/*
 * Makes backups of the two kinds of database: an SQLite file is copied page by page through
 * SQLite's backup interface, and a MySQL/MariaDB database is written out as an SQL script. Both
 * get a dated file name that is not yet taken, in a folder prepared beforehand by
 * MakePrivateFolder. The script is built table by table: structure first, then rows in batches,
 * with each value turned into a literal chosen by its column type. Failures are thrown as KvError,
 * and the target file is left only by a run that got through.
 */
#include "storage/connbackup.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include "document/kverror.h"
#include "storage/pathtool.h"
#include "storage/sqlquery.h"

namespace {

// Characters that do not belong in a file name become '_' (or '-' for path separators).
QString SafeName(QString s)
{
    for (QChar& c : s) {
        if (QStringLiteral("\"*+,:;<=>?[]").contains(c))
            c = QLatin1Char('_');
        else if (QStringLiteral("/\\|").contains(c))
            c = QLatin1Char('-');
    }
    // One pass may leave pairs behind, so it repeats until none is left: "a:?*b" becomes "a___b",
    // then "a__b", then "a_b". Underscores that were in the name already are merged too.
    while (s.contains(QStringLiteral("__")))
        s.replace(QStringLiteral("__"), QStringLiteral("_"));
    return s;
}

// "date_name", then "date_1_name", "date_2_name" … until the name is free.
QString FreeDatedName(const QString& folder, const QDate& date, const QString& rest)
{
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    QString name = SafeName(day + QLatin1Char('_') + rest);
    // `rest` is filled in last, so a "%1" or "%2" inside a file name is not taken for a
    // placeholder.
    for (int n = 1; QFileInfo::exists(QDir(folder).filePath(name)); ++n)
        name = SafeName(QStringLiteral("%1_%2_%3").arg(day).arg(n).arg(rest));
    return QDir(folder).filePath(name);
}

// Gets the raw SQLite connection behind a Qt database. The type name is checked before the cast
// because other drivers return handles of other types; those give nullptr.
sqlite3* Handle(QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.data());
}

} // namespace

QString NextSqliteBackupName(const QString& dbFile, const QDate& date)
{
    const QFileInfo fi(dbFile);
    // BackupSqliteDatabase builds this same path itself to create the folder, so the two must
    // change together.
    const QString folder = fi.absolutePath() + QStringLiteral("/kopie_zap/");
    return FreeDatedName(folder, date, fi.fileName());
}

QString BackupSqliteDatabase(QSqlDatabase& db, const QString& dbFile, const std::function<void(const QString&)>& log)
{
    sqlite3* src = Handle(db);
    if (!src)
        throw KvError(QStringLiteral("Baza danych nie jest otwarta."));
    // The folder has to exist before the empty file can be created in it.
    const QString folder = QFileInfo(dbFile).absolutePath() + QStringLiteral("/kopie_zap/");
    if (!MakePrivateFolder(folder))
        throw KvError(QStringLiteral("Nie można utworzyć folderu %1.").arg(folder));
    const QString file = NextSqliteBackupName(dbFile, QDate::currentDate());
    if (log)
        log(QStringLiteral("MakeBackup: Started. Writing to file: .") + file);
    // SQLite writes into the empty file made here, keeping its mode.
    CreatePrivateFile(file);
    // SQLite usually sets this handle even when opening fails, so the error text can be read from
    // it and it still has to be closed.
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (b) {
            // -1 copies all remaining pages in one step. The outcome is not taken from here: after
            // the finish call it is found as the error code of dst, where a failed init leaves its
            // error too.
            sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
        }
        rc = sqlite3_errcode(dst);
    }
    // The message belongs to the connection, so it is copied before the close.
    const QString err = dst ? QString::fromUtf8(sqlite3_errmsg(dst)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(dst);
    if (rc != SQLITE_OK) {
        // Removes the empty or partly written copy, so that it can't be mistaken for a backup.
        QFile::remove(file);
        throw KvError(err, file);
    }
    return file;
}

// ---------------------------------------------------------------------------------------------
// Server dump

namespace {

// Builds a quoted MySQL string literal: it's becomes 'it''s', and a line feed becomes a backslash
// and an n. Backslash escapes hold only while NO_BACKSLASH_ESCAPES is off, which the SQL_MODE set
// at the top of the dump ensures.
QString SqlText(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\'': out += QStringLiteral("''"); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

// Picks the literal form from the column type as the server spells it, for example "int(10)
// unsigned", hence the tests for parts of the text. The order of the tests matters, since several
// types share parts of their names.
QString SqlValue(const QVariant& v, const QString& columnType)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    const QString t = columnType.toLower();
    if (t.contains(QLatin1String("blob")) || t.startsWith(QLatin1String("binary")) ||
        t.startsWith(QLatin1String("varbinary"))) {
        const QByteArray b = v.toByteArray();
        if (b.isEmpty())
            return t.contains(QLatin1String("blob")) ? QStringLiteral("NULL") : QStringLiteral("''");
        // Hex digits keep raw bytes clear of character set conversion: the bytes 0A FF become
        // _binary X'0AFF'.
        return QStringLiteral("_binary X'") + QString::fromLatin1(b.toHex().toUpper()) + QLatin1Char('\'');
    }
    // Must come before the general integer test, because "tinyint(1)" also contains "int".
    if (t == QLatin1String("tinyint(1)"))
        return v.toInt() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (t.contains(QLatin1String("int")) || t.startsWith(QLatin1String("decimal")) ||
        t.startsWith(QLatin1String("numeric")))
        return v.toString();
    // 17 significant digits are enough to read back exactly the same double.
    if (t.startsWith(QLatin1String("float")) || t.startsWith(QLatin1String("double")))
        return QString::number(v.toDouble(), 'g', 17);
    // An exact match, since "datetime" also begins with "date" and needs its time part.
    if (t == QLatin1String("date"))
        return SqlText(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    if (t.startsWith(QLatin1String("datetime")) || t.startsWith(QLatin1String("timestamp")))
        return SqlText(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (t == QLatin1String("time"))
        return SqlText(v.toTime().toString(QStringLiteral("HH:mm:ss")));
    return SqlText(v.toString());
}

// Logs the statement before running it, so the log also shows the one that failed; the KvError
// carries it as well. Forward-only mode has to be set before exec and spares Qt from caching rows
// already passed.
QSqlQuery Run(QSqlDatabase& db, const QString& sql, const std::function<void(const QString&)>& log)
{
    if (log)
        log(sql);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw KvError(q.lastError().text(), sql);
    return q;
}

// Makes an identifier safe to place between backticks by doubling any backtick inside it. Values
// go through SqlText instead.
QString Quote(const QString& name)
{
    QString n = name;
    return QLatin1Char('`') + n.replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}

} // namespace

void ExportServerDump(QSqlDatabase& db, const QString& fileName, const std::function<void(const QString&)>& log)
{
    // Without a commit the target file is never replaced, so an exception halfway through leaves
    // no partial dump under the final name.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw KvError(QStringLiteral("Nie można utworzyć pliku %1.").arg(fileName), f.errorString());
    // Access is narrowed to the owner before the first data is written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (log) {
        log(QStringLiteral("MySQL/MariaDB database backup export started."));
        log(QStringLiteral("Output file created: ") + fileName);
    }
    // Adds the closing semicolon and line end, so statements are passed without them. The INSERT
    // blocks end themselves and go straight to the file.
    auto put = [&f](const QString& stmt) { f.write((stmt + QStringLiteral(";\r\n")).toUtf8()); };
    put(QStringLiteral("SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT"));
    put(QStringLiteral("SET NAMES utf8"));
    // Tables are dropped and created in the order the server lists them, whatever refers to what,
    // so foreign key checks have to be off during the restore. The previous value is kept in a
    // session variable for the end of the script.
    put(QStringLiteral("SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0"));
    // With NO_AUTO_VALUE_ON_ZERO, a 0 stored in an auto-increment column is restored as 0 and not
    // replaced by a new number.
    put(QStringLiteral("SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO'"));

    QStringList tables;
    {
        QSqlQuery q = Run(db, QStringLiteral("SHOW TABLE STATUS"), log);
        while (q.next())
            tables << q.value(q.record().indexOf(QStringLiteral("Name"))).toString();
    }
    for (const QString& table : tables) {
        if (log)
            log(table + QStringLiteral(": Table export started."));
        put(QStringLiteral("DROP TABLE IF EXISTS ") + Quote(table));
        {
            QSqlQuery q = Run(db, QStringLiteral("SHOW CREATE TABLE ") + Quote(table), log);
            // The second column of the answer holds the CREATE TABLE statement; the first is the
            // table's name.
            if (q.next())
                put(q.value(1).toString());
        }
        // On engines that support it, index updates wait until ENABLE KEYS below, which makes the
        // inserts faster.
        put(QStringLiteral("ALTER TABLE ") + Quote(table) + QStringLiteral(" DISABLE KEYS"));
        QStringList columns, types;
        {
            // Here the table name is compared as a value, so it is bound and not quoted. `columns`
            // and `types` are filled side by side and share one index.
            QSqlQuery q = ExecBound(db,
                                    QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS "
                                                   "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :t "
                                                   "ORDER BY ORDINAL_POSITION"),
                                    {table});
            while (q.next()) {
                columns << q.value(0).toString();
                types << q.value(1).toString();
            }
        }
        QStringList quotedCols;
        for (const QString& c : columns)
            quotedCols << Quote(c);
        qint64 rows = 0;
        // Reads 25 rows at a time and writes one INSERT per batch, so no more than a batch is held
        // as text. The loop ends at the first empty answer: 60 rows take four queries, giving 25,
        // 25, 10 and 0. A table without rows gets no INSERT.
        for (int offset = 0;; offset += 25) {
            QSqlQuery q = Run(db,
                              QStringLiteral("SELECT * FROM %1 LIMIT 25 OFFSET %2").arg(Quote(table)).arg(offset), log);
            QStringList lines;
            while (q.next()) {
                QStringList values;
                const QSqlRecord rec = q.record();
                // Values are fetched by column name, so they follow the order of the column list
                // in the INSERT and not that of the record.
                for (int i = 0; i < columns.size(); ++i)
                    values << SqlValue(q.value(rec.indexOf(columns[i])), types[i]);
                // The closing bracket is left off on purpose; the loop below adds it with a comma
                // between rows and a semicolon after the last.
                lines << QStringLiteral("\t(") + values.join(QStringLiteral(", "));
            }
            if (lines.isEmpty())
                break;
            rows += lines.size();
            QString stmt = QStringLiteral("INSERT INTO ") + Quote(table) + QStringLiteral(" (") +
                           quotedCols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES\r\n");
            for (int i = 0; i < lines.size(); ++i)
                stmt += lines[i] + (i + 1 < lines.size() ? QStringLiteral("),\r\n") : QStringLiteral(");\r\n"));
            f.write(stmt.toUtf8());
        }
        if (log)
            log(QString::number(rows) + QStringLiteral(" rows exported."));
        put(QStringLiteral("ALTER TABLE ") + Quote(table) + QStringLiteral(" ENABLE KEYS"));
        if (log)
            log(table + QStringLiteral(": Table export finished."));
    }
    // Puts back the settings saved at the top. If a saved variable is NULL, the mode becomes empty
    // here and the foreign key checks are switched on in the next statement.
    put(QStringLiteral("SET SQL_MODE=IFNULL(@OLD_SQL_MODE, '')"));
    put(QStringLiteral("SET FOREIGN_KEY_CHECKS=IF(@OLD_FOREIGN_KEY_CHECKS IS NULL, 1, @OLD_FOREIGN_KEY_CHECKS)"));
    put(QStringLiteral("SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT"));
    // The results of the single writes are not looked at, because QSaveFile remembers a write
    // error and commit then fails.
    if (!f.commit())
        throw KvError(QStringLiteral("Nie można zapisać pliku %1.").arg(fileName), f.errorString());
    MakeFilePrivate(fileName);
    if (log)
        log(QStringLiteral("Database export finished."));
}

QString DumpServerDatabase(QSqlDatabase& db, const QString& folder, const QString& server, const QString& database,
                           const std::function<void(const QString&)>& log)
{
    if (!MakePrivateFolder(folder))
        throw KvError(QStringLiteral("Nie można utworzyć folderu kopii zapasowych %1.").arg(folder));
    // The suffix goes through SafeName with the rest: server "host:3306" and database "db" give
    // "host_3306-db.sql" after the date.
    const QString file = FreeDatedName(folder, QDate::currentDate(), server + QLatin1Char('-') + database + ".sql");
    if (log)
        log(QStringLiteral("MakeBackup: Started. Writing to file: .") + file);
    // Errors pass through to the caller, so the path is returned only for a dump that was
    // committed.
    ExportServerDump(db, file, log);
    return file;
}
