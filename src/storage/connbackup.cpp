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
#include <fcntl.h>
#include <unistd.h>

#include "document/kverror.h"
#include "storage/pathtool.h"
#include "storage/sqlquery.h"
#include "storage/dbtransaction.h"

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
    while (s.contains(QStringLiteral("__")))
        s.replace(QStringLiteral("__"), QStringLiteral("_"));
    return s;
}

// "date_name", then "date_1_name", "date_2_name" … until the name is free.
QString FreeDatedName(const QString& folder, const QDate& date, const QString& rest)
{
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    QString name = SafeName(day + QLatin1Char('_') + rest);
    for (int n = 1; QFileInfo::exists(QDir(folder).filePath(name)); ++n)
        name = SafeName(QStringLiteral("%1_%2_%3").arg(day).arg(n).arg(rest));
    return QDir(folder).filePath(name);
}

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
    const QString folder = fi.absolutePath() + QStringLiteral("/kopie_zap/");
    return FreeDatedName(folder, date, fi.fileName());
}

QString BackupSqliteDatabase(QSqlDatabase& db, const QString& dbFile, const std::function<void(const QString&)>& log,
                             const TProgressEvent& progress)
{
    sqlite3* src = Handle(db);
    if (!src)
        throw KvError(QStringLiteral("Baza danych nie jest otwarta."));
    const QString folder = QFileInfo(dbFile).absolutePath() + QStringLiteral("/kopie_zap/");
    if (!MakePrivateFolder(folder))
        throw KvError(QStringLiteral("Nie można utworzyć folderu %1.").arg(folder));
    const QString file = NextSqliteBackupName(dbFile, QDate::currentDate());
    if (log)
        log(QStringLiteral("MakeBackup: Started. Writing to file: .") + file);
    // The copy grows under a name the backups window does not list and takes its own name only
    // when complete, so an interrupted backup never looks like a good one.
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    CreatePrivateFile(part);
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(part).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    QString err;
    bool cancelled = false;
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (!b) {
            rc = sqlite3_errcode(dst);
        } else {
            // Pages in steps, so that the progress window moves and can stop the copy.
            do {
                rc = sqlite3_backup_step(b, 256);
                if (rc == SQLITE_OK || rc == SQLITE_DONE) {
                    const int total = sqlite3_backup_pagecount(b);
                    if (progress && !progress(pkBackup, ppProgress, QFileInfo(file).fileName(),
                                              total - sqlite3_backup_remaining(b), total)) {
                        cancelled = true;
                        break;
                    }
                }
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE)
                rc = sqlite3_errcode(dst);
        }
    }
    if (rc != SQLITE_OK && !cancelled)
        err = dst ? QString::fromUtf8(sqlite3_errmsg(dst)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(dst);
    if (cancelled) {
        QFile::remove(part);
        throw KvError(CancelledMessage(), QStringLiteral("cancelled"));
    }
    if (rc != SQLITE_OK) {
        QFile::remove(part);
        throw KvError(QStringLiteral("Nie udało się zapisać kopii zapasowej %1: %2").arg(file, err), err);
    }
    if (!SyncFile(part) || !QFile::rename(part, file)) {
        QFile::remove(part);
        throw KvError(QStringLiteral("Nie można zapisać pliku kopii zapasowej %1.").arg(file));
    }
    SyncFile(folder);
    return file;
}

