#pragma once

#include <QString>

#include "document/printmode.h"

class TDokSprzedazy;

// The choices of the document-export dialog that need no window.

// The proposed file name: the document's own file name with the extension of `fileType`
// ("PDF", "HTML"), else its caption; made safe for a file name.
QString ExportFileName(const TDokSprzedazy& dok, const QString& fileType);
// Whether amounts can be shown in PLN as well: foreign currency, a rate, conversion allowed.
bool ExportConversionPossible(const TDokSprzedazy& dok);
// The print mode of an export. With the original/copy mark: the chosen index (0 original,
// 1 copy, 2 both; none chosen gives 3). Without it: 4 (no PLN amounts) when conversion is
// possible and `noConversion` is checked, 3 otherwise.
TPrintMode ExportPrintMode(bool origCopy, int markIndex, bool noConversion, bool conversionPossible);
