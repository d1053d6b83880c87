#pragma once

#include <QByteArray>
#include <QString>

class TDokLoader;

// Reading and writing documents in whatever container a file holds.
QByteArray ReadWholeFile(const QString& path);
// Opens FILE into the loader; `legacy` reads it as a legacy stored value.
void OpenDocumentFile(TDokLoader& loader, const QString& path, bool legacy = false);
// Writes the loader's document in the container chosen by the extension of `path`.
void WriteDocumentFile(TDokLoader& loader, const QString& path, bool includeDtd);
