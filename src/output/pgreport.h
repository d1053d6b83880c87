#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "document/kverror.h"
#include "output/pgdataset.h"
#include "output/pgutil.h"

class QPainter;
class QPrinter;
class TpgBand;
class TpgPage;
class TpgReport;

// The banded report engine. A report is an ordered list of bands; a band holds positioned views
// (text boxes and pictures) whose texts hold [Name] references resolved through the report's
// variables. Layout turns the bands into pages of positioned copies of the views, which are then
// drawn on a printer, in the preview or on any QPainter. All geometry is in millimetres; text is
// always measured at the printer's resolution so the preview breaks lines where the paper does.

enum TBandType {
    btReportTitle,
    btReportSummary,
    btPageHeader,
    btPageFooter,
    btDataHeader,
    btData,
    btDataFooter,
    btOverlay,
    btNone
};

enum THAlign { haLeft, haRight, haCenter, haJustify };
enum TVAlign { vaTop, vaBottom, vaCenter };

enum TFrameEdge : unsigned { feLeft = 1, feTop = 2, feRight = 4, feBottom = 8 };
using TFrameEdges = unsigned; // a set of TFrameEdge
constexpr TFrameEdges feAll = feLeft | feTop | feRight | feBottom;

enum TViewType { vtMemo, vtPicture, vtLine };

// How a text box treats text that does not fit its width: smNone breaks it as usual (or lets
// it run on without WordWrap); smWords lowers the font size (to no less than ShrinkFloor of it)
// until no word has to be cut; smLines until no line has to be broken at all, for amounts that
// must stay in one piece. A box without WordWrap shrinks until every line fits.
enum TShrinkMode { smNone, smWords, smLines };

enum TpgPreviewZoom { pzDefault, pzPageWidth, pzOnePage, pzTwoPages };

struct TPageMargin {
    double lt = 20;
    double tp = 20;
    double rt = 20;
    double bm = 20;
};

// A layout stopped through TpgReport::Terminate.
class ETerminate : public KvError {
public:
    ETerminate() : KvError(QStringLiteral("Terminated by user.")) {}
};

// What the report needs of its on-screen preview; the preview widget implements it.
class TpgPreviewLink {
public:
    virtual ~TpgPreviewLink() = default;
    virtual int Page() const = 0;
    virtual void SetPage(int page) = 0;
    virtual void RedrawAll() = 0;
    virtual int ScreenDpi() const = 0;
    virtual void ApplyInitialZoom(TpgPreviewZoom zoom) = 0;
    // Called by the report when it links or unlinks this preview (nullptr).
    virtual void ReportLinked(TpgReport* report) = 0;
};

class TpgView {
public:
    explicit TpgView(TpgBand* aParent);
    virtual ~TpgView();
    TpgView(const TpgView&) = delete;
    TpgView& operator=(const TpgView&) = delete;

    QString BaseName = QStringLiteral("View");
    double OldWidth = 0;
    double OldHeight = 0;
    double OldY = 0;
    double FX = 0;
    double FY = 0;
    double FWidth = 0;
    double FHeight = 0;
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    int OffsX = 0;
    int OffsY = 0;
    double gapx = 0.4;
    double gapy = 0.4;
    TpgBand* FParent = nullptr;
    QPainter* Canvas = nullptr;
    double CalculatedHeight = 0;
    double CalculatedWidth = 0;
    QString Name;
    int ID = 0;
    TFrameEdges FrameEdges = 0;
    double FrameWidth = 0.2;
    QColor FrameColor = Qt::black;
    QColor FillColor; // invalid: no fill
    bool Stretcheable = false;
    bool AutoSize = false;
    bool Visible = true;
    TpgView* BelowView = nullptr;

    TpgBand* Parent() const { return FParent; }
    TpgReport* Report() const;

    virtual double CalcViewHeight() = 0;
    virtual bool IsViewEmpty() = 0;
    virtual void DrawView();
    virtual std::unique_ptr<TpgView> Create(TpgBand* aParent) const = 0;
    virtual void Assign(const TpgView& From);
    virtual void AssignFormat(const TpgView& From);

protected:
    void recalcGap() { gapx = gapy = FrameWidth + 0.2; }
    // Current device resolution for each axis (printer dots when printing, else drawing
    // resolution times zoom).
    double dpiX() const;
    double dpiY() const;
    int devX(double mm) const { return pgutil::mmToDevice(mm, dpiX()) + OffsX; }
    int devY(double mm) const { return pgutil::mmToDevice(mm, dpiY()) + OffsY; }
    bool drawable() const;
    void drawFillAndFrame();
};

