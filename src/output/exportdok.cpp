/*
 * Settles the file name and the print mode of a document export from the document and the dialog's
 * choices, keeping no state.
 */
#include "output/exportdok.h"

#include <QFileInfo>

#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/settingnames.h"
#include "document/textutils.h"

QString ExportFileName(const TDokSprzedazy& dok, const QString& fileType)
{
    const QString ext = QLatin1Char('.') + fileType.toLower();
    // Only the last suffix is replaced: "FV.12.html" exported as PDF becomes "FV.12.pdf".
    if (!dok.FileName().isEmpty())
        return SafeFileName(QFileInfo(dok.FileName()).completeBaseName() + ext);
    return SafeFileName(DokCaption(dok)) + ext;
}

bool ExportConversionPossible(const TDokSprzedazy& dok)
{
    return dok.Waluta() != QLatin1String("PLN") && dok.Kurs() > Money() && dok.StngBool(Stng::DokCurrEnableConvert);
}

TPrintMode ExportPrintMode(bool origCopy, int markIndex, bool noConversion, bool conversionPossible)
{
    // With the mark on, `noConversion` has no effect, and an index outside 0 to 2 means unmarked.
    if (origCopy)
        return markIndex >= 0 && markIndex <= 2 ? TPrintMode(markIndex) : TPrintMode::Unmarked;
    return conversionPossible && noConversion ? TPrintMode::Export : TPrintMode::Unmarked;
}
