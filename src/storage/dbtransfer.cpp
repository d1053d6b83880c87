/*
 * Refills one database from another, table by table, converting values between the SQLite and
 * MySQL dialects on the way. The tables both sides hold are listed first, then the source is fixed
 * to one view, the target's reference checks are switched off and a write transaction is opened on
 * it. Tables are emptied in reverse order and filled in forward order, and the settings are merged
 * last. Cleanup hangs on local guards, so the order in which they are declared decides the order
 * in which things are undone, also when an error is thrown.
 */
#include "storage/dbtransfer.h"

#include <charconv>

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "document/kverror.h"
#include "storage/dbtransaction.h"
#include "storage/sqlquery.h"

namespace {

const QString kSettings = QStringLiteral("settings");

// Backticks are accepted by both dialects. One inside the name is doubled, so a`b becomes `a``b`.
QString Quote(const QString& name)
{
    QString n = name;
    return QLatin1Char('`') + n.replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}

struct Column {
    QString name;
    QString type; // declared type, lower case
};

// Types are lowered here because the type tests below compare with lower-case text. On MySQL,
// COLUMN_TYPE is read rather than DATA_TYPE, since only the former keeps the width that tells
// tinyint(1) from other tinyints. A table that does not exist gives an empty list.
QList<Column> Columns(QSqlDatabase& db, TDbDialect dialect, const QString& table)
{
    QList<Column> out;
    if (dialect == TDbDialect::SQLite) {
        QSqlQuery q = ExecSql(db, QStringLiteral("PRAGMA table_info(%1)").arg(Quote(table)));
        while (q.next())
            out.append({q.value(1).toString(), q.value(2).toString().toLower()});
    } else {
        QSqlQuery q = ExecBound(db,
                                QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS "
                                               "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"),
                                {table});
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString().toLower()});
    }
    return out;
}

// Matching the start also accepts a precision, as in datetime(6); a plain date column does not
// match.
bool IsDateTime(const QString& type)
{
    return type.startsWith(QLatin1String("datetime")) || type.startsWith(QLatin1String("timestamp"));
}

bool IsBool(const QString& type)
{
    return type == QLatin1String("bool") || type == QLatin1String("boolean") || type == QLatin1String("tinyint(1)");
}

bool IsBinary(const QString& type)
{
    return type.contains(QLatin1String("blob")) || type.contains(QLatin1String("binary"));
}

// A value read from the source in the form the target's column takes it.
QVariant ForTarget(const QVariant& v, const Column& source, TDbDialect sourceDialect, const Column& target,
                   TDbDialect targetDialect)
{
    // A server FLOAT column is single precision and reads back widened (0.1 as
    // 0.10000000149…): the shortest decimal of the stored value is the number that was written.
    if (!v.isNull() && source.type.startsWith(QLatin1String("float")) && v.typeId() == QMetaType::Double &&
        sourceDialect == TDbDialect::MySQL) {
        char buf[32];
        // The cast back to float makes to_chars look for the shortest text that gives the same
        // float: 0.10000000149 becomes "0.1", which is then read as the double 0.1. If the
        // conversion fails, the value goes on unchanged.
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v.toDouble()));
        if (r.ec == std::errc())
            return QString::fromLatin1(buf, r.ptr - buf).toDouble();
    }
    if (v.isNull()) {
        // Nulls are bound with a type, a byte array for binary columns and a string for the rest.
        return IsBinary(target.type) ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(QMetaType(QMetaType::QString));
    }
    if (targetDialect == TDbDialect::MySQL) {
        // SQLite keeps what it was given: date-times as text in either form, booleans also as
        // words in older files. A server takes them typed.
        if (IsDateTime(target.type) && v.typeId() == QMetaType::QString) {
            const QDateTime dt = SqlDateTime(v);
            // Text that does not parse as a date-time is passed on as it is, leaving the server to
            // accept or reject it.
            return dt.isValid() ? QVariant(dt) : v;
        }
        if (IsBool(target.type) && v.typeId() == QMetaType::QString)
            return SqlBool(v) ? 1 : 0;
    }
    return v;
}

