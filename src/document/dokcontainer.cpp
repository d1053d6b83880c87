/*
 * Packs and unpacks the XML of a document in its stored forms: a zlib stream for a database value,
 * a zip archive with a single entry, and plain XML. XmlOfFile is the entry for bytes of unknown
 * form: Detect judges them by their first bytes, and the matching reader returns the XML. The
 * readers hold the result to MaxXmlSize, and failures surface as KvError. InflateLegacy stands
 * apart: Detect does not recognise its form, so the caller must know when to use it.
 */
#include "document/dokcontainer.h"

#include <QSaveFile>

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include "document/kverror.h"

namespace {

const QString kBadDocument = QStringLiteral("Nieprawidłowy dokument lub nieokreślony typ dokumentu.");
const QString kBadZip = QStringLiteral("Nie można otworzyć pliku archiwum zip. Nieprawidłowy format danych.");

// Inflates with a bounded output; windowBits selects zlib (15) or raw deflate (-15).
QByteArray inflateBounded(const char* data, qsizetype size, int windowBits)
{
    // The zeroed structure matters: null allocator fields tell zlib to use its own.
    z_stream zs{};
    if (inflateInit2(&zs, windowBits) != Z_OK)
        throw KvError(kBadDocument, QStringLiteral("inflateInit2 failed"));
    QByteArray out;
    // The cast is needed because next_in is not a pointer to const by default; inflate only reads
    // the input.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = static_cast<uInt>(size);
    char buffer[64 * 1024];
    int rc = Z_OK;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof(buffer);
        rc = inflate(&zs, Z_NO_FLUSH);
        // Also catches truncated input whose output so far exactly filled the buffer: the next
        // call can make no progress and returns Z_BUF_ERROR.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw KvError(kBadDocument, QStringLiteral("inflate failed: %1").arg(rc));
        }
        out.append(buffer, static_cast<qsizetype>(sizeof(buffer) - zs.avail_out));
        // Tested after each block, so the output passes the limit by at most one 64 KiB buffer
        // before it is refused.
        if (out.size() > DokContainer::MaxXmlSize) {
            inflateEnd(&zs);
            throw KvError(kBadDocument, QStringLiteral("document text too large"));
        }
        // Free space left in the buffer shows that inflate had nothing more to give. With a full
        // buffer, output may still be pending, so another round is needed before the input can be
        // called truncated.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            // Input ended before the stream did: a truncated value.
            inflateEnd(&zs);
            throw KvError(kBadDocument, QStringLiteral("truncated compressed data"));
        }
    } while (rc != Z_STREAM_END);
    inflateEnd(&zs);
    return out;
}

} // namespace

