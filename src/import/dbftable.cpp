/*
 * Reads a dBASE table held entirely in memory: the header is parsed once into field descriptions,
 * and cell values are decoded from the raw bytes each time they are asked for. Opening a file
 * loads the table and any memo file beside it, then hands both to the byte-level open, which
 * checks the header, the field layout and the record count before a record can be reached. The
 * typed getters look a field up by name, take its value as a variant and convert it, with a
 * neutral result for an unknown field. Memo fields hold a block number that is followed into the
 * memo bytes. Damaged input raises KvError naming the file and, for a bad value, the record and
 * field.
 */
#include "import/dbftable.h"

#include <array>
#include <cmath>
#include <limits>
#include <cstring>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "document/kverror.h"

namespace {

// Put together byte by byte, so it works at an unaligned address and on any host byte order. The
// cast to unsigned char matters: a signed char of 0x80 or more would be sign-extended and spoil
// the higher bytes. The bytes 10 02 00 00 give 0x210, that is 528.
quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

quint16 le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] | (u[1] << 8));
}

// The header and memo numbers are little-endian, but the binary I, + and O field values are stored
// high byte first, hence the separate pair of readers.
quint32 be32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

quint64 be64(const char* p)
{
    return (quint64(be32(p)) << 32) | be32(p + 4);
}

// Windows-1250 is a single-byte code page: one table, filled once, decodes every text.
const std::array<char16_t, 256>& cp1250Table()
{
    // If the decoder is not available the lambda throws, the static stays uninitialised and the
    // next call tries again.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        QStringDecoder dec("windows-1250", QStringDecoder::Flag::Stateless);
        if (!dec.isValid())
            throw KvError(QStringLiteral("Brak obsługi strony kodowej Windows-1250."));
        for (int i = 0; i < 256; ++i) {
            const char c = static_cast<char>(i);
            const QString s = dec.decode(QByteArrayView(&c, 1));
            // A byte with no single UTF-16 unit becomes the replacement character, so decoding
            // never fails and text keeps one character per byte.
            t[i] = s.size() == 1 ? s.at(0).unicode() : u'\uFFFD';
        }
        return t;
    }();
    return table;
}