struct TpgTextLine {
    QString Text;
    double WidthDots = 0; // natural width at the printer's horizontal resolution
    bool ParagraphEnd = true;
};

class TpgMemoView : public TpgView {
public:
    explicit TpgMemoView(TpgBand* aParent);

    TpgFont Font;
    QStringList Memo;  // template lines with [Name] references
    QStringList Memo1; // expanded lines; the laid-out lines once drawn
    THAlign HAlign = haLeft;
    TVAlign VAlign = vaTop;
    double LineSpacing = 1.15;
    double CharacterSpacing = 0; // mm between characters
    bool Rotate90 = false;
    bool TrimWhiteChars = true;
    bool WordWrap = true;
    TShrinkMode Shrink = smNone;
    static constexpr double ShrinkFloor = 0.6;
    TpgDataset* FDataset = nullptr;
    double TextHeight = 0; // line pitch in mm
    int CurStrNo = 0;      // lines drawn by the last drawing

    TpgDataset* Dataset() const { return FDataset; }

    // Replaces the references of Memo into Memo1 and finds the text box's dataset.
    void ExpandText();
    // Breaks Memo1 into lines at the printer's resolution; sets TextHeight and CalculatedHeight.
    void LayoutText();
    const std::vector<TpgTextLine>& laidOutLines() const { return m_lines; }
    // Makes a page copy hold these laid-out lines (a part of a text split across pages).
    void SetLaidOutLines(std::vector<TpgTextLine> lines);
    // The point size the text was laid out in: Font.Size unless Shrink lowered it.
    double FittedSize() const { return m_fittedSize > 0 ? m_fittedSize : Font.Size; }
    // Memo1 as one text, each line ended by CR LF.
    QString text() const;

    double CalcViewHeight() override;
    bool IsViewEmpty() override;
    void DrawView() override;
    std::unique_ptr<TpgView> Create(TpgBand* aParent) const override;
    void Assign(const TpgView& From) override;
    void AssignFormat(const TpgView& From) override;

private:
    QString replaceReferences(const QString& line);
    void breakLine(const QString& L, double maxDots, const class QFontMetricsF& fm);
    double fitSize(double maxDots, const class QImage& canvas, double R) const;
    void drawLines(double pitch);

    std::vector<TpgTextLine> m_lines;
    bool m_laidOut = false;
    double m_fittedSize = 0;
    // What m_lines, TextHeight and m_fittedSize were laid out from: the same text in the same
    // box and font is not measured again (a band is measured before it is placed, and its page
    // copies are laid out again to be drawn).
    struct LayoutKey {
        QStringList Text;
        double AvailMm = 0;
        double Dpi = 0;
        TpgFont Font;
        double LineSpacing = 0;
        double CharacterSpacing = 0;
        bool WordWrap = false;
        TShrinkMode Shrink = smNone;
        bool Rotate90 = false;
        bool operator==(const LayoutKey&) const = default;
    };
    std::optional<LayoutKey> m_layoutKey;
};

class TpgPictureView : public TpgView {
public:
    explicit TpgPictureView(TpgBand* aParent);

    QImage Picture;
    QString FileName;
    THAlign HAlign = haLeft;
    TVAlign VAlign = vaTop;
    bool Rotate90 = false;
    bool KeepRatio = true;

    // JPEG, BMP, PNG and the other raster formats of the image plugins; anything that cannot be
    // read (a metafile, a broken file) shows as a placeholder: white with a red border and cross.
    void LoadFromFile(const QString& AFileName);
    static QImage placeholderImage();

    double CalcViewHeight() override;
    bool IsViewEmpty() override;
    void DrawView() override;
    std::unique_ptr<TpgView> Create(TpgBand* aParent) const override;
    void Assign(const TpgView& From) override;
};

// The owned views of a band or of a page.
class TpgViews {
public:
    explicit TpgViews(TpgBand* band = nullptr) : m_band(band) {}

