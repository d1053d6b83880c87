#pragma once

#include <QColor>
#include <QString>

#include "output/pgreport.h"

// The program settings the document print layout reads, with the defaults of a new
// installation. The application fills it from its settings store; the layout itself never
// reads the store, so it can be built and tested on its own.
struct TLayoutSettings {
    int DocTemplate = 0;             // 0 "Wzór 1", 1 "Wzór 2"
    TPageMargin PageMargin{15, 15, 15, 15};
    QString FontName = QStringLiteral("Arial");
    int FontSize = 10;               // points, 5 to 15
    int FontCharset = 1;             // kept for the settings dialog; text is Unicode here
    QString BGFileName;              // background picture covering the sheet
    QString LogoFileName;
    int LogoWidth = 50;              // mm
    QString SignFileName;            // signature picture of the issuing person
    bool FrameOverLogo = true;
    int ElementsDist = 0;            // whole mm between the parts of the document
    int PageNumbering = 0;           // 0 in the page header, 1 in the page footer, 2 none
    bool PageHeaderOnFirst = true;
    int LinesColor = 0;              // colours as stored: red in the lowest byte
    int HdrFillColor = 12511194;
    int HdrTextColor = 0;
    bool EnvelopePrint = false;      // buyer's address fitted to a window envelope
    bool SellerOnRight = false;
    int TranslationLayout = 0;       // 0 Polish copy first, 1 foreign copy first
    int RowAlignment = 2;            // 0 top, 1 middle, 2 bottom
    bool ZamowDoZaplCenaBrutto = false;
    bool WyglWystawilZPrawej = false; // issuer's signature on the right

    // A stored colour (red in the lowest byte, then green, then blue) as a QColor.
    static QColor toColor(int stored);
};