void CopySqliteFile(const QString& from, const QString& to, const TProgressEvent& progress)
{
    sqlite3* src = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(from).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        const QString err = src ? QString::fromUtf8(sqlite3_errmsg(src)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(src);
        throw KvError(QStringLiteral("Nie można otworzyć pliku kopii zapasowej %1.").arg(from), err);
    }
    QFile::remove(to);
    CreatePrivateFile(to);
    sqlite3* dst = nullptr;
    rc = sqlite3_open_v2(QFile::encodeName(to).constData(), &dst, SQLITE_OPEN_READWRITE, nullptr);
    bool cancelled = false;
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (!b) {
            rc = sqlite3_errcode(dst);
        } else {
            do {
                rc = sqlite3_backup_step(b, 256);
                if ((rc == SQLITE_OK || rc == SQLITE_DONE) && progress) {
                    const int total = sqlite3_backup_pagecount(b);
                    if (!progress(pkScriptImport, ppProgress, QFileInfo(from).fileName(),
                                  total - sqlite3_backup_remaining(b), total)) {
                        cancelled = true;
                        break;
                    }
                }
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE)
                rc = sqlite3_errcode(dst);
        }
    }
    QString err;
    if (rc != SQLITE_OK && !cancelled)
        err = dst ? QString::fromUtf8(sqlite3_errmsg(dst)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(dst);
    sqlite3_close(src);
    if (cancelled || rc != SQLITE_OK) {
        QFile::remove(to);
        if (cancelled)
            throw KvError(CancelledMessage(), QStringLiteral("cancelled"));
        throw KvError(QStringLiteral("Nie można odczytać pliku kopii zapasowej %1. Plik nie jest bazą SQLite albo jest "
                                     "uszkodzony.").arg(from), err);
    }
    if (!SyncFile(to)) {
        QFile::remove(to);
        throw KvError(QStringLiteral("Nie można zapisać pliku %1.").arg(to));
    }
}

bool SyncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Server dump

namespace {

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

// `t` is the column's type in lower case.
QString SqlValue(const QVariant& v, const QString& t)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (t.contains(QLatin1String("blob")) || t.startsWith(QLatin1String("binary")) ||
        t.startsWith(QLatin1String("varbinary"))) {
        const QByteArray b = v.toByteArray();
        if (b.isEmpty())
            return t.contains(QLatin1String("blob")) ? QStringLiteral("NULL") : QStringLiteral("''");
        return QStringLiteral("_binary X'") + QString::fromLatin1(b.toHex().toUpper()) + QLatin1Char('\'');
    }
    if (t == QLatin1String("tinyint(1)"))
        return v.toInt() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (t.contains(QLatin1String("int")) || t.startsWith(QLatin1String("decimal")) ||
        t.startsWith(QLatin1String("numeric")))
        return v.toString();
    if (t.startsWith(QLatin1String("float")) || t.startsWith(QLatin1String("double")))
        return QString::number(v.toDouble(), 'g', 17);
    if (t == QLatin1String("date"))
        return SqlText(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    if (t.startsWith(QLatin1String("datetime")) || t.startsWith(QLatin1String("timestamp")))
        return SqlText(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (t == QLatin1String("time"))
        return SqlText(v.toTime().toString(QStringLiteral("HH:mm:ss")));
    return SqlText(v.toString());
}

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

QString Quote(const QString& name)
{
    QString n = name;
    return QLatin1Char('`') + n.replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}

} // namespace

namespace {

// The key columns of a table in key order; every column when it has no primary key, so that
// the order of the rows is fixed either way.
QStringList OrderColumns(QSqlDatabase& db, const QString& table, const QStringList& columns)
{
    QStringList key;
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE "
                                           "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :t "
                                           "AND CONSTRAINT_NAME = 'PRIMARY' ORDER BY ORDINAL_POSITION"),
                            {table});
    while (q.next())
        key << q.value(0).toString();
    return key.isEmpty() ? columns : key;
}

} // namespace

