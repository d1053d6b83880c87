#pragma once

#include <array>

#include <QDateTime>
#include <QString>

#include "document/variablelist.h"
#include "storage/regsettings.h"

// The program settings: a fixed record kept in its own registry key, read at start and written
// back at the end and whenever the settings dialog is confirmed. Registry value names equal the
// field names; texts are text values, integers, colours and booleans 32-bit numbers, date-times
// and the page margins binary values (8 bytes per binary64, without a type byte).
//
// Besides its live fields it reads the values that earlier versions kept here and that now only
// seed the database defaults (Legacy()).
class TSettings {
public:
    static QString DefaultKey() { return QStringLiteral("Software\\ORVELT\\kalVERO2\\Settings"); }

    explicit TSettings(const QString& iniFile = TRegistry::DefaultFile(), const QString& key = DefaultKey());

    // Every field from its value when present, else its default; then IloscUruchomien + 1.
    void Load();
    // Writes the live fields; nothing when the key could not be read at Load.
    void Save();
    void ResetToDefaults();

    // Values of earlier versions by their registry names (SellerName, TerminPlatnosci, ...),
    // typed like the database setting they seed; absent names are not in the list.
    const TVariableList& Legacy() const { return m_legacy; }
    bool KeyOpen() const { return m_keyOpen; }

    QString LogoFileName;
    qint32 LogoWidth = 0;
    QString BGFileName;
    QString SignFileName;
    bool AutoAddTowar = false;
    bool AutoAddKontrahent = false;
    bool AutoAddOther = false;
    qint32 DbfRestrInterval = 0;
    bool DoNotAskForDbfRestructure = false;
    bool AutoCreateDB = false;
    bool NotifyIncorrectDBPath = false;
    qint32 DocTemplate = 0;
    qint32 ElementsDist = 0;
    bool EnvelopePrint = false;
    qint32 TranslationLayout = 0;
    qint32 PageNumbering = 0;
    bool PageHeaderOnFirst = false;
    qint32 LinesColor = 0;
    qint32 HdrFillColor = 0;
    qint32 HdrTextColor = 0;
    bool ShowShadows = false;
    qint32 ShadowColor = 0;
    QString FontName;
    qint32 FontCharset = 0;
    qint32 FontSize = 0;
    // Page margins in mm: lt, tp, rt, bm.
    std::array<double, 4> PageMargin{};
    bool FrameOverLogo = false;
    qint32 RowAlignment = 0;
    bool SellerOnRight = false;
    bool ReverseCharge = false;
    qint32 ProceduraMarzy = 0;
    qint32 IloscUruchomien = 0;
    QDateTime PierwszeUruchomienie;
    QString DefaultDokPath;
    QString DefaultHtmlPath;
    qint32 LastNumerId = -1;
    bool ZamowDoZaplCenaBrutto = false;
    bool DisableCurrencyConvertOneSheet = false;
    bool DisableReports = false;
    bool DisableDokDelete = false;
    bool DisableFullDokList = false;
    bool EnableKZBV_VDZI_XML_Export = false;
    bool ReplaceVATUEwithZaliczkowa = false;
    // Read at start, never written.
    QString ColumnWWWName;

private:
    // Calls f(name, field) for every live field, in registry order.
    template <typename F>
    void forEachField(F&& f);

    TRegistry m_reg;
    bool m_keyOpen = false;
    TMemorySettings m_legacy;
};