// Returns an empty string when there is no memo file. The exact lower-case extension is tried
// first; the directory listing then finds names such as FAKT.DBT for fakt.dbf on a case-sensitive
// file system.
QString memoFileBeside(const QString& dbfPath)
{
    const QFileInfo fi(dbfPath);
    const QString base = fi.completeBaseName();
    const QDir dir = fi.absoluteDir();
    const QString exact = dir.filePath(base + QStringLiteral(".dbt"));
    if (QFileInfo::exists(exact))
        return exact;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (name.compare(base + QStringLiteral(".dbt"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return {};
}

QByteArray readWholeFile(const QString& path, const QString& shownName)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw KvError(QStringLiteral("Nie można otworzyć pliku %1: %2").arg(shownName, f.errorString()));
    QByteArray bytes = f.readAll();
    // readAll() reports no failure of its own and may return only part of the file, so the error
    // state has to be checked before the bytes are used.
    if (f.error() != QFileDevice::NoError)
        throw KvError(QStringLiteral("Nie można odczytać pliku %1: %2").arg(shownName, f.errorString()));
    return bytes;
}

bool isBlank(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\0')
            return false;
    return true;
}

bool isMemoType(char t)
{
    return t == 'M' || t == 'B' || t == 'G';
}

} // namespace

void TDbfTable::Open(const QString& path)
{
    const QString shown = QFileInfo(path).fileName();
    const QByteArray dbf = readWholeFile(path, shown);
    // The memo file is looked for only when a field needs it; OpenBytes says when it is missing.
    QByteArray memo;
    const QString memoPath = memoFileBeside(path);
    if (!memoPath.isEmpty())
        memo = readWholeFile(memoPath, QFileInfo(memoPath).fileName());
    OpenBytes(dbf, memo, shown);
    // Checked after OpenBytes, because only the parsed field descriptions tell whether the table
    // has memo fields. A table without them opens with no memo file.
    if (m_hasMemoFields && memoPath.isEmpty())
        headerError(QStringLiteral("brak pliku notatek %1.dbt").arg(QFileInfo(path).completeBaseName()));
}

// Resets the state of an earlier table first, so one object can be opened repeatedly. Every later
// read relies on the bounds established here: the header lies within the file, the field lengths
// add up to the record length, and all counted records are present.
void TDbfTable::OpenBytes(const QByteArray& dbf, const QByteArray& memo, const QString& fileName)
{
    m_fileName = fileName;
    m_dbf = dbf;
    m_memo = memo;
    m_fields.clear();
    m_count = 0;
    m_hasMemoFields = false;
    m_memoBlockSize = 0;

    const qsizetype size = m_dbf.size();
    if (size < 32)
        headerError(QStringLiteral("niepełny nagłówek"));
    const char* d = m_dbf.constData();
    // The low three bits carry the level; the higher ones are ignored. So 0x03, 0x83 and 0x8B all
    // give 3, while 0x04 and 0x8C give 4.
    const int level = static_cast<unsigned char>(d[0]) & 0x07;
    int base = 0;
    int descriptor = 0;
    if (level == 4) { // level 7
        base = 68;
        descriptor = 48;
    } else if (level == 3) { // levels III and IV
        base = 32;
        descriptor = 32;
    } else {
        headerError(QStringLiteral("nieznany format tabeli (0x%1)")
                        .arg(static_cast<unsigned char>(d[0]), 2, 16, QLatin1Char('0')));
    }
    if (size < base)
        headerError(QStringLiteral("niepełny nagłówek"));
    const quint32 count = le32(d + 4);
    m_headerLength = le16(d + 8);
    m_recordLength = le16(d + 10);
    // At least one byte must follow the fixed part, for the terminator. The upper bound keeps the
    // descriptor loop below inside the buffer.
    if (m_headerLength < base + 1 || m_headerLength > size)
        headerError(QStringLiteral("nieprawidłowa długość nagłówka (%1)").arg(m_headerLength));

    int pos = base;
    bool terminated = false;
    // Byte 0 of each record is the deletion mark, so the first field starts at 1.
    int offset = 1;
    while (pos < m_headerLength) {
        if (d[pos] == '\x0D') {
            terminated = true;
            break;
        }
        // A descriptor that would run past the header ends the loop with terminated still false,
        // which is reported below as a missing end mark.
        if (pos + descriptor > m_headerLength)
            break;
        const char* p = d + pos;
        const int nameLength = level == 4 ? 32 : 11;
        const char typeByte = p[nameLength];
        const int length = static_cast<unsigned char>(p[level == 4 ? 33 : 16]);
        const int decimals = static_cast<unsigned char>(p[level == 4 ? 34 : 17]);
        // The name may fill its whole area without a closing NUL, so the search for one is
        // bounded.
        const int nameEnd = int(qstrnlen(p, nameLength));
        TDbfField f;
        f.Name = QString::fromLatin1(p, nameEnd).trimmed().toUpper();
        f.Type = typeByte;
        f.Length = length;
        f.Decimals = decimals;
        f.Offset = offset;
        if (f.Name.isEmpty())
            headerError(QStringLiteral("pole nr %1 nie ma nazwy").arg(m_fields.size() + 1));
        // The fixed widths are what lets Value() read 1, 4 or 8 bytes of a field without checking
        // again. A memo pointer is either ten characters of text or a four-byte binary number.
        bool lengthOk = false;
        switch (f.Type) {
        case 'C': lengthOk = length >= 1; break;
        case 'N':
        case 'F': lengthOk = length >= 1 && length <= 32; break;
        case 'L': lengthOk = length == 1; break;
        case 'D': lengthOk = length == 8; break;
        case 'I':
        case '+': lengthOk = length == 4; break;
        case 'O':
        case '@': lengthOk = length == 8; break;
        case 'M':
        case 'B':
        case 'G': lengthOk = length == 10 || length == 4; break;
        default:
            headerError(QStringLiteral("pole %1 ma nieznany typ (kod %2)")
                            .arg(f.Name)
                            .arg(static_cast<unsigned char>(f.Type)));
        }
        if (!lengthOk)
            headerError(QStringLiteral("pole %1 typu %2 ma nieprawidłową długość %3")
                            .arg(f.Name, QString(QLatin1Char(f.Type)))
                            .arg(length));
        if (isMemoType(f.Type))
            m_hasMemoFields = true;
        offset += length;
        m_fields.push_back(f);
        pos += descriptor;
    }
    if (!terminated)
        headerError(QStringLiteral("brak znacznika końca opisu pól"));
    if (m_fields.empty())
        headerError(QStringLiteral("tabela nie ma pól"));
    // The sum includes the deletion mark: fields of 10 and 8 bytes need a record length of 1 + 10
    // + 8 = 19. Any difference would shift the fields of every record.
    if (offset != m_recordLength)
        headerError(QStringLiteral("długość rekordu %1 nie zgadza się z opisem pól (%2)").arg(m_recordLength).arg(offset));
    // The product is formed in 64 bits so that a large count cannot wrap round and pass. Extra
    // bytes after the last record are accepted.
    if (count > quint32(std::numeric_limits<int>::max()) ||
        qint64(m_headerLength) + qint64(count) * m_recordLength > qint64(size))
        headerError(QStringLiteral("liczba rekordów (%1) przekracza rozmiar pliku").arg(count));
    m_count = int(count);

    // An empty memo buffer is not an error at this point; memoBlock() raises one when a record
    // actually points to a note.
    if (m_hasMemoFields && !m_memo.isEmpty()) {
        if (m_memo.size() < 24)
            headerError(QStringLiteral("plik notatek jest niepełny"));
        const int blockSize = le16(m_memo.constData() + 20);
        // A stored size of zero stands for blocks of 512 bytes.
        m_memoBlockSize = blockSize == 0 ? 512 : blockSize;
        if (m_memoBlockSize < 24)
            headerError(QStringLiteral("plik notatek ma nieprawidłowy rozmiar bloku (%1)").arg(m_memoBlockSize));
    }
}

// Returns -1 for an unknown name, which the getters turn into their default. With duplicate names
// the first field wins.
int TDbfTable::FieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TDbfTable::headerError(const QString& what) const
{
    throw KvError(QStringLiteral("Plik %1 jest uszkodzony: %2.").arg(m_fileName, what));
}

// Records are counted from 0 in the code and from 1 in messages, so record 0 is shown as 1.
QString TDbfTable::Where(int record, const QString& field) const
{
    QString s = QStringLiteral("Plik %1, rekord %2").arg(m_fileName).arg(record + 1);
    if (!field.isEmpty())
        s += QStringLiteral(", pole %1").arg(field);
    return s + QStringLiteral(": ");
}

void TDbfTable::valueError(int record, const TDbfField& f, const QString& what) const
{
    throw KvError(Where(record, f.Name) + what + QLatin1Char('.'));
}

// The one place where the record number is checked; IsDeleted() and Value() both go through it.
// The pointer refers into m_dbf and is valid only while those bytes stay in place.
const char* TDbfTable::recordData(int record) const
{
    if (record < 0 || record >= m_count)
        throw KvError(QStringLiteral("Plik %1: nie ma rekordu %2.").arg(m_fileName).arg(record + 1));
    return m_dbf.constData() + m_headerLength + qsizetype(record) * m_recordLength;
}

bool TDbfTable::IsDeleted(int record) const
{
    return recordData(record)[0] == '*';
}

QString TDbfTable::decode(const QByteArray& bytes) const
{
    const auto& table = cp1250Table();
    QString s(bytes.size(), Qt::Uninitialized);
    QChar* out = s.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(table[static_cast<unsigned char>(bytes[i])]);
    return s;
}

// Turns the pointer stored in a record into a copy of the note's bytes. A blank or zero pointer
// means no note and gives an empty array; a pointer or length that leads outside the memo file
// raises an error.
QByteArray TDbfTable::memoBlock(int record, const TDbfField& f, const QByteArray& pointer) const
{
    quint64 block = 0;
    if (f.Length == 4) {
        block = le32(pointer.constData());
    } else {
        QByteArray digits = pointer;
        // Padding may be NUL as well as spaces, and trimmed() removes only white space.
        digits.replace('\0', ' ');
        digits = digits.trimmed();
        if (digits.isEmpty())
            return {};
        bool ok = false;
        block = digits.toULongLong(&ok);
        if (!ok)
            valueError(record, f, QStringLiteral("nieprawidłowy wskaźnik notatki"));
    }
    if (block == 0)
        return {};
    if (m_memo.isEmpty())
        valueError(record, f, QStringLiteral("brak pliku notatek"));
    // Blocks are counted from the start of the file, header included: block 3 of 512 bytes begins
    // at byte 1536. The test below also guarantees at least one byte to read there.
    const quint64 start = block * quint64(m_memoBlockSize);
    const quint64 size = quint64(m_memo.size());
    if (start >= size)
        valueError(record, f, QStringLiteral("wskaźnik notatki (blok %1) poza plikiem notatek").arg(block));
    const char* p = m_memo.constData() + start;
    const quint64 left = size - start;
    if (left >= 8 && static_cast<unsigned char>(p[0]) == 0xFF && static_cast<unsigned char>(p[1]) == 0xFF &&
        p[2] == 0x08 && p[3] == 0x00) {
        // dBASE IV and 7: the block starts with a mark and the length, the header included.
        const quint64 length = le32(p + 4);
        // The stored length counts the eight header bytes, so a smaller value would make the
        // subtraction below wrap round. A length of 20 yields 12 bytes of content.
        if (length < 8 || length > left)
            valueError(record, f, QStringLiteral("długość notatki (%1 bajtów) wykracza poza plik notatek").arg(length));
        return QByteArray(p + 8, qsizetype(length - 8));
    }
    // dBASE III: the text runs to the end-of-text mark.
    const void* end = std::memchr(p, 0x1A, size_t(left));
    // Without an end mark the note runs to the end of the file, as the last one may.
    const quint64 length = end ? quint64(static_cast<const char*>(end) - p) : left;
    return QByteArray(p, qsizetype(length));
}

// Decodes one cell according to its field type. An invalid variant means no value, and is also the
// answer for a field index out of range; content that cannot be read raises an error with its
// position.
QVariant TDbfTable::Value(int record, int field) const
{
    if (field < 0 || field >= int(m_fields.size()))
        return {};
    const TDbfField& f = m_fields[size_t(field)];
    const char* p = recordData(record) + f.Offset;
    switch (f.Type) {
    case 'C': {
        // Only trailing padding is dropped; leading spaces belong to the text.
        int n = f.Length;
        while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
            --n;
        return decode(QByteArray::fromRawData(p, n));
    }
    case 'N':
    case 'F': {
        const QByteArray text = QByteArray(p, f.Length).trimmed();
        // A field filled with asterisks is how dBASE marks a number too wide for its column; it
        // counts as blank.
        if (text.isEmpty() || text.count('*') == text.size())
            return {};
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            valueError(record, f, QStringLiteral("nieprawidłowa liczba \"%1\"").arg(decode(text).left(32)));
        return v;
    }
    case 'L':
        switch (p[0]) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        case ' ': case '?': case '\0': return {};
        default: valueError(record, f, QStringLiteral("nieprawidłowa wartość logiczna"));
        }
        return {};
    case 'D': {
        // Spaces, NULs and eight zeros all mean no date; anything else must be eight digits
        // forming a real day.
        if (isBlank(p, 8) || std::memcmp(p, "00000000", 8) == 0)
            return {};
        int parts[3] = {0, 0, 0};
        // Year, month and day follow without separators: 20240315 splits into 2024, 3 and 15.
        const int widths[3] = {4, 2, 2};
        int at = 0;
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < widths[k]; ++i, ++at) {
                if (p[at] < '0' || p[at] > '9')
                    valueError(record, f, QStringLiteral("nieprawidłowa data"));
                parts[k] = parts[k] * 10 + (p[at] - '0');
            }
        }
        const QDate date(parts[0], parts[1], parts[2]);
        if (!date.isValid())
            valueError(record, f, QStringLiteral("nieprawidłowa data"));
        return date;
    }
    case 'I':
    case '+': {
        const quint32 raw = be32(p);
        // All zero bytes mean blank, so this test must come before the sign bit is flipped.
        if (raw == 0)
            return {};
        // The sign bit is stored inverted so that the bytes sort in numeric order: 0x80000005
        // gives 5 and 0x7FFFFFFF gives -1.
        return static_cast<int>(raw ^ 0x80000000u);
    }
    case 'O': {
        // For example, 1.0 is 0x3FF0000000000000 in memory and 0xBFF0000000000000 in the file. As
        // in the integer case, all zero bytes mean blank.
        quint64 raw = be64(p);
        if (raw == 0)
            return {};
        // Stored so that the bytes sort as the numbers: positive values have the sign bit set,
        // negative ones every bit inverted.
        raw = (raw & 0x8000000000000000ull) ? (raw ^ 0x8000000000000000ull) : ~raw;
        double v = 0;
        std::memcpy(&v, &raw, sizeof v);
        if (!std::isfinite(v))
            valueError(record, f, QStringLiteral("nieprawidłowa liczba"));
        return v;
    }
    case '@':
        return {}; // time stamps are not read by the transfer
    default: // memo, blob, OLE
        return memoBlock(record, f, QByteArray::fromRawData(p, f.Length));
    }
}