namespace DokContainer {

QByteArray CompressDbValue(const QByteArray& xml)
{
    // A zlib stream (header, deflate, Adler-32) at the default level 6, which every reader of
    // the stored form inflates; libdeflate makes it in about half zlib's time. One compressor
    // per thread: setting one up costs more than compressing a document.
    struct Compressor {
        libdeflate_compressor* c = libdeflate_alloc_compressor(6);
        ~Compressor()
        {
            if (c)
                libdeflate_free_compressor(c);
        }
    };
    thread_local Compressor d;
    // The allocation is tried once per thread, so after a failure each later call on that thread
    // ends here too.
    if (!d.c)
        throw KvError(QStringLiteral("Nie można skompresować dokumentu."));
    // The bound is the worst case for this input size, so the output cannot run out of room. The
    // buffer is then cut to the bytes really written.
    const size_t bound = libdeflate_zlib_compress_bound(d.c, static_cast<size_t>(xml.size()));
    QByteArray out(static_cast<qsizetype>(bound), Qt::Uninitialized);
    const size_t written =
        libdeflate_zlib_compress(d.c, xml.constData(), static_cast<size_t>(xml.size()), out.data(), bound);
    if (written == 0)
        throw KvError(QStringLiteral("Nie można skompresować dokumentu."));
    out.resize(static_cast<qsizetype>(written));
    return out;
}

QByteArray DecompressDbValue(const QByteArray& value)
{
    // Even an empty text compresses to a few bytes, so an empty value means that nothing was
    // stored, and it gets its own message.
    if (value.isEmpty())
        throw KvError(QStringLiteral("Pusty łańcuch danych. Nie mozna odczytać danych. Prawdopodobnie dokument nie "
                                     "został prawidłowo wystawiony."));
    return inflateBounded(value.constData(), value.size(), 15);
}

QByteArray InflateLegacy(const QByteArray& value)
{
    if (value.size() <= 6)
        throw KvError(QStringLiteral("Pusty łańcuch danych. Nie mozna odczytać danych. Prawdopodobnie dokument nie "
                                     "został prawidłowo wystawiony."));
    // The six leading bytes are skipped without being examined, and the rest is read as raw
    // deflate with no zlib header. A value of six bytes or fewer therefore holds no data.
    return inflateBounded(value.constData() + 6, value.size() - 6, -15);
}

// Builds the archive in memory. The buffer source receives the bytes when the archive is closed
// and is read back afterwards, so closing must come before the read.
QByteArray MakeKv2(const QByteArray& xml, const QString& entryName)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* mem = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!mem)
        throw KvError(QStringLiteral("Nie można utworzyć archiwum zip."), QString::fromUtf8(zip_error_strerror(&err)));
    // The archive takes over one reference and drops it when closed or discarded; this extra one
    // keeps the buffer alive so that the result can be read.
    zip_source_keep(mem);
    zip_t* za = zip_open_from_source(mem, ZIP_TRUNCATE, &err);
    if (!za) {
        zip_source_free(mem);
        throw KvError(QStringLiteral("Nie można utworzyć archiwum zip."), QString::fromUtf8(zip_error_strerror(&err)));
    }
    // The last argument 0 means libzip neither copies nor frees the bytes, so xml must stay
    // unchanged until zip_close has read it.
    zip_source_t* entry = zip_source_buffer(za, xml.constData(), static_cast<zip_uint64_t>(xml.size()), 0);
    const QByteArray name = entryName.toUtf8();
    if (!entry || zip_file_add(za, name.constData(), entry, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        // The text is copied first because it belongs to the archive, which is discarded below.
        // The entry is freed by hand since a failed add does not take it over.
        const QString why = QString::fromUtf8(zip_strerror(za));
        if (entry)
            zip_source_free(entry);
        zip_discard(za);
        zip_source_free(mem);
        throw KvError(QStringLiteral("Nie można utworzyć archiwum zip."), why);
    }
    // Compression and writing happen here. A failed close leaves the archive open, so it must
    // still be discarded.
    if (zip_close(za) < 0) {
        const QString why = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        zip_source_free(mem);
        throw KvError(QStringLiteral("Nie można utworzyć archiwum zip."), why);
    }
    QByteArray out;
    zip_stat_t st;
    if (zip_source_stat(mem, &st) == 0 && zip_source_open(mem) == 0) {
        out.resize(static_cast<qsizetype>(st.size));
        const zip_int64_t n = zip_source_read(mem, out.data(), st.size);
        zip_source_close(mem);
        // A short read empties the result, so it ends in the same error as a failed stat or open.
        if (n != static_cast<zip_int64_t>(st.size))
            out.clear();
    }
    zip_source_free(mem);
    if (out.isEmpty())
        throw KvError(QStringLiteral("Nie można utworzyć archiwum zip."));
    return out;
}

