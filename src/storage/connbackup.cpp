/*
 * Makes backup copies of an SQLite database or a MySQL/MariaDB one, and also copies an SQLite
 * backup file elsewhere and compacts an SQLite database. An SQLite backup reads the pages directly
 * under a shared lock, or goes through SQLite's online backup API where that cannot be done. It is
 * then hashed, synced, given its checksum record and only then renamed. A server dump is one
 * stream of SQL text produced by WriteServerDump and handed to a TDumpSink, which puts it in a
 * plain file or deflates it on worker threads into a ZIP. Output grows under a temporary name, so
 * the steps must end in a rename or commit before the result counts. Errors and cancelling leave
 * as KvError, and the unfinished file is removed on the way out.
 */
#include "storage/connbackup.h"

#include <QDate>
#include <QDateTime>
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

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <openssl/evp.h>
#include <sqlite3.h>
#include <zlib.h>
#include <fcntl.h>
#include <unistd.h>

#include "document/kverror.h"
#include "storage/dbarchive.h"
#include "storage/pathtool.h"
#include "storage/sqlquery.h"
#include "storage/dbtransaction.h"

namespace {

// Characters that do not belong in a file name become '_' (or '-' for path separators).
QString SafeName(QString s)
{
    // Each character is replaced by exactly one other, so the length stays the same here; only the
    // loop below shortens the name. A name such as "srv:1/base" becomes "srv_1-base".
    for (QChar& c : s) {
        if (QStringLiteral("\"*+,:;<=>?[]").contains(c))
            c = QLatin1Char('_');
        else if (QStringLiteral("/\\|").contains(c))
            c = QLatin1Char('-');
    }
    // One replace pass handles pairs that do not overlap, so longer runs need several: "a____b"
    // becomes "a__b" and then "a_b".
    while (s.contains(QStringLiteral("__")))
        s.replace(QStringLiteral("__"), QStringLiteral("_"));
    return s;
}

// "date_name", then "date_1_name", "date_2_name" … until the name is free.
QString FreeDatedName(const QString& folder, const QDate& date, const QString& rest)
{
    // Year first and zero-padded, so sorting the names also sorts the backups by day.
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    // Only the name goes through SafeName; the folder must keep its separators and is joined on
    // afterwards.
    QString name = SafeName(day + QLatin1Char('_') + rest);
    for (int n = 1; QFileInfo::exists(QDir(folder).filePath(name)); ++n)
        name = SafeName(QStringLiteral("%1_%2_%3").arg(day).arg(n).arg(rest));
    return QDir(folder).filePath(name);
}

// A copy being written under a temporary name needs no journal and no flush per step: it is
// flushed once, whole, before it takes its name, and an interrupted one is thrown away.
void FastScratch(sqlite3* db)
{
    sqlite3_exec(db, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
}

// Gives the raw SQLite connection behind a Qt one, or null when the driver is not SQLite or has no
// valid handle. The connection stays the property of the QSqlDatabase, so callers must not close
// it.
sqlite3* Handle(QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    // The type name is checked before the cast because each Qt driver puts its own handle type in
    // the variant; reading another server's handle as sqlite3* would be undefined behaviour.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    // data() points at the pointer stored inside the variant, hence the extra dereference.
    return *static_cast<sqlite3* const*>(v.data());
}

} // namespace

// Only works out the name: the folder is not created here and nothing is reserved. For "base.db"
// the result is "<day>_base.db" in the kopie_zap folder beside the database, or "<day>_1_base.db"
// if that is taken.
QString NextSqliteBackupName(const QString& dbFile, const QDate& date)
{
    const QFileInfo fi(dbFile);
    const QString folder = fi.absolutePath() + QStringLiteral("/kopie_zap/");
    return FreeDatedName(folder, date, fi.fileName());
}

namespace {

// SHA-256 over the bytes of a copy as they pass (OpenSSL's, which uses the processor's SHA
// instructions where there are some).
class TSha256 {
public:
    TSha256() : m_ctx(EVP_MD_CTX_new())
    {
        if (!m_ctx || EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr) != 1)
            throw KvError(QStringLiteral("Nie można obliczyć sumy kontrolnej kopii zapasowej."));
    }
    ~TSha256() { EVP_MD_CTX_free(m_ctx); }
    // The object owns its OpenSSL context; a copy would free the same context a second time.
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;
    void Add(const char* data, qint64 n) { EVP_DigestUpdate(m_ctx, data, static_cast<size_t>(n)); }
    // Finishes the digest, so it may be called once, after the last Add. The result is the 32 raw
    // bytes, not hex.
    QByteArray Result()
    {
        // The buffer has room for OpenSSL's largest digest; len brings back how much of it SHA-256
        // really filled.
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_DigestFinal_ex(m_ctx, md, &len);
        return QByteArray(reinterpret_cast<const char*>(md), static_cast<qsizetype>(len));
    }

private:
    EVP_MD_CTX* m_ctx;
};

// Reads the file back in 4 MiB pieces. An empty array means it could not be opened or read; a
// digest is never empty, even for an empty file, so callers can use isEmpty() as the failure test.
QByteArray FileSha256(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    TSha256 h;
    QByteArray buf(4 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        // A read error must not be taken for the end of the file, or the checksum of a part would
        // be returned as that of the whole.
        if (n < 0)
            return {};
        if (n == 0)
            break;
        h.Add(buf.constData(), n);
    }
    return h.Result();
}

// Writes the checksum record of `backup` (through a temporary name, 0600).
bool WriteBackupChecksum(const QString& backup, const QByteArray& sha256)
{
    // The record is built beside its final name and renamed at the end, so a reader finds either a
    // whole line or no record. False means that nothing was left under the temporary name.
    const QString file = BackupChecksumFile(backup);
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    CreatePrivateFile(part);
    QFile out(part);
    // This is the line layout of the sha256sum tool: hex digest, two spaces, file name without its
    // folder. RecordedBackupChecksum relies on exactly this form.
    const QByteArray line = sha256.toHex() + "  " + QFile::encodeName(QFileInfo(backup).fileName()) + '\n';
    const bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(line) == line.size() && out.flush();
    out.close();
    // The order matters: the bytes must be on the disk before the rename, or a power cut could
    // leave the final name on an empty file.
    if (!ok || !SyncFile(part) || !QFile::rename(part, file)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

// The pages of the database copied straight from its file while a read transaction holds the
// file's shared lock: no writer of any process can change the file meanwhile, so the copy is
// the last committed state, byte for byte. The file is read through SQLite's own handle, since
// closing another descriptor of it would drop the process's locks on it. Returns false (and
// copies nothing) when the database is not one this can copy: in a transaction of its own, in
// WAL mode, or not a file. Throws KvError.
bool CopyPagesUnderReadLock(sqlite3* src, const QString& part, const QString& shownName, TSha256& hash,
                            const TProgressEvent& progress)
{
    // Autocommit off means that the connection is inside a transaction. BEGIN would fail there,
    // and the file might not yet hold what that transaction has changed.
    if (!sqlite3_get_autocommit(src))
        return false;
    const char* fileName = sqlite3_db_filename(src, "main");
    // In-memory and temporary databases have an empty file name, so there is no file to copy.
    if (!fileName || !*fileName)
        return false;
    // Runs a query for the first column of its first row. It returns false if the query cannot be
    // prepared or fails while stepping; with no row it still succeeds and leaves the outputs as
    // they were. The statement is finalized before returning, so it cannot hold the read
    // transaction open.
    auto single = [src](const char* sql, QByteArray* text, qint64* number) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(src, sql, -1, &st, nullptr) != SQLITE_OK)
            return false;
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            if (text)
                *text = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower();
            if (number)
                *number = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    };
    QByteArray mode;
    // In WAL mode committed pages may still lie in the separate log file, so the main file alone
    // could be out of date.
    if (!single("PRAGMA main.journal_mode", &mode, nullptr) || mode == "wal" || mode == "memory")
        return false;
    // A deferred BEGIN takes no lock yet; the first SELECT below does.
    if (sqlite3_exec(src, "BEGIN DEFERRED", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    // Ends the read transaction on each way out, exceptions included. It is declared before the
    // output file and the buffer, so it is destroyed after them and the lock lasts beyond the last
    // read.
    struct End {
        sqlite3* db;
        ~End() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
    } end{src};
    qint64 pages = 0, pageSize = 0;
    // The first read takes the shared lock (rolling back what a crashed writer left first). A
    // writer holding the file longer than the connection waits is waited for by the online
    // backup API, which tries again until it gets through.
    if (!single("SELECT count(*) FROM main.sqlite_master", nullptr, nullptr)) {
        const int rc = sqlite3_errcode(src);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            return false;
        throw KvError(QStringLiteral("Nie udało się odczytać bazy danych do kopii zapasowej."),
                      QString::fromUtf8(sqlite3_errmsg(src)));
    }
    // Both numbers are read inside the transaction, so they describe the same state as the pages
    // copied below.
    if (!single("PRAGMA main.page_count", nullptr, &pages) || !single("PRAGMA main.page_size", nullptr, &pageSize) ||
        pages <= 0 || pageSize <= 0)
        throw KvError(QStringLiteral("Nie udało się odczytać bazy danych do kopii zapasowej."),
                      QString::fromUtf8(sqlite3_errmsg(src)));
    // The file object belongs to SQLite and is only borrowed; it must be neither closed nor kept.
    // A null pMethods means that SQLite has no open file behind it.
    sqlite3_file* in = nullptr;
    if (sqlite3_file_control(src, "main", SQLITE_FCNTL_FILE_POINTER, &in) != SQLITE_OK || !in || !in->pMethods)
        return false;
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw KvError(QStringLiteral("Nie można zapisać pliku kopii zapasowej %1.").arg(part), out.errorString());
    const qint64 total = pages * pageSize;
    // Rounds 4 MiB down to whole pages, and never below one page. With 4096-byte pages the step is
    // 1024 pages, 4194304 bytes.
    const qint64 step = std::max<qint64>(pageSize, (4 << 20) / pageSize * pageSize);
    QByteArray buf(step, Qt::Uninitialized);
    for (qint64 at = 0; at < total;) {
        const int n = static_cast<int>(std::min(step, total - at));
        // SQLite reports a short read as an error, so a file that ends before page_count pages
        // fails the copy instead of leaving stale buffer bytes in it.
        const int rc = in->pMethods->xRead(in, buf.data(), n, at);
        if (rc != SQLITE_OK)
            throw KvError(QStringLiteral("Nie udało się odczytać bazy danych do kopii zapasowej."),
                          QString::fromUtf8(sqlite3_errstr(rc)));
        // The hash takes the same bytes in the same order as the file, which saves reading the
        // finished copy again.
        hash.Add(buf.constData(), n);
        if (out.write(buf.constData(), n) != n)
            throw KvError(QStringLiteral("Nie można zapisać pliku kopii zapasowej %1.").arg(part), out.errorString());
        at += n;
        // Both total and step are whole multiples of the page size, so this division is exact.
        // Cancelling leaves by exception, and the caller deletes the partial file.
        if (progress && !progress(pkBackup, ppProgress, shownName, at / pageSize, pages))
            throw KvError(CancelledMessage(), QStringLiteral("cancelled"));
    }
    // QFile buffers its writes, so a full disk may show up only here. The caller's later sync uses
    // another descriptor and would not see bytes still held in this buffer.
    if (!out.flush())
        throw KvError(QStringLiteral("Nie można zapisać pliku kopii zapasowej %1.").arg(part), out.errorString());
    return true;
}

// The online backup API, for a database the page copy cannot take: written in steps, so that the
// progress window moves and can stop it. Throws KvError.
void CopyThroughBackupApi(sqlite3* src, const QString& part, const QString& file, const TProgressEvent& progress)
{
    // SQLite may hand back a connection even when opening fails. It is therefore kept for the
    // error text and closed at one place below.
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(part).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    QString err;
    bool cancelled = false;
    if (rc == SQLITE_OK)
        FastScratch(dst);
    if (rc == SQLITE_OK) {
        // The destination comes first in this call, and errors of the backup are recorded on the
        // destination connection, which is why dst is asked for them.
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (!b) {
            rc = sqlite3_errcode(dst);
        } else {
            do {
                // Copies up to 1024 pages per step, which is 4 MiB with 4096-byte pages. The
                // source is locked only during a step, so other connections can write in between;
                // SQLite then restarts or updates the copy itself.
                rc = sqlite3_backup_step(b, 1024);
                if (rc == SQLITE_OK || rc == SQLITE_DONE) {
                    // The total is read again after each step because the source may grow or
                    // shrink while it is being copied.
                    const int total = sqlite3_backup_pagecount(b);
                    if (progress && !progress(pkBackup, ppProgress, QFileInfo(file).fileName(),
                                              total - sqlite3_backup_remaining(b), total)) {
                        cancelled = true;
                        break;
                    }
                }
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(b);
            // DONE is not SQLITE_OK, so it has to be turned into the final result. After
            // sqlite3_backup_finish the destination's error code tells whether the copy really
            // succeeded.
            if (rc == SQLITE_DONE)
                rc = sqlite3_errcode(dst);
        }
    }
    // The text must be fetched before the connection is closed, since it belongs to that
    // connection.
    if (rc != SQLITE_OK && !cancelled)
        err = dst ? QString::fromUtf8(sqlite3_errmsg(dst)) : QString::fromUtf8(sqlite3_errstr(rc));
    // Closing a null connection does nothing, so this also covers an open that gave no handle.
    sqlite3_close(dst);
    if (cancelled)
        throw KvError(CancelledMessage(), QStringLiteral("cancelled"));
    if (rc != SQLITE_OK)
        throw KvError(QStringLiteral("Nie udało się zapisać kopii zapasowej %1: %2").arg(file, err), err);
}

} // namespace

// Reads back the record written by WriteBackupChecksum and returns the 32 raw bytes. An empty
// result means that there is no usable record: file missing, wrong layout, another name or a
// character that is not a hex digit. It does not compare the digest with the backup's contents.
QByteArray RecordedBackupChecksum(const QString& backup)
{
    QFile in(BackupChecksumFile(backup));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = in.read(4096).trimmed();
    // "<64 hex digits>  <name>": the record of this very file, not of one it was copied from.
    const qsizetype gap = line.indexOf("  ");
    // A SHA-256 digest has 32 bytes, so 64 hex digits must come before the gap. Comparing the name
    // means that a renamed backup no longer matches its old record.
    if (gap != 64 || line.mid(gap + 2) != QFile::encodeName(QFileInfo(backup).fileName()))
        return {};
    const QByteArray hex = line.left(64);
    // QByteArray::fromHex skips invalid characters silently, which would give a shorter digest
    // instead of an error, so the digits are checked first.
    for (const char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    return QByteArray::fromHex(hex);
}

// Returns the full path of the new backup. The database must be open, and dbFile decides only the
// folder and the name; the data comes from the connection. Both copy methods write the same
// ".part" file, so everything after them is shared.
QString BackupSqliteDatabase(QSqlDatabase& db, const QString& dbFile, const std::function<void(const QString&)>& log,
                             const TProgressEvent& progress)
{
    sqlite3* src = Handle(db);
    if (!src)
        throw KvError(QStringLiteral("Baza danych nie jest otwarta."));
    const QString folder = QFileInfo(dbFile).absolutePath() + QStringLiteral("/kopie_zap/");
    if (!MakePrivateFolder(folder))
        throw KvError(QStringLiteral("Nie można utworzyć folderu %1.").arg(folder));
    // The folder has to exist by now, since the free name is looked for in it.
    const QString file = NextSqliteBackupName(dbFile, QDate::currentDate());
    if (log)
        log(QStringLiteral("MakeBackup: Started. Writing to file: .") + file);
    // The copy grows under a name the backups window does not list and takes its own name only
    // when complete, so an interrupted backup never looks like a good one.
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    // Created before the copying starts, so the file already exists when either method opens it.
    CreatePrivateFile(part);
    QByteArray sum;
    try {
        TSha256 hash;
        if (CopyPagesUnderReadLock(src, part, QFileInfo(file).fileName(), hash, progress)) {
            sum = hash.Result();
        } else {
            // The page copy gave up before writing anything, so the part file is still empty. The
            // backup API writes pages itself and not through our hash, so the checksum is made by
            // reading the result back.
            CopyThroughBackupApi(src, part, file, progress);
            sum = FileSha256(part);
        }
    } catch (const KvError&) {
        QFile::remove(part);
        throw;
    }
    // Flushed once, whole, before it takes its name; its checksum is in place before it is.
    if (!SyncFile(part) || sum.isEmpty() || !WriteBackupChecksum(file, sum) || !QFile::rename(part, file)) {
        // Any of the steps may have failed, so both files are removed; a record without its backup
        // would otherwise stay behind.
        QFile::remove(part);
        QFile::remove(BackupChecksumFile(file));
        throw KvError(QStringLiteral("Nie można zapisać pliku kopii zapasowej %1.").arg(file));
    }
    // Syncing the folder makes the rename itself survive a power cut. The result is ignored
    // because the backup is already complete under its name.
    SyncFile(folder);
    return file;
}

// Replaces `to` with a byte copy of `from`. The old target is deleted before the copy starts, so a
// failed or cancelled run leaves no file there. If sha256 is given it receives the digest of the
// copied bytes, and it is written only on success.
void CopySqliteFile(const QString& from, const QString& to, const TProgressEvent& progress, QByteArray* sha256)
{
    // The backup is a closed file of its own: its bytes are copied as they are (the fastest
    // way) and the copy is checked as a database by the caller.
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw KvError(QStringLiteral("Nie można otworzyć pliku kopii zapasowej %1.").arg(from), in.errorString());
    // The length is given explicitly because the zero byte that ends the text is part of the
    // 16-byte SQLite header.
    static const QByteArray magic("SQLite format 3\0", 16);
    // peek leaves the position at the start, so the loop below still copies these bytes. A file
    // shorter than 16 bytes fails the comparison too. The check comes before the old target is
    // removed.
    if (in.peek(16) != magic)
        throw KvError(QStringLiteral("Nie można odczytać pliku kopii zapasowej %1. Plik nie jest bazą SQLite albo jest "
                                     "uszkodzony.").arg(from));
    QFile::remove(to);
    CreatePrivateFile(to);
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw KvError(QStringLiteral("Nie można zapisać pliku %1.").arg(to), out.errorString());
    const qint64 total = in.size();
    qint64 done = 0;
    QByteArray buf(4 << 20, Qt::Uninitialized);
    // Hashing is optional, so the context is built only when the caller asked for a digest.
    std::optional<TSha256> hash;
    if (sha256)
        hash.emplace();
    bool failed = false, cancelled = false;
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        if (n < 0 || (n > 0 && out.write(buf.constData(), n) != n)) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        if (hash)
            hash->Add(buf.constData(), n);
        done += n;
        if (progress && !progress(pkScriptImport, ppProgress, QFileInfo(from).fileName(), done, total)) {
            cancelled = true;
            break;
        }
    }
    // The flush is skipped once the copy has failed or been cancelled, as the file is about to be
    // deleted.
    const bool flushed = !failed && !cancelled && out.flush();
    out.close();
    // Closed before this point, so the sync covers everything written and the file can be removed.
    // Cancelling is told apart from failure so that the caller gets the right message.
    if (cancelled || !flushed || !SyncFile(to)) {
        QFile::remove(to);
        if (cancelled)
            throw KvError(CancelledMessage(), QStringLiteral("cancelled"));
        throw KvError(QStringLiteral("Nie można skopiować pliku kopii zapasowej %1 do %2.").arg(from, to),
                      in.errorString() + QLatin1Char(' ') + out.errorString());
    }
    if (sha256)
        *sha256 = hash->Result();
}

// Rebuilds the database in place with VACUUM, which SQLite refuses inside an open transaction.
// Progress has no known total, so the callback gets 0 of 0 and serves mainly as a sign of life and
// a way to stop.
void VacuumSqlite(QSqlDatabase& db, const TProgressEvent& progress)
{
    sqlite3* h = Handle(db);
    if (!h)
        throw KvError(QStringLiteral("Baza danych nie jest otwarta."));
    // Shared between this function and the SQLite callback, which accepts only one plain pointer.
    // The flag later tells a stop by the user from a real failure.
    struct Context {
        const TProgressEvent* progress;
        bool cancelled = false;
    } ctx{&progress};
    ReportProgress(progress, pkCompact, ppPreparing);
    // Removes the handler and reports the end on each way out. Being declared after ctx, it is
    // destroyed first, so the handler never outlives the context it points to.
    struct Finished {
        const TProgressEvent& p;
        sqlite3* h;
        ~Finished()
        {
            sqlite3_progress_handler(h, 0, nullptr, nullptr);
            ReportProgress(p, pkCompact, ppUnpreparing);
        }
    } finished{progress, h};
    if (progress)
        sqlite3_progress_handler(
            h, 50000,
            [](void* p) -> int {
                auto* c = static_cast<Context*>(p);
                if (!(*c->progress)(pkCompact, ppProgress, QString(), 0, 0))
                    c->cancelled = true;
                return c->cancelled ? 1 : 0;
            },
            &ctx);
    char* err = nullptr;
    const int rc = sqlite3_exec(h, "VACUUM", nullptr, nullptr, &err);
    // Copied before sqlite3_free releases the text; on success err stays null, which sqlite3_free
    // accepts.
    const QString why = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    // Checked before rc, because an interrupted VACUUM also returns an error code and would
    // otherwise be reported as a failure.
    if (ctx.cancelled)
        throw KvError(CancelledMessage(), QStringLiteral("cancelled"));
    if (rc != SQLITE_OK)
        throw KvError(QStringLiteral("Nie udało się skompaktować bazy danych. Treść błędu:\r\n%1").arg(why), why);
}

// Asks the system to put a file's data on the disk. A read-only descriptor is enough for fsync and
// also allows a folder to be opened, which BackupSqliteDatabase uses. Data still in a QFile buffer
// is not covered, so callers flush first.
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

void AppendSqlText(QByteArray& out, const QByteArray& utf8)
{
    out += '\'';
    for (const char c : utf8) {
        switch (c) {
        case '\'': out += "''"; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    out += '\'';
}

// How a column's values are written, told once per column from its type.
enum class TDumpKind { Blob, OtherBinary, Bool, Integer, Real, Date, DateTime, Time, Text };

// Expects the type in lower case, as WriteServerDump passes it. The tests run from special to
// general: "tinyint(1)" must be caught before the "int" test, while "tinyint(4)" goes on to
// Integer. A type that matches nothing is written as text.
TDumpKind DumpKind(const QString& t)
{
    if (t.contains(QLatin1String("blob")))
        return TDumpKind::Blob;
    if (t.startsWith(QLatin1String("binary")) || t.startsWith(QLatin1String("varbinary")))
        return TDumpKind::OtherBinary;
    if (t == QLatin1String("tinyint(1)"))
        return TDumpKind::Bool;
    if (t.contains(QLatin1String("int")) || t.startsWith(QLatin1String("decimal")) || t.startsWith(QLatin1String("numeric")))
        return TDumpKind::Integer;
    if (t.startsWith(QLatin1String("float")) || t.startsWith(QLatin1String("double")))
        return TDumpKind::Real;
    if (t == QLatin1String("date"))
        return TDumpKind::Date;
    if (t.startsWith(QLatin1String("datetime")) || t.startsWith(QLatin1String("timestamp")))
        return TDumpKind::DateTime;
    if (t == QLatin1String("time"))
        return TDumpKind::Time;
    return TDumpKind::Text;
}

void AppendSqlValue(QByteArray& out, const QVariant& v, TDumpKind kind)
{
    // NULL is tested before the kind, since converting it would give 0, False or an empty text
    // instead.
    if (v.isNull()) {
        out += "NULL";
        return;
    }
    switch (kind) {
    case TDumpKind::Blob:
    case TDumpKind::OtherBinary: {
        const QByteArray b = v.toByteArray();
        if (b.isEmpty() || kind == TDumpKind::OtherBinary) {
            out += kind == TDumpKind::Blob ? "NULL" : "''";
            return;
        }
        static const char digits[] = "0123456789ABCDEF";
        out += "_binary X'";
        // The room for two digits per byte is made at once and filled through a pointer, which
        // avoids an append per digit on large blobs. The byte 0x4F gives "4F": 4 from the high
        // half, 15 from the low one.
        const qsizetype at = out.size();
        out.resize(at + 2 * b.size());
        char* p = out.data() + at;
        for (const char c : b) {
            const auto u = static_cast<unsigned char>(c);
            *p++ = digits[u >> 4];
            *p++ = digits[u & 15];
        }
        out += '\'';
        return;
    }
    case TDumpKind::Bool: out += v.toInt() != 0 ? "True" : "False"; return;
    case TDumpKind::Integer: out += v.toString().toLatin1(); return;
    // Seventeen significant digits are enough for any double to be read back as the same value;
    // 0.1 is written as 0.10000000000000001.
    case TDumpKind::Real: out += QByteArray::number(v.toDouble(), 'g', 17); return;
    case TDumpKind::Date: AppendSqlText(out, v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1()); return;
    case TDumpKind::DateTime:
        AppendSqlText(out, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1());
        return;
    case TDumpKind::Time: AppendSqlText(out, v.toTime().toString(QStringLiteral("HH:mm:ss")).toLatin1()); return;
    case TDumpKind::Text: AppendSqlText(out, v.toString().toUtf8()); return;
    }
}

// Logs and runs a statement that has no parameters, and turns a failure into a KvError carrying
// the SQL as its detail. The result can only be walked forward with next().
QSqlQuery Run(QSqlDatabase& db, const QString& sql, const std::function<void(const QString&)>& log)
{
    if (log)
        log(sql);
    QSqlQuery q(db);
    // Has to be set before exec. It frees Qt from keeping the rows already passed, which matters
    // for whole tables.
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw KvError(q.lastError().text(), sql);
    return q;
}

// Quotes an identifier for MySQL and doubles any backtick inside it, so a`b becomes `a``b`. It is
// for names placed in the SQL text; names bound as parameters must stay unquoted.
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
    // A composite key comes back in its own column order, which may differ from the order of the
    // columns in the table.
    return key.isEmpty() ? columns : key;
}

} // namespace

namespace {

// Where a dump's bytes go: a file of its own, or the entry of a ZIP archive.
class TDumpSink {
public:
    // Destroying a sink without Commit throws its output away, so an exception during a dump needs
    // no clean-up by the caller.
    virtual ~TDumpSink() = default;
    virtual void Write(const QByteArray& bytes) = 0;
    // Makes the output appear whole under its name; throws KvError.
    virtual void Commit() = 0;
};

class TFileDumpSink : public TDumpSink {
public:
    explicit TFileDumpSink(const QString& fileName) : m_file(fileName)
    {
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so an
        // older file of that name survives a failed dump.
        if (!m_file.open(QIODevice::WriteOnly))
            throw KvError(QStringLiteral("Nie można utworzyć pliku %1.").arg(fileName), m_file.errorString());
        // Set while the file is still empty, so the data is never written under wider permissions.
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    ~TFileDumpSink() override
    {
        if (!m_committed)
            m_file.cancelWriting();
    }
    // The result needs no check here: QSaveFile remembers a failed write and makes commit() return
    // false.
    void Write(const QByteArray& bytes) override { m_file.write(bytes); }
    void Commit() override
    {
        m_committed = true;
        if (!m_file.commit())
            throw KvError(QStringLiteral("Nie można zapisać pliku %1.").arg(m_file.fileName()), m_file.errorString());
        MakeFilePrivate(m_file.fileName());
    }

private:
    QSaveFile m_file;
    bool m_committed = false;
};

// Little-endian fields of the ZIP headers.
void PutLe(QByteArray& out, quint64 v, int bytes)
{
    // The lowest byte goes first: 0x04034b50 in 4 bytes gives 50 4B 03 04. `bytes` may be at most
    // 8, the width of the value.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The dump packed into a ZIP archive (one deflated entry) as it is written. Deflating is what
// costs the time, so the dump is cut into chunks that worker threads deflate side by side, each
// ending on a byte boundary with a sync flush; written in order and closed by an empty final
// block, they are one deflate stream (any unzip reads it). The archive grows under a temporary
// name and takes its own when complete.
class TZipDumpSink : public TDumpSink {
public:
    TZipDumpSink(const QString& archive, const QString& entry)
        : m_archive(archive), m_part(archive + ".part"), m_entry(entry.toUtf8()), m_out(m_part)
    {
        QFile::remove(m_part);
        CreatePrivateFile(m_part);
        if (!m_out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QFile::remove(m_part);
            throw KvError(packFailed(m_out.errorString()));
        }
        const QDateTime now = QDateTime::currentDateTime();
        // The DOS time keeps the hour, minute and half of the seconds in 5, 6 and 5 bits. 13:45:30
        // gives 13*2048 + 45*32 + 15 = 28079, so odd seconds are rounded down.
        m_dosTime = static_cast<quint16>((now.time().hour() << 11) | (now.time().minute() << 5) | (now.time().second() / 2));
        // The DOS date counts years from 1980, so an earlier clock is held at 1980 instead of
        // giving a negative year.
        m_dosDate = static_cast<quint16>(((std::max(now.date().year(), 1980) - 1980) << 9) | (now.date().month() << 5) |
                                         now.date().day());
        // Sizes are filled in at the end; the extra field keeps room for their 64-bit form.
        writeOut(localHeader(false));
        // One core is left for the thread that reads the database. hardware_concurrency() may
        // return 0, which the clamp turns into one worker; 4 cores give 3 workers, and 16 give 4.
        const unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1;
        for (unsigned i = 0; i < n; ++i)
            m_workers.emplace_back([this] { work(); });
    }
    ~TZipDumpSink() override
    {
        // The threads must be joined before the members they use go away; destroying a running
        // std::thread would also end the program. After a successful Commit there are none left
        // and this does nothing.
        stopWorkers();
        if (!m_renamed) {
            m_out.close();
            QFile::remove(m_part);
        }
    }
    void Write(const QByteArray& bytes) override
    {
        // Small writes are collected first, and a chunk is handed over whole, so it can be
        // somewhat larger than kChunk but is never split.
        m_pending += bytes;
        if (m_pending.size() >= kChunk)
            hand();
    }
    // Must be called once, after the last Write. It waits for all the chunks, closes the deflate
    // stream, appends the directory and then goes back to fill in the first header, whose checksum
    // and sizes are known only now.
    void Commit() override
    {
        hand();
        {
            std::unique_lock lock(m_mutex);
            while (m_written < m_next) {
                // Waits for the chunk that is next in order, not just for any finished one, since
                // only that one can be written.
                m_changed.wait(lock, [this] { return m_done.count(m_written) || m_failed; });
                if (m_failed)
                    throw KvError(packFailed(QStringLiteral("Nie można skompresować danych.")));
                drain(lock);
            }
        }
        stopWorkers();
        // Ten bits are needed: a 1 for the last block, the two-bit type of fixed Huffman codes and
        // seven zero bits for end of block. Padded with zeros they make the bytes 03 00.
        writeOut(QByteArray("\x03\x00", 2)); // the empty final block
        const qint64 dataEnd = m_out.pos();
        // Whatever follows the local header is packed data, the two closing bytes included. With
        // an 8-byte entry name the header takes 50 + 8 = 58 bytes.
        m_packed = static_cast<quint64>(dataEnd - kLocalHeaderSize - m_entry.size());
        // 0xFFFFFFFF itself means "see the ZIP64 field", so a size equal to it already needs the
        // 64-bit form.
        const bool zip64 = m_size >= 0xFFFFFFFFull || m_packed >= 0xFFFFFFFFull;
        QByteArray tail = centralHeader(zip64);
        // Taken before the end records are added to the same buffer, because it must count the
        // directory alone.
        const quint64 cdSize = static_cast<quint64>(tail.size());
        const auto cdOffset = static_cast<quint64>(dataEnd);
        // The directory's offset can pass the limit while both sizes still fit, since the local
        // header lies before the data. The ZIP64 end records are then needed, though the entry
        // keeps its 32-bit sizes.
        if (zip64 || cdOffset >= 0xFFFFFFFFull) {
            // Position of the ZIP64 end record, right after the directory; the locator written
            // below points readers to it.
            const quint64 at = cdOffset + cdSize;
            PutLe(tail, 0x06064b50, 4);
            // The length of the rest of this record, without its signature and this field:
            // 2+2+4+4+8+8+8+8 = 44.
            PutLe(tail, 44, 8);
            PutLe(tail, 45, 2);
            PutLe(tail, 45, 2);
            PutLe(tail, 0, 4);
            PutLe(tail, 0, 4);
            PutLe(tail, 1, 8);
            PutLe(tail, 1, 8);
            PutLe(tail, cdSize, 8);
            PutLe(tail, cdOffset, 8);
            PutLe(tail, 0x07064b50, 4);
            PutLe(tail, 0, 4);
            PutLe(tail, at, 8);
            PutLe(tail, 1, 4);
        }
        PutLe(tail, 0x06054b50, 4);
        PutLe(tail, 0, 2);
        PutLe(tail, 0, 2);
        PutLe(tail, 1, 2);
        PutLe(tail, 1, 2);
        PutLe(tail, cdSize, 4);
        // An offset that is too large is written as 0xFFFFFFFF, which sends the reader to the
        // ZIP64 record above.
        PutLe(tail, std::min<quint64>(cdOffset, 0xFFFFFFFFull), 4);
        PutLe(tail, 0, 2);
        writeOut(tail);
        // The header is overwritten in place. This works only because localHeader has the same
        // length for both values of zip64.
        if (!m_out.seek(0))
            throw KvError(packFailed(m_out.errorString()));
        writeOut(localHeader(zip64));
        if (!m_out.flush())
            throw KvError(packFailed(m_out.errorString()));
        m_out.close();
        // Synced before the rename, so the final name cannot appear on an archive whose data never
        // reached the disk.
        if (!SyncFile(m_part) || !QFile::rename(m_part, m_archive))
            throw KvError(packFailed(QStringLiteral("Nie można zapisać pliku %1.").arg(m_archive)));
        m_renamed = true;
    }

private:
    static constexpr qsizetype kChunk = 512 << 10;
    // The fixed part of the local header is 30 bytes, and putExtra adds 20: a 4-byte field header
    // and two 8-byte sizes. The entry name comes on top. Commit's size calculation depends on this
    // number.
    static constexpr int kLocalHeaderSize = 30 + 20;

    struct TPacked {
        QByteArray data;
        quint32 crc = 0;
        qsizetype size = 0;
    };

    QString packFailed(const QString& why) const
    {
        return QStringLiteral("Wystąpił błąd podczas kompresowania pliku %1. Treść błędu:\r\n%2")
            .arg(QDir::toNativeSeparators(m_archive), why);
    }

    // A short write counts as a failure, since one lost byte would shift everything after it in
    // the archive.
    void writeOut(const QByteArray& bytes)
    {
        if (m_out.write(bytes) != bytes.size())
            throw KvError(packFailed(m_out.errorString()));
    }

    // The sizes field pair and the extra field: 32-bit sizes and a padding field of our own, or
    // the 64-bit sizes in the ZIP64 field.
    void putSizes(QByteArray& h, bool zip64) const
    {
        // Here the packed size comes first and the original size second; in the extra field the
        // order is the reverse. Both orders are fixed by the ZIP format.
        PutLe(h, zip64 ? 0xFFFFFFFFull : m_packed, 4);
        PutLe(h, zip64 ? 0xFFFFFFFFull : m_size, 4);
        PutLe(h, m_entry.size(), 2);
        PutLe(h, 20, 2);
    }
    void putExtra(QByteArray& h, bool zip64) const
    {
        // The field has the same length in both forms, so choosing ZIP64 at the end moves nothing
        // that is already written.
        PutLe(h, zip64 ? 0x0001 : 0x4b56, 2);
        PutLe(h, 16, 2);
        PutLe(h, zip64 ? m_size : 0, 8);
        PutLe(h, zip64 ? m_packed : 0, 8);
    }
    QByteArray localHeader(bool zip64) const
    {
        QByteArray h;
        PutLe(h, 0x04034b50, 4);
        // The version a reader needs: 45 stands for 4.5, which introduced ZIP64, and 20 for 2.0,
        // which is enough for deflate.
        PutLe(h, zip64 ? 45 : 20, 2);
        PutLe(h, 0x0800, 2); // UTF-8 name
        PutLe(h, 8, 2);      // deflate
        PutLe(h, m_dosTime, 2);
        PutLe(h, m_dosDate, 2);
        PutLe(h, m_crc, 4);
        putSizes(h, zip64);
        h += m_entry;
        putExtra(h, zip64);
        return h;
    }
    QByteArray centralHeader(bool zip64) const
    {
        QByteArray h;
        PutLe(h, 0x02014b50, 4);
        PutLe(h, 0x0300 | 45, 2); // made on Unix
        PutLe(h, zip64 ? 45 : 20, 2);
        PutLe(h, 0x0800, 2);
        PutLe(h, 8, 2);
        PutLe(h, m_dosTime, 2);
        PutLe(h, m_dosDate, 2);
        PutLe(h, m_crc, 4);
        putSizes(h, zip64);
        PutLe(h, 0, 2);                 // comment
        PutLe(h, 0, 2);                 // disk
        PutLe(h, 0, 2);                 // internal attributes
        PutLe(h, 0100600ull << 16, 4);  // a private regular file
        // The archive has a single entry, which starts at the beginning of the file.
        PutLe(h, 0, 4);                 // the local header's offset
        h += m_entry;
        putExtra(h, zip64);
        return h;
    }

    // Passes the collected bytes to the workers, writing what they have finished meanwhile and
    // waiting while too many chunks are on their way.
    void hand()
    {
        std::unique_lock lock(m_mutex);
        if (m_failed)
            throw KvError(packFailed(QStringLiteral("Nie można skompresować danych.")));
        if (!m_pending.isEmpty()) {
            // The number given here fixes the chunk's place in the file, whichever worker finishes
            // first.
            m_todo.emplace_back(m_next++, std::move(m_pending));
            m_pending = QByteArray();
            // Leaves 64 KiB beyond the chunk size, so the write that crosses the limit usually
            // needs no new allocation.
            m_pending.reserve(kChunk + (64 << 10));
            m_changed.notify_all();
        }
        drain(lock);
        // Counts chunks that are queued, being deflated or finished but not yet written. With 4
        // workers at most 12 may be on their way on return, which bounds the memory when the disk
        // or the workers are slower than the database.
        const quint64 limit = 3 * m_workers.size();
        while (m_next - m_written > limit) {
            m_changed.wait(lock, [this] { return m_done.count(m_written) || m_failed; });
            if (m_failed)
                throw KvError(packFailed(QStringLiteral("Nie można skompresować danych.")));
            drain(lock);
        }
    }

    // Writes the finished chunks that come next, in order.
    void drain(std::unique_lock<std::mutex>& lock)
    {
        // Called with the lock held and returns with it held. The lock is released for the disk
        // write so that workers can go on, and the map may change meanwhile, so the next chunk is
        // looked up afresh each time. If writeOut throws, the lock is simply not held.
        for (auto it = m_done.find(m_written); it != m_done.end(); it = m_done.find(m_written)) {
            TPacked p = std::move(it->second);
            m_done.erase(it);
            ++m_written;
            lock.unlock();
            // Joins the checksum of all the data so far with that of this chunk, using only the
            // chunk's length. That is what lets the workers compute their checksums separately,
            // and it is right only in file order.
            m_crc = static_cast<quint32>(crc32_combine(m_crc, p.crc, static_cast<z_off_t>(p.size)));
            m_size += static_cast<quint64>(p.size);
            writeOut(p.data);
            lock.lock();
        }
        m_changed.notify_all();
    }

    // The body of each worker: takes a chunk from the queue, deflates it outside the lock and puts
    // the result in m_done under its number. Exceptions are not the way to report errors from
    // here, so m_failed is set and the owner's thread throws for it.
    void work()
    {
        z_stream z{};
        // Negative window bits give a raw deflate stream without zlib's header and trailer, as a
        // ZIP entry needs. Level 1 is the fastest.
        if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            std::lock_guard lock(m_mutex);
            m_failed = true;
            m_changed.notify_all();
            return;
        }
        for (;;) {
            std::pair<quint64, QByteArray> job;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_todo.empty() || m_stop; });
                // The wait ends with an empty queue only when stopping was asked for.
                if (m_todo.empty())
                    break;
                job = std::move(m_todo.front());
                m_todo.pop_front();
            }
            TPacked p;
            p.size = job.second.size();
            p.crc = static_cast<quint32>(
                crc32(0, reinterpret_cast<const Bytef*>(job.second.constData()), static_cast<uInt>(p.size)));
            // deflateBound allows for one complete stream; the extra bytes leave room for the
            // marker that a sync flush adds.
            p.data.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(p.size))) + 16);
            // Forgets the previous chunk, so no match can refer to data outside this one. Each
            // chunk can thus be deflated by any worker, in any order.
            deflateReset(&z);
            z.next_in = reinterpret_cast<Bytef*>(job.second.data());
            z.avail_in = static_cast<uInt>(p.size);
            z.next_out = reinterpret_cast<Bytef*>(p.data.data());
            z.avail_out = static_cast<uInt>(p.data.size());
            const int rc = deflate(&z, Z_SYNC_FLUSH);
            std::lock_guard lock(m_mutex);
            // Input left over means that the output buffer was too small; writing such a chunk
            // would lose data, so the whole dump fails.
            if (rc != Z_OK || z.avail_in != 0) {
                m_failed = true;
            } else {
                p.data.resize(p.data.size() - static_cast<qsizetype>(z.avail_out));
                m_done.emplace(job.first, std::move(p));
            }
            m_changed.notify_all();
        }
        deflateEnd(&z);
    }

    void stopWorkers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            // Chunks not yet begun are dropped, which matters when a dump is abandoned. Commit
            // calls this only after all its chunks are written, so nothing is lost there.
            m_todo.clear();
        }
        // Notified and joined without the lock, since a worker needs it to wake up and to store
        // its last result.
        m_changed.notify_all();
        for (std::thread& t : m_workers)
            t.join();
        m_workers.clear();
    }

    QString m_archive, m_part;
    QByteArray m_entry;
    QFile m_out;
    quint16 m_dosTime = 0, m_dosDate = 0;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    // One condition serves both directions, new work for the workers and finished chunks for the
    // owner. Every wait therefore has its own predicate, and notify_all is used throughout.
    std::condition_variable m_changed;
    std::deque<std::pair<quint64, QByteArray>> m_todo;
    std::map<quint64, TPacked> m_done;
    // m_next is the number for the next chunk handed over, m_written that of the next one to go to
    // the file. Their difference is the number of chunks on their way, and they are equal when
    // nothing is outstanding.
    quint64 m_next = 0, m_written = 0;
    // This buffer, the checksum and the sizes below are touched by the owner's thread alone and
    // need no lock; the queue, the finished chunks and the stop and failure flags are guarded by
    // m_mutex.
    QByteArray m_pending;
    quint32 m_crc = 0;
    quint64 m_size = 0, m_packed = 0;
    bool m_stop = false, m_failed = false, m_renamed = false;
};