void ExportServerDump(QSqlDatabase& db, const QString& fileName, const std::function<void(const QString&)>& log,
                      const TProgressEvent& progress)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw KvError(QStringLiteral("Nie można utworzyć pliku %1.").arg(fileName), f.errorString());
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (log) {
        log(QStringLiteral("MySQL/MariaDB database backup export started."));
        log(QStringLiteral("Output file created: ") + fileName);
    }
    // Every table is read in one snapshot of one moment, whatever other workstations write
    // meanwhile. Inside a transaction of the caller (a backup before an upgrade) that
    // transaction's own view is used: starting one here would commit it.
    const bool ownSnapshot = !TDbTransaction::Active(db.connectionName());
    if (ownSnapshot) {
        Run(db, QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"), log);
        Run(db, QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT"), log);
    }
    struct SnapshotEnd {
        QSqlDatabase& db;
        bool own;
        ~SnapshotEnd()
        {
            if (own)
                QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        }
    } snapshotEnd{db, ownSnapshot};

    bool failed = true;
    struct Cancel {
        QSaveFile& f;
        bool& failed;
        ~Cancel()
        {
            if (failed)
                f.cancelWriting();
        }
    } cancel{f, failed};

    auto put = [&f](const QString& stmt) { f.write((stmt + QStringLiteral(";\r\n")).toUtf8()); };
    put(QStringLiteral("SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT"));
    put(QStringLiteral("SET NAMES utf8"));
    put(QStringLiteral("SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0"));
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
            if (q.next())
                put(q.value(1).toString());
        }
        put(QStringLiteral("ALTER TABLE ") + Quote(table) + QStringLiteral(" DISABLE KEYS"));
        QStringList columns, types;
        {
            QSqlQuery q = ExecBound(db,
                                    QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS "
                                                   "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :t "
                                                   "ORDER BY ORDINAL_POSITION"),
                                    {table});
            while (q.next()) {
                columns << q.value(0).toString();
                types << q.value(1).toString().toLower();
            }
        }
        QStringList quotedCols, order;
        for (const QString& c : columns)
            quotedCols << Quote(c);
        for (const QString& c : OrderColumns(db, table, columns))
            order << Quote(c);
        qint64 total = 0;
        {
            QSqlQuery q = Run(db, QStringLiteral("SELECT COUNT(*) FROM ") + Quote(table), log);
            if (q.next())
                total = q.value(0).toLongLong();
        }
        ReportProgress(progress, pkBackup, ppStageBegin, table, 0, total);
        const QString insert = QStringLiteral("INSERT INTO ") + Quote(table) + QStringLiteral(" (") +
                               quotedCols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES\r\n");
        qint64 rows = 0;
        QSqlQuery q = Run(db,
                          QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                              .arg(quotedCols.join(QStringLiteral(", ")), Quote(table), order.join(QStringLiteral(", "))),
                          log);
        // Written in statements of 25 rows, the size a reader of these dumps expects.
        QString stmt;
        int inStmt = 0;
        auto flush = [&] {
            if (inStmt == 0)
                return;
            stmt += QStringLiteral(");\r\n");
            f.write(insert.toUtf8());
            f.write(stmt.toUtf8());
            stmt.clear();
            inStmt = 0;
        };
        while (q.next()) {
            if (inStmt > 0)
                stmt += QStringLiteral("),\r\n");
            stmt += QStringLiteral("\t(");
            for (int i = 0; i < columns.size(); ++i) {
                if (i > 0)
                    stmt += QStringLiteral(", ");
                stmt += SqlValue(q.value(i), types[i]);
            }
            ++rows;
            if (++inStmt == 25) {
                flush();
                ReportProgress(progress, pkBackup, ppProgress, table, rows, total);
            }
        }
        if (q.lastError().isValid())
            throw KvError(QStringLiteral("Błąd odczytu tabeli %1.").arg(table), q.lastError().text());
        flush();
        q.finish();
        if (log)
            log(QString::number(rows) + QStringLiteral(" rows exported."));
        put(QStringLiteral("ALTER TABLE ") + Quote(table) + QStringLiteral(" ENABLE KEYS"));
        ReportProgress(progress, pkBackup, ppStageEnd, table, rows, total);
        if (log)
            log(table + QStringLiteral(": Table export finished."));
    }
    put(QStringLiteral("SET SQL_MODE=IFNULL(@OLD_SQL_MODE, '')"));
    put(QStringLiteral("SET FOREIGN_KEY_CHECKS=IF(@OLD_FOREIGN_KEY_CHECKS IS NULL, 1, @OLD_FOREIGN_KEY_CHECKS)"));
    put(QStringLiteral("SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT"));
    failed = false;
    if (!f.commit())
        throw KvError(QStringLiteral("Nie można zapisać pliku %1.").arg(fileName), f.errorString());
    MakeFilePrivate(fileName);
    if (log)
        log(QStringLiteral("Database export finished."));
}

QString DumpServerDatabase(QSqlDatabase& db, const QString& folder, const QString& server, const QString& database,
                           const std::function<void(const QString&)>& log, const TProgressEvent& progress)
{
    if (!MakePrivateFolder(folder))
        throw KvError(QStringLiteral("Nie można utworzyć folderu kopii zapasowych %1.").arg(folder));
    const QString file = FreeDatedName(folder, QDate::currentDate(), server + QLatin1Char('-') + database + ".sql");
    if (log)
        log(QStringLiteral("MakeBackup: Started. Writing to file: .") + file);
    ExportServerDump(db, file, log, progress);
    return file;
}
