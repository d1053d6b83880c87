#include "output/pdfexport.h"

#include <cmath>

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
    QTemporaryDir temp(QDir(base).filePath(QStringLiteral("pdf-XXXXXX")));
    if (!temp.isValid())
        throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("nie można utworzyć folderu tymczasowego."),
                      temp.errorString());

    TPdfWriter pdf(TPdfWriter::Orientation::Portrait, TPdfWriter::Unit::Mm, TPdfWriter::Format::A4);
    pdf.SetDisplayMode(QStringLiteral("fullwidth"));
    pdf.SetTitle(DokCaptionLocal(dok));
    pdf.SetAuthor(o.Author);
    pdf.SetCreator(o.Creator);

    // One bitmap for every page.
    QImage bitmap(int(210 * o.Dpi / 25.4), int(297 * o.Dpi / 25.4), QImage::Format_RGB32);
    if (bitmap.isNull())
        throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("za mało pamięci na obraz strony."));
    const int dpm = int(std::lround(o.Dpi / 0.0254));
    bitmap.setDotsPerMeterX(dpm);
    bitmap.setDotsPerMeterY(dpm);

    for (int i = 0; i < report.PagesCount(); ++i) {
        pdf.AddPage();
        bitmap.fill(Qt::white);
        {
            QPainter p(&bitmap);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            report.PrintPreparedPage(&p, i, o.Dpi);
        }
        const QString jpeg = temp.filePath(QStringLiteral("pdf%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
        WriteJpegFile(bitmap, jpeg, kPdfJpegQuality);
        pdf.Image(jpeg, 0, 0, 210, 297);
    }
    pdf.SaveToFile(path);
}

void makeText(TDokReport& report, const QString& path, const TPdfExportOptions& o)
{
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
            if (i > 0)
                pdf.newPage();
            report.PrintPreparedPage(&p, i, kPdfTextDpi);
        }
        p.end();
    }
    if (!file.commit())
        throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("nie można utworzyć pliku ") + path, file.errorString());
}

} // namespace

void MakePdfFile(TDokReport& report, const QString& path, int printMode, const TPdfExportOptions& options)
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