// Writes the complete SQL text but does not commit the sink; that is left to the caller, after
// this has returned without throwing.
void WriteServerDump(QSqlDatabase& db, TDumpSink& f, const std::function<void(const QString&)>& log,
                     const TProgressEvent& progress);

} // namespace

void ExportServerDump(QSqlDatabase& db, const QString& fileName, const std::function<void(const QString&)>& log,
                      const TProgressEvent& progress)
{
    TFileDumpSink sink(fileName);
    if (log) {
        log(QStringLiteral("MySQL/MariaDB database backup export started."));
        log(QStringLiteral("Output file created: ") + fileName);
    }
    WriteServerDump(db, sink, log, progress);
    // Reached only when the whole dump was written; an exception before it destroys the sink,
    // which discards the temporary file.
    sink.Commit();
    if (log)
        log(QStringLiteral("Database export finished."));
}

namespace {

void WriteServerDump(QSqlDatabase& db, TDumpSink& f, const std::function<void(const QString&)>& log,
                     const TProgressEvent& progress)
{
    // Every table is read in one snapshot of one moment, whatever other workstations write
    // meanwhile. Inside a transaction of the caller (a backup before an upgrade) that
    // transaction's own view is used: starting one here would commit it.
    const bool ownSnapshot = !TDbTransaction::Active(db.connectionName());
    if (ownSnapshot) {
        // Has to come before the START: InnoDB gives a consistent snapshot only at this isolation
        // level.
        Run(db, QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"), log);
        Run(db, QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT"), log);
    }
    // Ends the dump's own transaction on success and on exceptions alike. A transaction of the
    // caller is left open, for the caller to finish.
    struct SnapshotEnd {
        QSqlDatabase& db;
        bool own;
        ~SnapshotEnd()
        {
            if (own)
                QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        }
    } snapshotEnd{db, ownSnapshot};

    auto put = [&f](const QString& stmt) { f.Write((stmt + QStringLiteral(";\r\n")).toUtf8()); };
    put(QStringLiteral("SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT"));
    put(QStringLiteral("SET NAMES utf8"));
    // Tables are written in the order the server lists them, so one may refer to another that does
    // not exist yet while the dump is being loaded.
    put(QStringLiteral("SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0"));
    // Without this mode, loading a 0 into an AUTO_INCREMENT column would give the row a new number
    // instead of keeping the 0.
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
            // The first column holds the table's name, the second the CREATE statement.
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
                // Lower case because DumpKind compares with lower-case names. The lists of columns
                // and types grow together, so index i means the same column in both, in the SELECT
                // and in kinds.
                types << q.value(1).toString().toLower();
            }
        }
        QStringList quotedCols, order;
        for (const QString& c : columns)
            quotedCols << Quote(c);
        for (const QString& c : OrderColumns(db, table, columns))
            order << Quote(c);
        // Used only as the maximum for the progress display; the number of rows written comes from
        // the loop itself.
        qint64 total = 0;
        {
            QSqlQuery q = Run(db, QStringLiteral("SELECT COUNT(*) FROM ") + Quote(table), log);
            if (q.next())
                total = q.value(0).toLongLong();
        }
        ReportProgress(progress, pkBackup, ppStageBegin, table, 0, total);
        // Built once for each table. Naming the columns ties the values to them whatever order the
        // table being filled has.
        const QByteArray insert = (QStringLiteral("INSERT INTO ") + Quote(table) + QStringLiteral(" (") +
                                   quotedCols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES\r\n"))
                                      .toUtf8();
        QList<TDumpKind> kinds;
        for (const QString& t : types)
            kinds << DumpKind(t);
        qint64 rows = 0;
        QSqlQuery q = Run(db,
                          QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                              .arg(quotedCols.join(QStringLiteral(", ")), Quote(table), order.join(QStringLiteral(", "))),
                          log);
        // Written in statements of 25 rows, the size a reader of these dumps expects.
        QByteArray stmt;
        int inStmt = 0;
        // Closes the last row and the statement. Doing nothing at zero rows keeps an empty table
        // from getting an INSERT without values, and lets the call after the loop follow a count
        // that divides by 25. 60 rows make statements of 25, 25 and 10.
        auto flush = [&] {
            if (inStmt == 0)
                return;
            stmt += ");\r\n";
            f.Write(stmt);
            stmt.clear();
            inStmt = 0;
        };
        while (q.next()) {
            if (inStmt == 0)
                stmt += insert;
            else
                stmt += "),\r\n";
            stmt += "\t(";
            for (int i = 0; i < columns.size(); ++i) {
                if (i > 0)
                    stmt += ", ";
                AppendSqlValue(stmt, q.value(i), kinds[i]);
            }
            ++rows;
            if (++inStmt == 25) {
                flush();
                ReportProgress(progress, pkBackup, ppProgress, table, rows, total);
            }
        }
        // next() returns false both at the end and on an error. Without this test a connection
        // lost halfway would pass for a complete table.
        if (q.lastError().isValid())
            throw KvError(QStringLiteral("Błąd odczytu tabeli %1.").arg(table), q.lastError().text());
        flush();
        // Releases the result before the next statement is run on the same connection.
        q.finish();
        if (log)
            log(QString::number(rows) + QStringLiteral(" rows exported."));
        put(QStringLiteral("ALTER TABLE ") + Quote(table) + QStringLiteral(" ENABLE KEYS"));
        ReportProgress(progress, pkBackup, ppStageEnd, table, rows, total);
        if (log)
            log(table + QStringLiteral(": Table export finished."));
    }
    // Puts back the values saved at the top, for whatever runs later on the connection that loads
    // the dump. An unset variable is NULL, so the mode falls back to an empty one and the foreign
    // key checks to on.
    put(QStringLiteral("SET SQL_MODE=IFNULL(@OLD_SQL_MODE, '')"));
    put(QStringLiteral("SET FOREIGN_KEY_CHECKS=IF(@OLD_FOREIGN_KEY_CHECKS IS NULL, 1, @OLD_FOREIGN_KEY_CHECKS)"));
    put(QStringLiteral("SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT"));
}

} // namespace

