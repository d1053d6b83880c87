// PDF export of a long document, both forms, and the memory it takes by page count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QProcess>
#include <QTemporaryDir>

#include "benchsupport.h"
#include "document/dokleaves.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/xmlvalues.h"
#include "output/dokform.h"
#include "output/jpegfile.h"
#include "output/pdfexport.h"

namespace {

// An invoice of about `pages` pages.
struct LongInvoice {
    explicit LongInvoice(int pages)
    {
        // About fifty lines fill a page; add lines until the last page is reached.
        int lines = std::max(1, pages * 50 - 60);
        FillBenchInvoice(dok, lines);
        rep.ReMakeReport();
        while (rep.PagesCount() < pages) {
            FillBenchInvoice(dok, 10);
            rep.ReMakeReport();
        }
    }
    TDokFakturaVAT dok;
    TDokReport rep{&dok};
};

void BM_PdfExport(benchmark::State& state)
{
    const bool text = state.range(0) != 0;
    LongInvoice inv(20);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    for (auto _ : state) {
        TPdfExportOptions o;
        o.Text = text;
        o.TempFolder = dir.path();
        MakePdfFile(inv.rep, path, TPrintMode::Original, o);
    }
    state.counters["pages"] = inv.rep.PagesCount();
    state.counters["MB"] = double(QFileInfo(path).size()) / (1 << 20);
    state.SetLabel(text ? "PDF with text" : "page pictures at 400 dpi");
}
BENCHMARK(BM_PdfExport)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

// One page of each form beside its floor, timed in turns in the same run (medians of the
// rounds). Pictures: the export's time per page against Qt's JPEG writer encoding the same
// 400 dpi bitmap at the same quality (the encoder alone is shown as "encodeMs"). Text: the
// export's time per page against QPdfWriter replaying the pages, recorded beforehand, into a
// file.
void BM_PdfPageFloor(benchmark::State& state)
{
    const bool text = state.range(0) != 0;
    const int pages = 10;
    LongInvoice inv(pages);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    const QString jpeg = dir.filePath(QStringLiteral("floor.jpg"));

    QImage bitmap;
    std::vector<QPicture> recorded;
    if (text) {
        inv.rep.WithPrintMode(TPrintMode::Original, [&] {
            for (int i = 0; i < inv.rep.PagesCount(); ++i) {
                QPicture pic;
                QPainter p(&pic);
                inv.rep.PrintPreparedPage(&p, i, kPdfTextDpi);
                p.end();
                recorded.push_back(pic);
            }
        });
    } else {
        bitmap = inv.rep.RenderPage(0, 400);
    }

    std::vector<double> program, floor, encode;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TPdfExportOptions o;
        o.Text = text;
        o.TempFolder = dir.path();
        MakePdfFile(inv.rep, path, TPrintMode::Original, o);
        program.push_back(double(t.nsecsElapsed()) / 1e6 / inv.rep.PagesCount());

        t.restart();
        if (text) {
            QPdfWriter pdf(dir.filePath(QStringLiteral("floor.pdf")));
            pdf.setResolution(kPdfTextDpi);
            pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            QPainter p(&pdf);
            for (size_t i = 0; i < recorded.size(); ++i) {
                if (i > 0)
                    pdf.newPage();
                recorded[i].play(&p);
            }
            p.end();
            floor.push_back(double(t.nsecsElapsed()) / 1e6 / double(recorded.size()));
        } else {
            QImageWriter w(jpeg, "jpeg");
            w.setQuality(kPdfJpegQuality);
            w.setOptimizedWrite(true);
            w.write(bitmap);
            floor.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            WriteJpegFile(bitmap, jpeg, kPdfJpegQuality);
            encode.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double prog = median(program), fl = median(floor);
    state.counters["pageMs"] = prog;
    state.counters["floorMs"] = fl;
    state.counters["ratio"] = fl > 0 ? prog / fl : 0;
    if (!text)
        state.counters["encodeMs"] = median(encode);
    state.SetLabel(text ? "text page / QPdfWriter replaying it" : "picture page / Qt's JPEG writer on the bitmap");
}
BENCHMARK(BM_PdfPageFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// Peak memory of one export in a fresh process of this program ("--memory PAGES"), so that
// each page count starts from nothing.
void BM_PdfMemory(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    const bool text = state.range(1) != 0;
    double peak = 0, before = 0;
    for (auto _ : state) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--memory"), QString::number(pages), QString::number(text ? 1 : 0)});
        p.waitForFinished(-1);
        const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
        if (f.size() == 2) {
            before = f.at(0).toDouble();
            peak = f.at(1).toDouble();
        }
    }
    state.counters["beforeMB"] = before;
    state.counters["peakMB"] = peak;
    state.counters["exportMB"] = peak - before;
    state.SetLabel(QStringLiteral("%1 pages, %2").arg(pages).arg(text ? "text" : "pictures").toStdString());
}
BENCHMARK(BM_PdfMemory)->ArgsProduct({{1, 10, 50}, {0, 1}})->Unit(benchmark::kSecond)->Iterations(1);

// A figure of /proc/self/status in MB ("VmRSS" now, "VmHWM" the peak).
double statusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The child of BM_PdfMemory: resident size before the export and its peak during it.
int memoryRun(int pages, bool text)
{
    LongInvoice inv(pages);
    QTemporaryDir dir;
    // Forget the peak of building the document: only the export's counts.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const double before = statusMb("VmRSS:");
    TPdfExportOptions o;
    o.Text = text;
    o.TempFolder = dir.path();
    MakePdfFile(inv.rep, dir.filePath(QStringLiteral("out.pdf")), TPrintMode::Original, o);
    std::printf("%.1f %.1f\n", before, statusMb("VmHWM:"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return BenchMain(argc, argv, [&]() -> int {
        if (argc == 4 && qstrcmp(argv[1], "--memory") == 0)
            return memoryRun(std::atoi(argv[2]), std::atoi(argv[3]) != 0);
        return -1;
    });
}