QByteArray ReadKv2(const QByteArray& archive)
{
    // Shorter than an end-of-archive record: an empty or cut file, not an archive.
    if (archive.size() < 22)
        throw KvError(kBadZip);
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &err);
    if (!src)
        throw KvError(kBadZip);
    // Once this succeeds the archive owns src, so from here on only the archive needs releasing.
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        zip_source_free(src);
        throw KvError(kBadZip, QString::fromUtf8(zip_error_strerror(&err)));
    }
    // Releases the archive on each throw below as well as on return. Discarding suits it, as
    // nothing is to be written back.
    struct Closer {
        zip_t* za;
        ~Closer() { zip_discard(za); }
    } closer{za};
    if (zip_get_num_entries(za, 0) != 1)
        throw KvError(QStringLiteral("Archiwum zip powinno zawierać dokładnie jeden plik."));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, 0, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw KvError(kBadZip);
    // Checked before the buffer is allocated, so a huge stated size is refused without reserving
    // memory for it.
    if (st.size > static_cast<zip_uint64_t>(DokContainer::MaxXmlSize))
        throw KvError(kBadZip, QStringLiteral("entry too large"));
    zip_file_t* zf = zip_fopen_index(za, 0, 0);
    if (!zf)
        throw KvError(kBadZip, QString::fromUtf8(zip_strerror(za)));
    QByteArray out(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    zip_int64_t total = 0;
    // One read may deliver less than was asked for, hence the loop. An entry of size 0 skips it
    // and gives an empty result.
    while (total < static_cast<zip_int64_t>(st.size)) {
        const zip_int64_t n = zip_fread(zf, out.data() + total, st.size - static_cast<zip_uint64_t>(total));
        if (n <= 0)
            break;
        total += n;
    }
    // A CRC or size mismatch shows up as a failed read or a short count.
    char probe;
    // A byte still readable here means that the entry is longer than its stated size.
    const bool trailing = zip_fread(zf, &probe, 1) > 0;
    zip_fclose(zf);
    if (total != static_cast<zip_int64_t>(st.size) || trailing)
        throw KvError(kBadZip, QStringLiteral("entry read failed"));
    return out;
}

Kind Detect(const QByteArray& bytes)
{
    // The second signature is that of an archive without entries. It counts as Kv2 too, so that
    // ReadKv2 can answer for it.
    if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06"))
        return Kind::Kv2;
    // A short prefix avoids copying a whole document just to trim it. Bytes with more than 64
    // leading blanks are therefore not taken for XML.
    QByteArray head = bytes.left(64);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    if (head.trimmed().startsWith('<'))
        return Kind::Xml;
    // A zlib header: deflate method, and the two bytes as a multiple of 31.
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        // For the common header 78 9C the low half of the first byte is 8, the high half is 7, and
        // 0x789C is 30876, which is 31 times 996.
        if ((b0 & 0x0F) == 8 && (b0 >> 4) <= 7 && (b0 * 256 + b1) % 31 == 0)
            return Kind::DbValue;
    }
    return Kind::Unknown;
}

QByteArray XmlOfFile(const QByteArray& bytes)
{
    switch (Detect(bytes)) {
    case Kind::Kv2:
        return ReadKv2(bytes);
    case Kind::Xml:
        // The other two forms are measured while unpacking; plain XML is not unpacked, so its size
        // is checked here.
        if (bytes.size() > MaxXmlSize)
            throw KvError(kBadDocument, QStringLiteral("document text too large"));
        return bytes;
    case Kind::DbValue:
        return DecompressDbValue(bytes);
    case Kind::Unknown:
        break;
    }
    throw KvError(kBadDocument, QStringLiteral("not a document container"));
}

QStringList FileExtensions()
{
    return {QStringLiteral("kv2"), QStringLiteral("xml")};
}

// QSaveFile writes to a temporary file and puts it in place of the target on commit, so a failure
// before that leaves an existing file as it was.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw KvError(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelWriting, which sets an error text of its own.
        const QString why = file.errorString();
        file.cancelWriting();
        throw KvError(why);
    }
    if (!file.commit())
        throw KvError(file.errorString());
}

} // namespace DokContainer
