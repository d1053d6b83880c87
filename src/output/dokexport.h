#pragma once

#include <functional>
#include <memory>

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "document/money.h"
#include "storage/storeddocument.h"

class TDokServices;

// The files the document export writes; each has its exporter and its named key
// (output/export/exporter.h). The numbers are the ones these files have always had.
enum class TExportFileType { Csv = 0, JpkFa = 1, JpkV7M = 3, JpkV7K = 4 };

enum class TKontrCountry { All, Same, Different, Poland, OnlyEU, OutsideEU };

// What one export writes.
struct TExportParams {
    TExportFileType FileType = TExportFileType::JpkFa;
    QDate FromDate;
    QDate ToDate;
    bool AllPeriod = false;      // no date condition
    bool DokContent = false;     // CSV: one row per document line
    bool OnlyUnpayed = false;    // CSV: only documents with an amount left to pay
    QString CellSeparator = QStringLiteral(";");
    QString LineBreakRepl;       // empty keeps line breaks (written CR LF)
    QString DokCurrency;         // empty: every currency
    TKontrCountry KontrCountry = TKontrCountry::All;
    int JpkVariant = 0;          // JPK_V7: the form's variant 1, 2 or 3; 0 takes the one of the period
};

// The answer to "the seller's country is not set: take Poland?".
enum class TCountryAnswer { Yes, No, YesToAll };

// How an export talks to its caller. Every member may be left empty.
struct TExportUi {
    std::function<void(const QString& line)> Log;
    // Called after each written document; false stops the export (cancel).
    std::function<bool(int written)> Progress;
    std::function<TCountryAnswer(const QString& question)> AskSellerCountry;
};

struct TExportResult {
    int Written = 0;   // documents written
    int Rows = 0;      // JPK_FA: line rows written
    QString LogFile;   // the export log beside the output
};

// The sales documents every export takes: not estimates, orders, two proforma kinds, accounting
// notes or contracts.
bool IsExportedSalesType(int dokTyp);


// What the national e-invoice system holds of a document, for the markers of the VAT register
// (variant 3): its stored state (0 unsent, 1 pending, 2 accepted, 3 rejected, 4 offline) and
// its number.
struct TJpkKsefState {
    int Stan = 0;
    QString NrKsef;
};
using TJpkKsefLookup = std::function<TJpkKsefState(int dokId)>;

// The variant of the JPK_V7 file the parameters write: the forced one, or the one in force for
// the period's last month.
int JpkV7Variant(const TExportParams& params);
// Why that variant cannot hold the period (its header takes only some years), or empty.
QString JpkV7VariantError(const TExportParams& params);

// Why the period cannot go into the file, or empty: a JPK_V7M file covers one calendar month, a
// JPK_V7K file one calendar month or one calendar quarter (its header names the month, the last
// one of a quarter); other files take any period.
QString ExportPeriodError(const TExportParams& params);

// Name proposed for the output: "JPK-FA_20260301-20260331_PLN.xml", "Dokumenty_....csv".
QString ExportFileName(const TExportParams& params);

// The export of issued documents of a period into one file. The file is written to a temporary
// file in the target folder and put in place only when the whole export succeeded, so a failed
// or cancelled export leaves no partial file and an older file of that name untouched. The log
// is written beside it ("<name>_log.txt") whatever happened. Throws KvError with the Polish
// message (cancel included).
class TDokExport {
public:
    TDokExport(QSqlDatabase db, std::shared_ptr<TDokServices> services);
    TExportResult Run(const TExportParams& params, const QString& outPath, const TExportUi& ui = {});
    // Where the e-invoice state of a document is read from; without one every invoice counts as
    // issued outside the e-invoice system (BFK).
    void SetKsefLookup(TJpkKsefLookup lookup) { m_ksef = std::move(lookup); }

    // Program name written into JPK_V7 headers.
    static QString SystemName();

private:
    QSqlDatabase m_db;
    std::shared_ptr<TDokServices> m_services;
    TJpkKsefLookup m_ksef;
};

// Text helpers shared by the writers.
namespace ExportText {
// & < > " escaped, apostrophes kept; characters XML cannot hold are dropped.
QString XmlText(const QString& text);
// Every line break (CR LF, LF CR, CR, LF) replaced; an empty replacement means CR LF.
QString ReplaceLineBreaks(const QString& text, const QString& replacement);
// Two decimals, rounded to grosze halves away from zero ("12.50", "-12.50").
QString Amount2(Money value);
// The shortest decimal form of a value ("12.5", "100", "-0.0001").
QString Shortest(Money value);
QString Quantity(double value);
// Letters and digits upper-cased, a leading two-letter country prefix removed.
QString NipNumber(const QString& nip);
} // namespace ExportText
