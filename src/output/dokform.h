#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QString>

#include "document/printmode.h"
#include "output/layoutsettings.h"
#include "output/pgreport.h"

class QPainter;
class TDokSprzedazy;

// How one print command of the document window prints: the original/copy choices when the
// document carries the original/copy mark, the numbers of unmarked copies otherwise.
enum class TPrintChoice {
    OriginalAndCopy, // original, then a copy as a second job
    OriginalOnly,
    CopyOnly,
    SelfCopy,        // one job marked original and copy, for self-copying paper
    Copies,          // unmarked copies, their number in `copies`
};

// One print job of a print command: the print mode, the number of copies and the wait before
// it (after the previous job).
struct TPrintJob {
    TPrintMode Mode = TPrintMode::Original;
    int Copies = 1;
    int PauseBefore = 0; // ms
    bool operator==(const TPrintJob&) const = default;
};

// The jobs of a print command. With `firstWithoutConversion` (and conversion possible) the
// first unmarked copy is a job of its own without PLN amounts; for the marked choices the
// original leaves them out through the model setting instead (see TDokReport::Print).
std::vector<TPrintJob> PrintJobs(TPrintChoice choice, int copies, bool firstWithoutConversion, bool conversionPossible);

// What the dialog of a customer-group issue recorded: original, self-copying paper, copies.
struct TGroupPrintChoice {
    bool Original = false;
    bool SelfCopy = false;
    bool Copies = false;
};
// The jobs for every document of the group: self-copy paper in mode 2, otherwise the original
// in mode 0; then, 50 ms later, a copy in mode 1 when copies were chosen.
std::vector<TPrintJob> GroupPrintJobs(const TGroupPrintChoice& choice);

// The page list the print dialogs start with: "1" for one page, else "1-" and the count.
QString InitialPageList(int pagesCount);

// Asked before a document that is not issued yet is printed.
QString NotIssuedPrintQuestion();

// The printed image of one document: the report, its four datasets and variables, and the
// operations of the document window that do not need a window (rebuilding, drawing pages,
// printing with a print mode). The window holds one and puts its preview on Report().
class TDokReport {
public:
    explicit TDokReport(TDokSprzedazy* dok = nullptr);
    ~TDokReport();
    TDokReport(const TDokReport&) = delete;
    TDokReport& operator=(const TDokReport&) = delete;

    void SetDok(TDokSprzedazy* dok) { m_dok = dok; }
    TDokSprzedazy* Dok() const { return m_dok; }
    TpgReport& Report() { return m_report; }
    const TpgReport& Report() const { return m_report; }

    TLayoutSettings Settings;
    // Refreshes the seller of a document that is not issued yet from the program's settings;
    // set by the window, left empty by tools that print documents as stored.
    std::function<void(TDokSprzedazy&)> RefreshSeller;
    // Waits between two print jobs (the spooler keeps them apart); the default sleeps.
    std::function<void(int ms)> Pause;

    // Rebuilds the layout and the pages.
    void ReMakeReport();
    // Lays out the existing bands again (values changed, layout did not).
    void RefreshReport();
    int PagesCount() const { return m_report.Pages.Count(); }

    // Draws page `page` (from 0) at `dpi` on a canvas whose origin is the sheet's corner.
    void PrintOnCanvas(QPainter* canvas, int page, int dpi);
    // A white A4 (or the report's page size) image of one page at `dpi`.
    QImage RenderPage(int page, int dpi);

    // Prints on the report's printer with the document's print mode set to `printMode` for
    // the job and restored afterwards; the layout is rebuilt for the mode, so the mark and the
    // currency columns match it. Throws KvError when printing fails.
    void PrintReport(const QString& pages, int copies, TPrintMode printMode);
    // Lays the document out for `printMode` (mark and currency columns), runs `work` on those
    // pages, then restores the mode and the image shown, however `work` ends.
    void WithPrintMode(TPrintMode printMode, const std::function<void()>& work);
    // Inside `work` of WithPrintMode: draws page `page` as PrintOnCanvas does, in the language
    // and number formats the layout already put in force for the whole job.
    void PrintPreparedPage(QPainter* canvas, int page, int dpi);
    // One print command: the jobs of `choice`. With `firstWithoutConversion` and conversion
    // possible, the original (or the first unmarked copy) is printed without PLN amounts.
    void Print(TPrintChoice choice, const QString& pages, int copies = 1, bool firstWithoutConversion = false);
    // All pages of the document, as the group issue prints each of its documents.
    void PrintForGroup(const TGroupPrintChoice& choice);

    // Whether amounts could be shown in PLN as well (foreign currency with a rate and the
    // document allowing it); the print dialogs enable their tick box by it.
    bool ConversionPossible() const;
    // The print job title: number and type title of an issued document, else its caption.
    QString JobTitle() const;

private:
    void registerVariables();
    void buildAndShow();
    void pause(int ms);

    TDokSprzedazy* m_dok = nullptr;
    // The datasets outlive the report that refers to them.
    TpgUserDataset m_towary{QStringLiteral("dtsTowary")};
    TpgUserDataset m_towaryBylo{QStringLiteral("dtsTowaryBylo")};
    TpgUserDataset m_summary{QStringLiteral("dtsSummary")};
    TpgUserDataset m_pozycje{QStringLiteral("dtsPozycjeNK")};
    TpgReport m_report;
};