// Starts a read of one moment on the source; returns false when the caller's transaction is
// already open on it (its view is then used as it is).
bool BeginSnapshot(QSqlDatabase& db, TDbDialect dialect)
{
    // Beginning again would fail on SQLite, and on MySQL it would silently commit the transaction
    // already open.
    if (TDbTransaction::Active(db.connectionName()))
        return false;
    if (dialect == TDbDialect::MySQL) {
        // MySQL honours WITH CONSISTENT SNAPSHOT only at this isolation level, so it has to be set
        // before the transaction starts.
        ExecSql(db, QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
        ExecSql(db, QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT"));
    } else {
        // A deferred transaction holds the read lock from its first read to its end.
        ExecSql(db, QStringLiteral("BEGIN"));
    }
    return true;
}

void CopyTable(QSqlDatabase& src, TDbDialect srcD, QSqlDatabase& dst, TDbDialect dstD, const QString& table,
               const TProgressEvent& progress)
{
    const QList<Column> srcCols = Columns(src, srcD, table);
    const QList<Column> dstCols = Columns(dst, dstD, table);
    QHash<QString, Column> srcByName;
    for (const Column& c : srcCols)
        srcByName.insert(c.name.toLower(), c);
    // The two lists run in parallel: cols[i] is the target's column and from[i] the source's
    // column of the same name in any letter case. A target column unknown to the source is left
    // out of the INSERT and gets its default.
    QList<Column> cols, from;
    for (const Column& c : dstCols)
        if (srcByName.contains(c.name.toLower())) {
            cols.append(c);
            from.append(srcByName.value(c.name.toLower()));
        }
    if (cols.isEmpty())
        return;
    QStringList quoted, marks;
    for (const Column& c : cols) {
        quoted << Quote(c.name);
        marks << QStringLiteral("?");
    }
    // The count serves progress reports only; the copy itself runs until the source has no more
    // rows.
    qint64 total = 0;
    {
        QSqlQuery q = ExecSql(src, QStringLiteral("SELECT COUNT(*) FROM ") + Quote(table));
        if (q.next())
            total = q.value(0).toLongLong();
    }
    // This list cannot be empty here: the source has at least one column, and KeyColumns falls
    // back to all columns when there is no key.
    QStringList order;
    for (const QString& k : KeyColumns(src, srcD, table))
        order << Quote(k);
    QSqlQuery read(src);
    // Forward-only reading lets the driver avoid caching rows already passed, which matters for
    // large tables.
    read.setForwardOnly(true);
    const QString select = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                               .arg(quoted.join(QStringLiteral(", ")), Quote(table), order.join(QStringLiteral(", ")));
    if (!read.exec(select))
        throw KvError(QStringLiteral("Nie można odczytać tabeli %1 bazy źródłowej.").arg(table), read.lastError().text());
    QSqlQuery write(dst);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(Quote(table), quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (!write.prepare(insert))
        throw KvError(QStringLiteral("Nie można zapisać tabeli %1 bazy docelowej.").arg(table), write.lastError().text());
    qint64 done = 0;
    ReportProgress(progress, pkDataMove, ppProgress, table, 0, total);
    while (read.next()) {
        for (int i = 0; i < cols.size(); ++i)
            write.bindValue(i, ForTarget(read.value(i), from[i], srcD, cols[i], dstD));
        if (!write.exec())
            throw KvError(QStringLiteral("Nie można zapisać wiersza tabeli %1 w bazie docelowej.").arg(table),
                          write.lastError().text());
        // A table of 60 rows is reported at 0, 25, 50 and, after the loop, 60.
        if (++done % 25 == 0)
            ReportProgress(progress, pkDataMove, ppProgress, table, done, total);
    }
    // next() returns false both at the end and on a read error. Without this check a broken read
    // would pass for a complete table and be committed.
    if (read.lastError().isValid())
        throw KvError(QStringLiteral("Nie można odczytać tabeli %1 bazy źródłowej.").arg(table), read.lastError().text());
    ReportProgress(progress, pkDataMove, ppProgress, table, done, total);
}

// Every setting of the source, its keys kept; the settings only the target has are added after.
void CopySettings(QSqlDatabase& src, TDbDialect srcD, QSqlDatabase& dst, TDbDialect dstD)
{
    const QList<Column> dstCols = Columns(dst, dstD, kSettings);
    QStringList names;
    for (const Column& c : dstCols)
        names << c.name;
    // Names are compared in lower case, so a setting spelled differently on the two sides counts
    // as one and the source's value wins.
    QSet<QString> sourceNames;
    {
        QSqlQuery q = ExecSql(src, QStringLiteral("SELECT `name` FROM `settings`"));
        while (q.next())
            sourceNames.insert(q.value(0).toString().toLower());
    }
    // The target's own settings, kept without their keys (the source's may use them).
    QList<QVariantList> own;
    QStringList ownCols;
    // The table's column order is kept, and the reading below relies on it: value(0) is the
    // setting's name because that column follows sett_id.
    for (const Column& c : dstCols)
        if (c.name != QLatin1String("sett_id"))
            ownCols << Quote(c.name);
    {
        QSqlQuery q = ExecSql(dst, QStringLiteral("SELECT %1 FROM `settings`").arg(ownCols.join(QStringLiteral(", "))));
        while (q.next()) {
            if (sourceNames.contains(q.value(0).toString().toLower()))
                continue;
            QVariantList row;
            for (int i = 0; i < ownCols.size(); ++i)
                row << q.value(i);
            own << row;
        }
    }
    // The target's own rows must be in memory by now, since this empties the whole table.
    ExecSql(dst, QStringLiteral("DELETE FROM `settings`"));
    CopyTable(src, srcD, dst, dstD, kSettings, {});
    QStringList marks;
    for (int i = 0; i < ownCols.size(); ++i)
        marks << QStringLiteral("?");
    // Inserted after the source's rows and without sett_id, so each gets a new key. A target-only
    // setting that had key 2 cannot clash with a source row that keeps key 2.
    for (const QVariantList& row : own)
        ExecBound(dst,
                  QStringLiteral("INSERT INTO `settings` (%1) VALUES (%2)")
                      .arg(ownCols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                  row);
}

} // namespace

QStringList KeyColumns(QSqlDatabase& db, TDbDialect dialect, const QString& table)
{
    QStringList key, all;
    if (dialect == TDbDialect::SQLite) {
        // Field 5 of table_info is the column's place in the primary key, counted from 1, or 0
        // outside it. The map sorts by that place, so a key declared as (b, a) gives b, a even
        // when a comes first in the table.
        QMap<int, QString> byPos;
        QSqlQuery q = ExecSql(db, QStringLiteral("PRAGMA table_info(%1)").arg(Quote(table)));
        while (q.next()) {
            all << q.value(1).toString();
            if (q.value(5).toInt() > 0)
                byPos.insert(q.value(5).toInt(), q.value(1).toString());
        }
        key = byPos.values();
    } else {
        QSqlQuery q = ExecBound(db,
                                QStringLiteral("SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE "
                                               "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
                                               "AND CONSTRAINT_NAME = 'PRIMARY' ORDER BY ORDINAL_POSITION"),
                                {table});
        while (q.next())
            key << q.value(0).toString();
        if (key.isEmpty())
            for (const Column& c : Columns(db, dialect, table))
                all << c.name;
    }
    return key.isEmpty() ? all : key;
}

QStringList TransferTables(const QStringList& sourceTables, const QStringList& targetTables)
{
    QSet<QString> both;
    QSet<QString> target;
    for (const QString& t : targetTables)
        target.insert(t.toLower());
    // The source's spelling of the name is kept, though the match ignores case.
    for (const QString& t : sourceTables)
        if (target.contains(t.toLower()))
            both.insert(t);
    QStringList out;
    // Only names and their order are taken from the scripts, so the SQLite set serves both
    // dialects. remove() succeeds once per name, so a table found in both sets is listed once;
    // settings is taken out but not listed, as CopySettings handles it.
    for (const TScriptSet* set : {&ManagerScripts(TDbDialect::SQLite), &AppScripts(TDbDialect::SQLite)})
        for (const TTableScript& s : set->Scripts())
            if (both.remove(s.name) && s.name != kSettings)
                out << s.name;
    // A QSet has no fixed order, so the remaining tables are sorted to make each run alike.
    // SQLite's internal tables are dropped from the list.
    QStringList rest(both.begin(), both.end());
    rest.removeAll(kSettings);
    rest.removeIf([](const QString& t) { return t.startsWith(QLatin1String("sqlite_")); });
    rest.sort();
    return out + rest;
}

void CopyDatabaseContent(QSqlDatabase& source, TDbDialect sourceDialect, QSqlDatabase& target,
                         TDbDialect targetDialect, const TProgressEvent& progress,
                         const std::function<void(const QString&)>& log)
{
    const QStringList tables = TransferTables(ExistingTables(source), ExistingTables(target));
    if (log)
        log(QStringLiteral("ReplicateDb: Table List opened."));
    const bool ownSnapshot = BeginSnapshot(source, sourceDialect);
    // Ends the source's view on every way out, but only if it was begun here; a caller's
    // transaction stays open. The source is only read, so COMMIT has nothing to write.
    struct SnapshotEnd {
        QSqlDatabase& db;
        bool own;
        ~SnapshotEnd()
        {
            if (own)
                QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        }
    } snapshotEnd{source, ownSnapshot};

    // References are not checked while the tables fill in whatever order: the rows come from
    // a database whose references already hold.
    ExecSql(target, targetDialect.ForeignKeyChecks(false));
    // Uses exec() directly, which reports failure by its result instead of throwing, because a
    // destructor may run while another error is on its way.
    struct KeysBack {
        QSqlDatabase& db;
        TDbDialect d;
        ~KeysBack()
        {
            QSqlQuery(db).exec(d.ForeignKeyChecks(true));
        }
    } keysBack{target, targetDialect};

    TDbTransaction tr(target, true);
    // Emptied children first, so that nothing refers to a row already gone.
    for (auto it = tables.crbegin(); it != tables.crend(); ++it)
        ExecSql(target, QStringLiteral("DELETE FROM ") + Quote(*it));
    for (const QString& table : tables) {
        if (log)
            log(QStringLiteral("ReplicateDb: Processing table: ") + table);
        ReportProgress(progress, pkDataMove, ppStageBegin, table);
        CopyTable(source, sourceDialect, target, targetDialect, table, progress);
        ReportProgress(progress, pkDataMove, ppStageEnd, table);
    }
    ReportProgress(progress, pkDataMove, ppFinishing);
    // Settings are merged within the same transaction, so a failure here also undoes the tables
    // already copied.
    if (ExistingTables(source).contains(kSettings) && ExistingTables(target).contains(kSettings))
        CopySettings(source, sourceDialect, target, targetDialect);
    tr.Commit();
}