// Returns the path of what was written, the .sql file or, when `packed`, the .zip. Packing happens
// while the dump is read, so the plain text never lies on the disk.
QString DumpServerDatabase(QSqlDatabase& db, const QString& folder, const QString& server, const QString& database,
                           const std::function<void(const QString&)>& log, const TProgressEvent& progress, bool packed)
{
    if (!MakePrivateFolder(folder))
        throw KvError(QStringLiteral("Nie można utworzyć folderu kopii zapasowych %1.").arg(folder));
    const QString file = FreeDatedName(folder, QDate::currentDate(), server + QLatin1Char('-') + database + ".sql");
    if (!packed) {
        if (log)
            log(QStringLiteral("MakeBackup: Started. Writing to file: .") + file);
        ExportServerDump(db, file, log, progress);
        return file;
    }
    // The names PackBackupFile would give the dump and its archive.
    const QFileInfo fi(file);
    // The check above was made for the .sql name, so the archive's name is settled separately.
    // completeBaseName cuts only the last suffix: "a.b-c.sql" gives "a.b-c.zip".
    const QString archive = NextFreeFileName(fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".zip")));
    // Taken from the archive's final name, so the entry inside matches it even if that name had to
    // change.
    const QString entry = QFileInfo(archive).completeBaseName() + QStringLiteral(".sql");
    if (log)
        log(QStringLiteral("MakeBackup: Started. Writing to file: .") + archive);
    TZipDumpSink sink(archive, entry);
    if (log)
        log(QStringLiteral("MySQL/MariaDB database backup export started."));
    WriteServerDump(db, sink, log, progress);
    // If anything before this throws, the sink's destructor stops its threads and deletes the
    // partial archive.
    sink.Commit();
    if (log)
        log(QStringLiteral("Database export finished."));
    return archive;
}
