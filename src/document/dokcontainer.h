#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The containers of the document XML: the compressed database value, the .kv2 file (a ZIP with
// one entry) and the legacy stored value. Every reader is bounded: a damaged or hostile input
// ends in the program's error message, never in a crash or an unbounded allocation.
namespace DokContainer {

// Largest document text accepted from any container (documents are a few hundred kilobytes).
inline constexpr qsizetype MaxXmlSize = 64 * 1024 * 1024;

// zlib stream with header, default level.
QByteArray CompressDbValue(const QByteArray& xml);
QByteArray DecompressDbValue(const QByteArray& value);
// Six bytes skipped, then raw deflate.
QByteArray InflateLegacy(const QByteArray& value);

// A ZIP holding exactly one entry named `entryName`, built in memory.
QByteArray MakeKv2(const QByteArray& xml, const QString& entryName);
// The content of the one entry of a .kv2 archive (whatever its name).
QByteArray ReadKv2(const QByteArray& archive);

// What the bytes of a document file hold, told from their first bytes: a ZIP archive (.kv2),
// XML text (an exported .xml), a stored database value (a zlib stream, as the documents table
// extracts it), or none of these.
enum class Kind { Kv2, Xml, DbValue, Unknown };
Kind Detect(const QByteArray& bytes);
// The document text of a file in any of the containers above. Throws KvError.
QByteArray XmlOfFile(const QByteArray& bytes);
// The extensions (without the dot) of the document files the program offers to open.
QStringList FileExtensions();

// Writes `bytes` to `fileName` through a temporary file in the same folder that replaces the
// target only once it is complete, so an existing file is never lost.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes);

} // namespace DokContainer