// Gives a non-null string even for an unknown field or a missing value, so callers need not tell
// null from empty.
QString TDbfTable::Text(int record, const QString& field) const
{
    const int i = FieldIndex(field);
    if (i < 0)
        return QStringLiteral("");
    const QVariant v = Value(record, i);
    if (v.isNull())
        return QStringLiteral("");
    if (v.typeId() == QMetaType::QByteArray) {
        // A memo's text ends at the first end-of-text mark older writers leave.
        QByteArray b = v.toByteArray();
        // The cut is made here and not in memoBlock(), because Blob() must return binary content
        // whole even when it contains this byte.
        const qsizetype end = b.indexOf('\x1A');
        if (end >= 0)
            b.truncate(end);
        return decode(b);
    }
    const QString s = v.toString();
    return s.isNull() ? QStringLiteral("") : s;
}

bool TDbfTable::IsBlank(int record, const QString& field) const
{
    const int i = FieldIndex(field);
    return i < 0 || Value(record, i).isNull();
}

// The fallback covers an unknown field and a missing value only; a value that does not convert to
// a number, such as a date, raises an error.
double TDbfTable::Number(int record, const QString& field, double fallback) const
{
    const int i = FieldIndex(field);
    if (i < 0)
        return fallback;
    const QVariant v = Value(record, i);
    if (v.isNull())
        return fallback;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        valueError(record, m_fields[size_t(i)], QStringLiteral("oczekiwano liczby"));
    return d;
}

