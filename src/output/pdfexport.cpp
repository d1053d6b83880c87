/*
 * Turns a prepared report into an A4 PDF in one of two ways, both drawing through
 * PrintPreparedPage. The picture route renders each page to a bitmap on the calling thread, has a
 * worker thread encode it to JPEG in a temporary folder, and lets TPdfWriter assemble the pictures
 * in page order. The text route draws straight into a QPdfWriter on top of a QSaveFile.
 * MakePdfFile switches the print mode first, then picks the route, so both see pages of the
 * requested mode.
 */
#include "output/pdfexport.h"

#include <cmath>
#include <exception>
#include <thread>
#include <utility>

#include <QDir>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryDir>

#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "output/dokform.h"
#include "output/jpegfile.h"
#include "output/pdfwriter.h"

namespace {

void makeRaster(TDokReport& report, const QString& path, const TPdfExportOptions& o)
{
    TDokSprzedazy& dok = *report.Dok();
    const QString base = o.TempFolder.isEmpty() ? QDir::tempPath() : o.TempFolder;
    // Must outlive SaveToFile, because the writer reads the JPEG files only then; the folder is
    // removed when the function exits, also by an exception.
    QTemporaryDir temp(QDir(base).filePath(QStringLiteral("pdf-XXXXXX")));
    if (!temp.isValid())
        throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("nie można utworzyć folderu tymczasowego."),
                      temp.errorString());

    TPdfWriter pdf(TPdfWriter::Orientation::Portrait, TPdfWriter::Unit::Mm, TPdfWriter::Format::A4);
    pdf.SetDisplayMode(QStringLiteral("fullwidth"));
    pdf.SetTitle(DokCaptionLocal(dok));
    pdf.SetAuthor(o.Author);
    pdf.SetCreator(o.Creator);

    // Two bitmaps: the next page is drawn while the one before is encoded on a worker thread.
    // Where memory allows only one, drawing waits for the encoder.
    const QSize size(int(210 * o.Dpi / 25.4), int(297 * o.Dpi / 25.4));
    // At 400 dpi the bitmap is 3307 × 4677 dots and this gives 15748 dots per metre, the
    // resolution Qt uses to size text given in points.
    const int dpm = int(std::lround(o.Dpi / 0.0254));
    QImage bitmaps[2];
    for (QImage& b : bitmaps) {
        b = QImage(size, QImage::Format_RGB32);
        b.setDotsPerMeterX(dpm);
        b.setDotsPerMeterY(dpm);
    }
    if (bitmaps[0].isNull())
        throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("za mało pamięci na obraz strony."));
    const bool twoBitmaps = !bitmaps[1].isNull();

    // Declared after the bitmaps and the folder, so it is destroyed first: its destructor joins
    // the worker before the pixels and files it uses disappear.
    struct Encoder {
        std::thread thread;
        std::exception_ptr failure;
        QString pending; // the picture being written, placed on its page once it is done
        ~Encoder()
        {
            if (thread.joinable())
                thread.join();
        }
    } enc;
    // Waits for the picture in progress and places it on a new page.
    auto finishPending = [&] {
        if (enc.thread.joinable())
            enc.thread.join();
        // Read only after the join, so no lock is needed; a failed picture is never placed.
        if (enc.failure)
            std::rethrow_exception(std::exchange(enc.failure, nullptr));
        if (!enc.pending.isEmpty()) {
            pdf.AddPage();
            pdf.Image(enc.pending, 0, 0, 210, 297);
            enc.pending.clear();
        }
    };

    for (int i = 0; i < report.PagesCount(); ++i) {
        // With a single bitmap, clearing it now would wipe the picture still being encoded.
        if (!twoBitmaps)
            finishPending();
        QImage& bitmap = bitmaps[twoBitmaps ? i % 2 : 0];
        bitmap.fill(Qt::white);
        {
            QPainter p(&bitmap);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            report.PrintPreparedPage(&p, i, o.Dpi);
        }
        // Joins the previous page's worker, so at i = 2 bitmap 0, used for page 0, is already
        // free.
        finishPending();
        const QString jpeg = temp.filePath(QStringLiteral("pdf%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
        enc.pending = jpeg;
        const QImage* page = &bitmap;
        enc.thread = std::thread([&enc, page, jpeg] {
            try {
                WriteJpegFile(*page, jpeg, kPdfJpegQuality);
            } catch (...) {
                // An exception leaving a thread function would end the program, so it is carried
                // over to finishPending.
                enc.failure = std::current_exception();
            }
        });
    }
    finishPending();
    pdf.SaveToFile(path);
}

void makeText(TDokReport& report, const QString& path, const TPdfExportOptions& o)
{
    // The target file is replaced only by commit(); any earlier exception leaves an existing one
    // as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("nie można utworzyć pliku ") + path, file.errorString());
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(kPdfTextDpi);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        pdf.setTitle(DokCaptionLocal(*report.Dok()));
        pdf.setCreator(o.Creator);
        QPainter p;
        if (!p.begin(&pdf))
            throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("nie można utworzyć pliku ") + path);
        for (int i = 0; i < report.PagesCount(); ++i) {
            // QPdfWriter starts with its first page open.
            if (i > 0)
                pdf.newPage();
            report.PrintPreparedPage(&p, i, kPdfTextDpi);
        }
        // Ending the painter completes the PDF, which has to happen before the commit.
        p.end();
    }
    if (!file.commit())
        throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("nie można utworzyć pliku ") + path, file.errorString());
}

} // namespace

void MakePdfFile(TDokReport& report, const QString& path, TPrintMode printMode, const TPdfExportOptions& options)
{
    if (!report.Dok())
        throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("dokument nie zawiera żadnej strony."));
    report.WithPrintMode(printMode, [&] {
        if (report.PagesCount() == 0)
            throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("dokument nie zawiera żadnej strony."));
        if (options.Text)
            makeText(report, path, options);
        else
            makeRaster(report, path, options);
    });
}
