#pragma once

#include <QString>

#include "document/printmode.h"

class TDokReport;

// How a document is exported to PDF.
struct TPdfExportOptions {
    // false: every page a 400 dpi JPEG picture, exactly the printout; true: the same report
    // drawn as PDF text and lines, searchable and small.
    bool Text = false;
    QString Author;                                  // the issuing person
    QString Creator = QStringLiteral("kalVERO 2");
    QString TempFolder;                              // page pictures wait here; the system's when empty
    int Dpi = 400;                                   // pictures only
};

// The JPEG quality of the page pictures.
inline constexpr int kPdfJpegQuality = 96;

// The resolution of the text form's drawing: a laser printer's, so ruled lines are as fine as
// on paper and rounding to whole dots moves nothing visibly.
inline constexpr int kPdfTextDpi = 600;

// Writes the document of `report` to `path` in print mode `printMode`. The document's own
// print mode and the image shown are restored however the export ends. Pictures: a page is
// drawn while the one before it is encoded to its file, two page bitmaps in all, so memory
// does not grow with the number of pages. Throws KvError.
void MakePdfFile(TDokReport& report, const QString& path, TPrintMode printMode, const TPdfExportOptions& options = {});