int TDbfTable::Int(int record, const QString& field, int fallback) const
{
    const int i = FieldIndex(field);
    if (i < 0)
        return fallback;
    const QVariant v = Value(record, i);
    if (v.isNull())
        return fallback;
    // Integer fields are returned directly, without the detour through double.
    if (v.typeId() == QMetaType::Int)
        return v.toInt();
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The range is tested before the cast, since converting a double outside the range of int is
    // undefined. A fraction is then cut towards zero: 12.9 gives 12.
    if (!ok || !std::isfinite(d) || d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max()))
        valueError(record, m_fields[size_t(i)], QStringLiteral("oczekiwano liczby całkowitej"));
    return int(d);
}

bool TDbfTable::Bool(int record, const QString& field) const
{
    const int i = FieldIndex(field);
    if (i < 0)
        return false;
    const QVariant v = Value(record, i);
    return !v.isNull() && v.toBool();
}

QDate TDbfTable::Date(int record, const QString& field) const
{
    const int i = FieldIndex(field);
    if (i < 0)
        return {};
    const QVariant v = Value(record, i);
    // A field of another type gives a null date and no error, while a malformed date has already
    // thrown in Value().
    return v.typeId() == QMetaType::QDate ? v.toDate() : QDate();
}

// The note's bytes without code page conversion; a field that is not a memo type gives an empty
// array.
QByteArray TDbfTable::Blob(int record, const QString& field) const
{
    const int i = FieldIndex(field);
    if (i < 0)
        return {};
    const QVariant v = Value(record, i);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}