    // Throws "Cannot create new band." for a type that cannot be created (vtLine).
    TpgView* NewView(TViewType aType, double aX, double aY, double aWidth, double aHeight,
                     bool aStretcheable);
    TpgMemoView* NewMemo(double aX, double aY, double aWidth, double aHeight, bool aStretcheable = true)
    {
        return static_cast<TpgMemoView*>(NewView(vtMemo, aX, aY, aWidth, aHeight, aStretcheable));
    }
    TpgPictureView* NewPicture(double aX, double aY, double aWidth, double aHeight,
                               bool aStretcheable = true)
    {
        return static_cast<TpgPictureView*>(NewView(vtPicture, aX, aY, aWidth, aHeight, aStretcheable));
    }
    TpgView* Add(std::unique_ptr<TpgView> view);
    void DrawAll(QPainter* aCanvas, int OffsX, int OffsY, double Scale);

    int Count() const { return int(m_items.size()); }
    TpgView* operator[](int i) const { return m_items.at(size_t(i)).get(); }
    int IndexOf(const TpgView* v) const;
    bool contains(const TpgView* v) const { return IndexOf(v) >= 0; }
    void Delete(int Index);
    void Clear() { m_items.clear(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    TpgBand* m_band;
    std::vector<std::unique_ptr<TpgView>> m_items;
};

class TpgBand {
public:
    TpgBand(TpgReport* aParent, TBandType aTyp = btNone);

    TpgViews Views;
    TBandType Typ = btNone;
    TpgReport* Parent = nullptr;
    double Height = 0;
    double CalculatedHeight = 0;
    bool Stretcheable = false;
    bool NewPageAfter = false;
    bool OnFirstPage = false;
    bool BandRepeatHeader = false;
    bool StickWithNext = false;
    // A band of one word-wrapped text box that is taller than a whole page continues on the
    // following pages, broken between its lines, instead of running past the page's bottom.
    bool SplitAcrossPages = false;
    int Level = 0;
    double MarginTop = 0;
    double MarginBottom = 0;

    // Measures every view and stores the band's height in CalculatedHeight.
    double CalcHeight();
    void StretchViews(double bandHeight);
    void RestoreViews();
};

class TpgBands {
public:
    explicit TpgBands(TpgReport* report) : m_report(report) {}

    TpgBand* NewBand(TBandType aTyp, double aHeight, bool aStretcheable);
    // The band StickWithNext looks at.
    TpgBand* NextTo(const TpgBand* ABand) const;
    TpgBand* next(const TpgBand* b) const;

    int Count() const { return int(m_items.size()); }
    TpgBand* operator[](int i) const { return m_items.at(size_t(i)).get(); }
    int IndexOf(const TpgBand* b) const;
    // Deleting bands also drops the pages, whose view copies refer to them.
    void Delete(int Index);
    void Clear();

private:
    friend class TpgReport; // sets a layout aside and puts it back (TakeLayout)
    TpgReport* m_report;
    std::vector<std::unique_ptr<TpgBand>> m_items;
};

class TpgPage {
public:
    explicit TpgPage(TpgReport* aParent) : Parent(aParent) {}
    TpgViews Views;
    TpgReport* Parent;
    double CurPos = 0;
    double BottomRsrvd = 0;
    double LastMargin = 0;
    double ContentTop = 0; // where the page's bands start, below its headers
};

class TpgPages {
public:
    explicit TpgPages(TpgReport* report) : m_report(report) {}

    TpgPage* CurPage = nullptr;
    // Draws page PageNo (from 0) at resolution DPI.
    void Draw(QPainter* aCanvas, int PageNo, int OffsX, int OffsY, double Scale, int DPI);

    TpgPage* Add();
    int Count() const { return int(m_items.size()); }
    TpgPage* operator[](int i) const { return m_items.at(size_t(i)).get(); }
    int IndexOf(const TpgPage* p) const;
    void Clear();

private:
    friend class TpgReport;
    TpgReport* m_report;
    std::vector<std::unique_ptr<TpgPage>> m_items;
};

class TpgReport {
public:
    TpgReport();
    ~TpgReport();
    TpgReport(const TpgReport&) = delete;
    TpgReport& operator=(const TpgReport&) = delete;

    TpgVariables Variables;
    TpgBands Bands;
    TpgPages Pages;
    TpgFont DefaultFont;
    QString Title;
    TpgPreviewZoom InitialZoom = pzDefault;
    int Copies = 1;
    TPageMargin Margin;
    double Width = 210;
    double Height = 297;
    TpgView* CurrentView = nullptr;

    bool Terminate = false;
    bool Printing = false;
    bool Drawing = false;

    std::function<void()> OnBeginDoc;
    std::function<void()> OnEndDoc;
    std::function<void(TpgPage*)> OnBeginPage;
    std::function<void(TpgPage*)> OnEndPage;
    std::function<void(TpgBand*)> OnBeginBand;
    std::function<void(TpgBand*)> OnEndBand;
    std::function<void(const QString& name, QString& value)> OnGetValue;
    std::function<void(int n, int max)> OnProgress;
    std::function<void(TpgReport*)> BeforePrint;
    std::function<void(TpgReport*)> AfterPrint;
    std::function<void(const QString& sender, const QString& text)> OnLogInfo;

    // The printer pages are laid out for and printed on; not owned. Without one (or when it is
    // not usable) the layout assumes 600 dpi and PrintReport prints nothing.
    // Defined beside the printing code (pgprinter.cpp): a program that never sets a printer
    // does not link the printing library.
    void SetPrinter(QPrinter* printer);
    QPrinter* Printer() const { return m_printer; }
    bool PrinterInstalled() const;
    // The printer's resolution (0 without a printer) and the name of its next job.
    int PrinterResolution() const;
    void SetPrinterDocName(const QString& name);

    // Datasets that dataset variables name; not owned.
    void RegisterDataset(TpgDataset* ds);
    void UnregisterDataset(TpgDataset* ds);
    TpgDataset* FindDataset(const QString& name) const;

    TpgPreviewLink* Preview() const { return m_preview; }
    void SetPreview(TpgPreviewLink* preview);

    void PrepareReport();
    void ShowReport(int EstimatedProgress);

    // A built layout set aside: its bands, the pages laid out from them, the margins, default
    // font and title. Taking it leaves the report empty; putting it back shows it again as it
    // was, without laying it out again (the pages' view copies refer to the bands, which move
    // with them).
    struct Layout {
        std::vector<std::unique_ptr<TpgBand>> Bands; // destroyed after the pages
        std::vector<std::unique_ptr<TpgPage>> Pages;
        TPageMargin Margin;
        TpgFont DefaultFont;
        QString Title;
    };
    Layout TakeLayout();
    void RestoreLayout(Layout&& layout);
    // Throws KvError (with the printing message) on any failure.
    void PrintReport(const QString& aPageNumbers, int Copies);
    void PrintOnCanvas(QPainter* aCanvas, int PageNum, int DPI);

    // The value of a [Name] reference; throws for an unregistered name.
    QString GetVariableValue(const QString& Name);

    // Resolutions in force: the printer's (for layout and printing) and the drawing canvas's.
    int PrinterDpiX = 600;
    int PrinterDpiY = 600;
    int DrawingDpi = 96;
    // The measuring canvas: a tiny image at the printer's horizontal resolution.
    const QImage& measureCanvas();

private:
    // The calls that need the printing library, filled in by SetPrinter.
    struct PrinterOps {
        bool (*installed)(QPrinter*);
        int (*resolution)(QPrinter*);
        void (*setDocName)(QPrinter*, const QString&);
        void (*print)(TpgReport&, const QString&, int);
    };
    void printOnPrinter(const QString& aPageNumbers, int aCopies);
    const PrinterOps* m_printerOps = nullptr;
    void readPrinterResolution();
    void BuildPages();
    void ConnectVariables();
    TpgBand* ProcessBand(TpgBand* b);
    TpgBand* ProcessChildren(TpgBand* b);
    TpgBand* ContinueAfter(TpgBand* b, TpgBand* c);
    TpgDataset* bandDataset(TpgBand* b);
    void EmitBand(TpgBand* b);
    void BeginNewPage();
    double NeededHeight(TpgBand* b);
    // A SplitAcrossPages band (already measured) that no page can hold whole.
    bool oversize(TpgBand* b) const;
    void placeSplit(TpgBand* b);
    void PlaceBand(TpgBand* b);
    void logInfo(const QString& text);

    QPrinter* m_printer = nullptr;
    TpgPreviewLink* m_preview = nullptr;
    std::vector<TpgDataset*> m_datasets;
    std::vector<TpgBand*> m_repeatedHeaders;
    bool m_firstBandPending = false;
    int m_pageSetupDepth = 0;
    int m_progress = 0;
    int m_progressMax = 0;
    QImage m_measure;
};
