/*
 * Turns an SQL dump into a one-entry ZIP archive and back, using libzip. Both directions write to
 * a ".part" file and rename it at the end, so the final name does not appear on a half-written
 * file. The source is dealt with last: packing deletes the dump only after the archive is in
 * place, and unpacking leaves the archive alone. Archive and entry share a base name, which is how
 * unpacking finds the right entry. Failures remove the ".part" file and surface as KvError.
 */
#include "storage/dbarchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include "document/kverror.h"
#include "storage/pathtool.h"

namespace {

QString packFailed(const QString& file, const QString& why)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside a file name is not
    // taken for a placeholder.
    return QStringLiteral("Wystąpił błąd podczas kompresowania pliku %1. Treść błędu:\r\n%2")
        .arg(QDir::toNativeSeparators(file), why);
}

QString unpackFailed(const QString& file, const QString& why)
{
    return QStringLiteral("Wystąpił błąd podczas dekompresowania pliku %1. Treść błędu:\r\n%2")
        .arg(QDir::toNativeSeparators(file), why);
}

// Replaces the last extension only and keeps the folder: "kv.old.sql" with ".zip" gives
// "kv.old.zip".
QString withSuffix(const QString& file, const QString& suffix)
{
    const QFileInfo fi(file);
    return fi.dir().filePath(fi.completeBaseName() + suffix);
}

} // namespace

QString NextFreeFileName(const QString& file)
{
    if (!QFileInfo::exists(file))
        return file;
    const QFileInfo fi(file);
    const QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 does not start an extension: ".dump" becomes ".dump(0)", while
    // "a.tar.gz" becomes "a.tar(0).gz".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int i = 0;; ++i) {
        const QString candidate = fi.dir().filePath(stem + QLatin1Char('(') + QString::number(i) + QLatin1Char(')') + ext);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString BackupChecksumFile(const QString& backup)
{
    return backup + QStringLiteral(".sha256");
}

bool IsSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Both slash kinds are refused on every platform, since an archive may come from another
    // system. The colon rules out drive prefixes such as "C:x", and codes below 0x20 are control
    // characters.
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    return true;
}

QString PackBackupFile(const QString& dumpFile)
{
    // An archive the dump was written into already.
    if (dumpFile.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return dumpFile;
    QString dump = dumpFile;
    const QString archive = NextFreeFileName(withSuffix(dump, QStringLiteral(".zip")));
    const QString entryFile = withSuffix(archive, QStringLiteral(".sql"));
    // The entry must carry the archive's base name. If "a.zip" exists, "a.sql" is packed into
    // "a(0).zip", so the dump is first renamed to "a(0).sql". QFile::rename does not overwrite,
    // hence the removal before it.
    if (entryFile != dump) {
        QFile::remove(entryFile);
        if (!QFile::rename(dump, entryFile))
            throw KvError(packFailed(dump, QStringLiteral("Nie można zmienić nazwy pliku.")));
        dump = entryFile;
    }
    const QString part = archive + QStringLiteral(".part");
    QFile::remove(part);
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        const QString why = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw KvError(packFailed(dump, why));
    }
    // libzip only notes the path here and reads the dump during zip_close, so the file must stay
    // in place until that call has succeeded.
    zip_source_t* src = zip_source_file(za, QFile::encodeName(dump).constData(), 0, -1);
    const QByteArray entry = QFileInfo(dump).fileName().toUtf8();
    zip_int64_t index = -1;
    if (!src || (index = zip_file_add(za, entry.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)) < 0) {
        // The error text belongs to the archive handle and is copied before zip_discard frees it.
        // The source is freed by hand only because adding it failed; after a successful
        // zip_file_add the archive owns it.
        const QString why = QString::fromUtf8(zip_strerror(za));
        if (src)
            zip_source_free(src);
        zip_discard(za);
        QFile::remove(part);
        throw KvError(packFailed(dump, why));
    }
    // The fastest deflate: a dump is mostly text and hexadecimal, which packs well at any level,
    // and the packing must not cost more than the dump itself.
    zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    // A failed zip_close leaves the handle open, so it still has to be discarded.
    if (zip_close(za) < 0) {
        const QString why = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        QFile::remove(part);
        throw KvError(packFailed(dump, why));
    }
    // Access is narrowed before the rename, so the archive does not appear under its final name
    // with wider rights.
    MakeFilePrivate(part);
    if (!QFile::rename(part, archive)) {
        QFile::remove(part);
        throw KvError(packFailed(dump, QStringLiteral("Nie można zapisać pliku %1.").arg(archive)));
    }
    QFile::remove(dump);
    return archive;
}

QString UnpackBackupFile(const QString& archive)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        const QString why = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw KvError(unpackFailed(archive, why));
    }
    // Releases the archive on every way out of the function, including the throws below. Nothing
    // was changed, so discarding loses nothing.
    struct Closer {
        zip_t* za;
        ~Closer() { zip_discard(za); }
    } closer{za};
    const QString wanted = QFileInfo(withSuffix(archive, QStringLiteral(".sql"))).fileName();
    const zip_int64_t count = zip_get_num_entries(za, 0);
    zip_int64_t index = -1, onlySql = -1;
    int sqlEntries = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        // Every entry is checked, not just the one to extract, and before any file is written. An
        // entry whose name cannot be read counts as empty and is refused too, as is a folder
        // entry, whose name ends in a slash.
        if (!IsSafeEntryName(name))
            throw KvError(unpackFailed(archive, QStringLiteral("Archiwum zawiera pozycję o niedozwolonej nazwie: %1.")
                                                    .arg(QuoteForMessage(name))));
        if (name == wanted)
            index = i;
        if (name.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive)) {
            ++sqlEntries;
            onlySql = i;
        }
    }
    // Covers an archive renamed after packing: "b.zip" holding only "a.sql" is still accepted, and
    // the result is named "b.sql". With two or more ".sql" entries and no exact match the choice
    // would be a guess, so it fails.
    if (index < 0 && sqlEntries == 1)
        index = onlySql;
    if (index < 0)
        throw KvError(unpackFailed(archive, QStringLiteral("Archiwum nie zawiera pliku %1.").arg(wanted)));

    const QString target = withSuffix(archive, QStringLiteral(".sql"));
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    CreatePrivateFile(part);
    QFile out(part);
    zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0);
    if (!zf || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString why = zf ? out.errorString() : QString::fromUtf8(zip_strerror(za));
        if (zf)
            zip_fclose(zf);
        QFile::remove(part);
        throw KvError(unpackFailed(archive, why));
    }
    QByteArray buf(1 << 16, Qt::Uninitialized);
    for (;;) {
        // Copies in pieces of 65536 bytes, so memory use does not grow with the dump. 0 means the
        // end of the entry, a negative count an error.
        const zip_int64_t n = zip_fread(zf, buf.data(), static_cast<zip_uint64_t>(buf.size()));
        if (n < 0 || (n > 0 && out.write(buf.constData(), n) != n)) {
            const QString why = n < 0 ? QString::fromUtf8(zip_file_strerror(zf)) : out.errorString();
            zip_fclose(zf);
            out.close();
            QFile::remove(part);
            throw KvError(unpackFailed(archive, why));
        }
        if (n == 0)
            break;
    }
    zip_fclose(zf);
    out.close();
    // An earlier extracted file is kept until the new one has been read in full; it must go now
    // because QFile::rename does not replace an existing file.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw KvError(unpackFailed(archive, QStringLiteral("Nie można zapisać pliku %1.").arg(target)));
    }
    return target;
}
