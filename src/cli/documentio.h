#pragma once

#include <QByteArray>
#include <QString>

class TDokLoader;

// Reading and writing documents in whatever container a file holds.
enum class DocContainerKind { Xml, Kv2, DbValue, Legacy };

// Recognised from the bytes: a ZIP signature, XML text, else a database value.
DocContainerKind DetectContainer(const QByteArray& bytes);
QByteArray ReadWholeFile(const QString& path);
// Opens FILE into the loader; `legacy` reads it as a legacy stored value.
void OpenDocumentFile(TDokLoader& loader, const QString& path, bool legacy = false);
// Writes the loader's document in the container chosen by the extension of `path`.
void WriteDocumentFile(TDokLoader& loader, const QString& path, bool includeDtd);
