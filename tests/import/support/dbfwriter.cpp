/*
 * Turns rows of QVariants into the bytes of a dBASE table and its memo file, and packs a
 * document's XML into the old stored form. AddRow() encodes a row at once and keeps the bytes;
 * memo data goes into m_memo at the same moment, so the block numbers in the records follow the
 * order of the calls. DbfBytes() and MemoBytes() assemble what has gathered so far and can be
 * called again after more rows. Write() puts both results on disk.
 */
#include "dbfwriter.h"

#include <cstring>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <zlib.h>

namespace {

int defaultLength(char type)
{
    switch (type) {
    case 'L': return 1;
    case 'D': return 8;
    case 'I':
    case '+': return 4;
    case 'O': return 8;
    case 'M':
    case 'B': return 10;
    case 'N':
    case 'F': return 20;
    default: return 10;
    }
}

// Overwrites bytes already in the array, so the array must reach past the last byte written.
// Header numbers are little-endian, unlike the field values made by be32().
void putLe16(QByteArray& b, int at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void putLe32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

} // namespace

QByteArray Cp1250(const QString& text)
{
    QStringEncoder enc("windows-1250");
    return enc.encode(text);
}

TDbfWriter::TDbfWriter(QList<TDbfColumn> columns)
    : m_columns(std::move(columns))
{
    for (TDbfColumn& c : m_columns)
        if (c.Length == 0)
            c.Length = defaultLength(c.Type);
    // Block 0 is kept for the memo header, which is why m_nextBlock starts at 1.
    m_memo = QByteArray(512, '\0');
}

bool TDbfWriter::HasMemo() const
{
    for (const TDbfColumn& c : m_columns)
        if (c.Type == 'M' || c.Type == 'B')
            return true;
    return false;
}

QByteArray TDbfWriter::encodeField(const TDbfColumn& c, const QVariant& v)
{
    const bool blank = v.isNull() || !v.isValid();
    switch (c.Type) {
    case 'C': {
        QByteArray b = blank ? QByteArray() : Cp1250(v.toString()).left(c.Length);
        return b.leftJustified(c.Length, ' ');
    }
    case 'N':
    case 'F': {
        if (blank)
            return QByteArray(c.Length, ' ');
        // The last argument cuts a number that is too wide to its first Length characters, so the
        // record keeps its length.
        return QByteArray::number(v.toDouble(), 'f', c.Decimals).rightJustified(c.Length, ' ', true);
    }
    case 'L':
        return blank ? QByteArray(" ") : QByteArray(v.toBool() ? "T" : "F");
    case 'D':
        return blank || !v.toDate().isValid() ? QByteArray(8, ' ') : v.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
    case 'I':
    case '+':
        // Flipping the sign bit makes the big-endian bytes sort in number order and keeps 0 (80 00
        // 00 00) apart from a blank (four zero bytes). For example -7 becomes 7F FF FF F9.
        return blank ? QByteArray(4, '\0') : be32(quint32(v.toInt()) ^ 0x80000000u);
    case 'O': {
        if (blank)
            return QByteArray(8, '\0');
        const double d = v.toDouble();
        quint64 raw = 0;
        std::memcpy(&raw, &d, sizeof raw);
        // A negative double has all its bits inverted, a positive one just its sign bit, so larger
        // numbers give larger bytes: -0.25 is BFD0000000000000 and becomes 402FFFFFFFFFFFFF.
        raw = d >= 0 ? raw ^ 0x8000000000000000ull : ~raw;
        return be32(quint32(raw >> 32)) + be32(quint32(raw));
    }
    default: { // M, B
        if (blank)
            return QByteArray(c.Length, ' ');
        const QByteArray data = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : Cp1250(v.toString());
        const int block = m_nextBlock;
        QByteArray chunk("\xFF\xFF\x08\x00", 4);
        chunk += QByteArray(4, '\0');
        putLe32(chunk, 4, quint32(data.size() + 8));
        chunk += data;
        // Rounds up to whole blocks: 1500 bytes of data plus 8 make 1508, so three blocks.
        const int blocks = int((chunk.size() + 511) / 512);
        chunk = chunk.leftJustified(blocks * 512, '\0');
        m_memo += chunk;
        m_nextBlock += blocks;
        return QByteArray::number(block).rightJustified(c.Length, ' ');
    }
    }
}

void TDbfWriter::AddRow(const QVariantList& values, bool deleted)
{
    QByteArray rec(1, deleted ? '*' : ' ');
    for (int i = 0; i < m_columns.size(); ++i)
        rec += encodeField(m_columns[i], i < values.size() ? values[i] : QVariant());
    m_records << rec;
}

QByteArray TDbfWriter::DbfBytes() const
{
    const int headerLength = 68 + 48 * int(m_columns.size()) + 1;
    int recordLength = 1;
    for (const TDbfColumn& c : m_columns)
        recordLength += c.Length;
    QByteArray b(68, '\0');
    b[0] = char(HasMemo() ? 0x8C : 0x04);
    b[1] = char(126); // 2026
    b[2] = 1;
    b[3] = 4;
    putLe32(b, 4, quint32(m_records.size()));
    putLe16(b, 8, quint16(headerLength));
    putLe16(b, 10, quint16(recordLength));
    b[29] = char(200); // language driver: code page 1250
    std::memcpy(b.data() + 32, "DBWINEE0", 8);
    for (const TDbfColumn& c : m_columns) {
        QByteArray d(48, '\0');
        // 31 characters leave a zero byte after the longest name, before the type at offset 32.
        const QByteArray name = c.Name.toLatin1().left(31);
        std::memcpy(d.data(), name.constData(), size_t(name.size()));
        d[32] = c.Type;
        d[33] = char(c.Length);
        d[34] = char(c.Decimals);
        if (c.Type == '+')
            putLe32(d, 40, quint32(m_records.size() + 1));
        b += d;
    }
    b += '\x0D';
    for (const QByteArray& r : m_records)
        b += r;
    b += '\x1A';
    return b;
}

QByteArray TDbfWriter::MemoBytes() const
{
    if (!HasMemo())
        return {};
    QByteArray m = m_memo;
    putLe32(m, 0, quint32(m_nextBlock));
    putLe16(m, 20, 512);
    return m;
}

void TDbfWriter::Write(const QString& folder, const QString& baseName) const
{
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(baseName + QStringLiteral(".dbf")));
    if (f.open(QIODevice::WriteOnly))
        f.write(DbfBytes());
    if (HasMemo()) {
        QFile m(QDir(folder).filePath(baseName + QStringLiteral(".dbt")));
        if (m.open(QIODevice::WriteOnly))
            m.write(MemoBytes());
    }
}

QByteArray LegacyStoredValue(const QByteArray& xml)
{
    z_stream s{};
    // Negative window bits make zlib write raw deflate, with no header or checksum. The output has
    // deflateBound() bytes of room, so a single call with Z_FINISH can take the whole input.
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&s, uLong(xml.size()))), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(xml.constData()));
    s.avail_in = uInt(xml.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.truncate(qsizetype(s.total_out));
    deflateEnd(&s);
    QByteArray head(6, '\0');
    putLe32(head, 0, quint32(xml.size()));
    return head + out;
}
