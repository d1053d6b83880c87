// The report engine's printer calls, kept apart from the engine: only a program that sets a
// printer (SetPrinter) links this file and with it the printing library.
#include "output/pgreport.h"

#include <cmath>
#include <exception>
#include <vector>

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "document/kverror.h"
#include "output/pgutil.h"

void TpgReport::SetPrinter(QPrinter* printer)
{
    // Static, since reports keep a pointer to it after this call returns. The engine reaches the
    // printer through these functions and so needs no printing library itself.
    static const PrinterOps ops{
        [](QPrinter* p) {
            // PDF output has no printer name to check; a file name makes it usable instead.
            if (p->outputFormat() == QPrinter::PdfFormat)
                return !p->outputFileName().isEmpty();
            return p->isValid() && !p->printerName().isEmpty();
        },
        [](QPrinter* p) { return p->resolution(); },
        [](QPrinter* p, const QString& name) { p->setDocName(name); },
        [](TpgReport& r, const QString& pages, int copies) { r.printOnPrinter(pages, copies); },
    };
    m_printer = printer;
    m_printerOps = &ops;
}

void TpgReport::printOnPrinter(const QString& aPageNumbers, int aCopies)
{
    // A call made from an event handler while a job is running is ignored.
    if (Printing)
        return;
    if (!PrinterInstalled() || Pages.Count() == 0)
        return;
    PrepareReport();
    // Counted after PrepareReport, so the page list is checked against the pages as prepared.
    const int count = Pages.Count();
    bool named = false;
    const QList<int> list = pgutil::parsePageList(aPageNumbers, count, &named);
    // A list naming no page means every page; one naming only pages past the end prints none.
    const bool all = !named;
    std::vector<int> toPrint;
    // Walking the pages rather than the list gives ascending order without repeats: a list holding
    // 3, 1, 3 prints pages 1 and 3.
    for (int p = 1; p <= count; ++p) {
        if (all || list.contains(p))
            toPrint.push_back(p);
    }
    // Pages outside the report leave nothing to print: no job, no blank sheet.
    if (toPrint.empty())
        return;

    // Undoes the printing state on success and on exceptions alike. The flags are cleared and the
    // screen resolution restored before the preview redraws, so it does not draw with the
    // printer's settings. The early returns above come before it and leave the state alone.
    struct Reset {
        TpgReport* r;
        ~Reset()
        {
            r->Printing = false;
            r->Drawing = false;
            if (r->m_preview) {
                r->DrawingDpi = r->m_preview->ScreenDpi();
                r->m_preview->RedrawAll();
            }
        }
    } reset{this};

    const int copies = std::max(1, aCopies);
    Printing = true;
    Drawing = true;
    QPrinter* printer = m_printer;
    QPainter painter;
    try {
        printer->setDocName(Title);
        printer->setCopyCount(copies);
        // Runs after the title and copies are set, so a handler can still change them, and before
        // the painter starts, while the page layout can still be altered. The pages to print are
        // already chosen.
        if (BeforePrint)
            BeforePrint(this);
        // Without a listener none of these values are gathered.
        if (OnLogInfo) {
            logInfo(QStringLiteral("Drukowanie rozpoczęte."));
            logInfo(QStringLiteral("Printer.Title=") + printer->docName());
            logInfo(QStringLiteral("FPages.Count=") + QString::number(count));
            logInfo(QStringLiteral("FPrinterDPI=") + QString::number(PrinterDpiX));
            logInfo(QStringLiteral("FPrinterDPIy=") + QString::number(PrinterDpiY));
            logInfo(QStringLiteral("DrawingDPI=") + QString::number(DrawingDpi));
            const QRect paper = printer->pageLayout().fullRectPixels(PrinterDpiX);
            const QRect paint = printer->pageLayout().paintRectPixels(PrinterDpiX);
            // Named after the Windows device capabilities. Entries with a constant are not asked
            // of the printer; ASPECTXY is the diagonal, 849 for 600 × 600 dpi.
            const QList<std::pair<const char*, qint64>> caps = {
                {"DRIVERVERSION", 0},
                {"TECHNOLOGY", 2},
                {"HORZRES", printer->width()},
                {"VERTRES", printer->height()},
                {"BITSPIXEL", printer->depth()},
                {"PLANES", 1},
                {"NUMBRUSHES", -1},
                {"NUMPENS", -1},
                {"NUMMARKERS", 0},
                {"NUMFONTS", 0},
                {"NUMCOLORS", printer->colorCount()},
                {"PDEVICESIZE", 0},
                {"CURVECAPS", 0},
                {"LINECAPS", 0},
                {"POLYGONALCAPS", 0},
                {"TEXTCAPS", 0},
                {"CLIPCAPS", 1},
                {"RASTERCAPS", 0},
                {"SHADEBLENDCAPS", 0},
                {"LOGPIXELSX", printer->logicalDpiX()},
                {"LOGPIXELSY", printer->logicalDpiY()},
                {"PHYSICALWIDTH", paper.width()},
                {"PHYSICALHEIGHT", paper.height()},
                {"SCALINGFACTORX", 0},
                {"SCALINGFACTORY", 0},
                {"PHYSICALOFFSETX", printer->fullPage() ? 0 : paint.left()},
                {"PHYSICALOFFSETY", printer->fullPage() ? 0 : paint.top()},
                {"HORZSIZE", printer->widthMM()},
                {"VERTSIZE", printer->heightMM()},
                {"ASPECTX", PrinterDpiX},
                {"ASPECTY", PrinterDpiY},
                {"ASPECTXY", qint64(std::lround(std::hypot(PrinterDpiX, PrinterDpiY)))},
            };
            for (const auto& [name, value] : caps)
                logInfo(QString::fromLatin1(name) + QLatin1Char('=') + QString::number(value));
        }
        if (!painter.begin(printer))
            throw KvError(QStringLiteral("Nie można rozpocząć wydruku na drukarce \"%1\".")
                              .arg(printer->printerName()));
        painter.setFont(DefaultFont.physical());
        // Page coordinates count from the edge of the paper, not of the printable area.
        QPoint offset;
        // Without full-page mode the painter's origin is the corner of the printable area. With a
        // 100-dot margin the page is drawn from -100, so an item 150 dots from the paper edge
        // lands at 50 in painter coordinates, which is 150 on paper.
        if (!printer->fullPage())
            offset = printer->pageLayout().paintRectPixels(PrinterDpiX).topLeft();
        bool first = true;
        for (int p : toPrint) {
            // The painter opens the first sheet itself; asking for a new page there would put out
            // a blank one.
            if (!first && !printer->newPage())
                throw KvError(QStringLiteral("Nie można rozpocząć nowej strony wydruku."));
            first = false;
            if (OnLogInfo)
                logInfo(QStringLiteral("Printing, PageNo=") + QString::number(p - 1));
            // Page numbers count from 1 here, while Draw takes an index from 0.
            Pages.Draw(&painter, p - 1, -offset.x(), -offset.y(), 1.0, PrinterDpiX);
        }
        // The job is closed before AfterPrint runs, so an exception from that handler no longer
        // aborts it.
        painter.end();
        if (AfterPrint)
            AfterPrint(this);
    } catch (const std::exception& e) {
        // The painter is active only between a successful begin() and end(), so errors before or
        // after that have no job to abort. Aborting comes before end(), which would otherwise
        // finish the job normally.
        if (painter.isActive()) {
            printer->abort();
            painter.end();
        }
        // KvError carries its own message text; other exceptions offer only what(), read as UTF-8.
        const QString text = dynamic_cast<const KvError*>(&e) ? static_cast<const KvError&>(e).message()
                                                               : QString::fromUtf8(e.what());
        // Errors from the event handlers are wrapped in the same way, so callers receive a KvError
        // for any standard exception raised in the block.
        throw KvError(QStringLiteral("Wystąpił błąd podczas drukowania dokumentu. Treść błędu: \r\n%1").arg(text));
    }
}
