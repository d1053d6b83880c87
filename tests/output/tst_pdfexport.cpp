/*
 * Checks the PDF output at two levels: the bytes a page writer produces, and whole files exported
 * from sample documents. The helpers run qpdf, pdfinfo, pdfimages, pdftotext and pdftoppm, so
 * these must be on the path, and hand back their exit code and text for the slots to judge.
 * Exports are made either as one picture per page or as text; the two forms are turned back into
 * grey images and compared block by block. Test slots work in a temporary folder of their own, and
 * initTestCase prepares the layout fixtures before the first of them runs.
 */
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "output/dokform.h"
#include "output/pdfexport.h"
#include "output/pdfwriter.h"
#include "support/layoutsupport.h"

namespace {

struct Tool {
    int status = -1;
    QString out;
};

// Blocks until the program ends, for at most 120000 ms (two minutes). A crash gives status -1, a
// normal end the program's own exit code. The output is standard output followed by standard
// error, so the order in which the two were mixed is lost.
Tool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// A failed QVERIFY2 returns from this helper alone: the test is marked as failed, but the calling
// slot carries on with its next line.
void verifyQpdf(const QString& pdf)
{
    const Tool t = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    // Exit code and message are both required, so a run that printed nothing does not pass on a
    // zero status.
    QVERIFY2(t.status == 0, qPrintable(t.out));
    QVERIFY2(t.out.contains(QLatin1String("No syntax or stream encoding errors")), qPrintable(t.out));
}

QString jpeg(const QString& dir, const QString& name, QSize size, QColor color)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    const QString path = QDir(dir).filePath(name);
    // The format is named here, so the content is JPEG whatever suffix the name has.
    QImageWriter w(path, "jpeg");
    w.write(img);
    return path;
}

// The pages of a PDF as grey images at `dpi`.
QList<QImage> rasterise(const QString& pdf, const QString& dir, const QString& prefix, int dpi)
{
    // pdftoppm writes one file per page, named prefix-number.png. Two PDFs rasterised into the
    // same folder need different prefixes, or the pattern below would collect the pages of both.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                    QStringLiteral("-png"), pdf, QDir(dir).filePath(prefix)});
    QList<QImage> pages;
    // Sorting by name gives page order, because pdftoppm pads the page number with zeros to the
    // same width within one document.
    for (const QString& f : QDir(dir).entryList({prefix + QStringLiteral("-*.png")}, QDir::Files, QDir::Name))
        pages << QImage(QDir(dir).filePath(f)).convertToFormat(QImage::Format_Grayscale8);
    // One byte per dot is what inked() counts on when it indexes a scan line by x.
    return pages;
}

// Where a page is inked: darker than half after a 3 × 3 blur, so text and filled boxes count
// and hairlines (a grey dot in a picture, a black dot from a vector renderer) do not.
std::vector<bool> inked(const QImage& img, QSize size)
{
    // The outermost row and column on each side stay false, since a 3 × 3 window there would reach
    // outside the picture. The size may be smaller than the image, and the result is indexed by
    // that size's width, not the image's.
    std::vector<bool> ink(size_t(size.width() * size.height()), false);
    for (int y = 1; y + 1 < size.height(); ++y)
        for (int x = 1; x + 1 < size.width(); ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += 255 - img.constScanLine(y + dy)[x + dx];
            // Nine black dots sum to 2295 and the limit is 1152. A black line one dot wide fills
            // three of the nine, 765, and is ignored; one two dots wide fills six, 1530, and
            // counts.
            ink[size_t(y * size.width() + x)] = sum > 9 * 128;
        }
    return ink;
}

// The most ink of one page with no ink of the other within a dot, counted in any block of
// `block` × `block` dots: anti-aliasing moves edges by a dot, a misplaced word moves a block.
int worstBlock(const QImage& a, const QImage& b, int block)
{
    // The two pages may differ by a dot in width, so just the area common to both is compared.
    const QSize size = a.size().boundedTo(b.size());
    const std::vector<bool> ia = inked(a, size);
    const std::vector<bool> ib = inked(b, size);
    // Looks at the dot and its eight neighbours, leaving out those beyond the edge, so corner dots
    // can be asked about too.
    auto near = [&](const std::vector<bool>& m, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx >= 0 && yy >= 0 && xx < size.width() && yy < size.height() && m[size_t(yy * size.width() + xx)])
                    return true;
            }
        return false;
    };
    int worst = 0;
    // Blocks advance by half their size, so a fault cut in two by one block's edge lies whole in a
    // neighbouring one. The step is block / 2, hence block must be at least 2 or the loops would
    // not advance. Blocks that would stick out at the right or bottom are left out, and a picture
    // smaller than one block gives 0.
    for (int by = 0; by + block <= size.height(); by += block / 2)
        for (int bx = 0; bx + block <= size.width(); bx += block / 2) {
            int lone = 0;
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x) {
                    const size_t i = size_t(y * size.width() + x);
                    // Tested both ways, so a word that is missing and a word that was added both
                    // count.
                    if ((ia[i] && !near(ib, x, y)) || (ib[i] && !near(ia, x, y)))
                        ++lone;
                }
            worst = std::max(worst, lone);
        }
    return worst;
}

} // namespace

class TestPdfExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InitLayoutTests(); }

    void writerLayout()
    {
        QTemporaryDir dir;
        const QString a = jpeg(dir.path(), QStringLiteral("a.jpg"), {40, 60}, Qt::red);
        const QString b = jpeg(dir.path(), QStringLiteral("b.jpg"), {30, 20}, Qt::blue);
        TPdfWriter w;
        w.SetTitle(QStringLiteral("Faktura (FV/1) źdźbło"));
        w.SetAuthor(QStringLiteral("Jan Żółć"));
        w.SetDate(QDateTime(QDate(2026, 3, 2), QTime(10, 20, 30)));
        w.AddPage();
        w.Image(a, 0, 0, 210, 297);
        w.AddPage();
        w.Image(b, 10, 20, 30, 40);
        const QByteArray pdf = w.SaveToString();
        QVERIFY(pdf.startsWith("%PDF-1.7\n"));
        // The first matrix turns millimetres into points: 72 / 25.4 = 2.834646, with the origin
        // moved to the top, 297 mm = 841.89 points. Heights then run downwards as negative
        // numbers, so a 297 mm picture at the top edge is placed at -297.
        QVERIFY(pdf.contains("2.834646 0 0 2.834646 0 841.89 cm\n2 J\n0.2 w\nq 210 0 0 297 0 -297 cm /I1 Do Q\n"));
        // The lower edge of the second picture is at 20 + 40 = 60 mm from the top, hence -60.
        QVERIFY(pdf.contains("q 30 0 0 40 10 -60 cm /I2 Do Q\n"));
        // Object numbers follow a fixed plan: 1 the page tree, 2 the resources, then a page and
        // its content in pairs (3 and 4, 5 and 6), the pictures 7 and 8, the document information
        // 9 and the catalogue 10. A change in numbering shows up in the checks below as well.
        QVERIFY(pdf.contains("3 0 obj\n<</Type /Page\n/Parent 1 0 R\n/Resources 2 0 R\n/Contents 4 0 R>>"));
        QVERIFY(pdf.contains("5 0 obj\n<</Type /Page\n/Parent 1 0 R\n/Resources 2 0 R\n/Contents 6 0 R>>"));
        QVERIFY(pdf.contains("7 0 obj\n<</Type /XObject\n/Subtype /Image\n/Width 40\n/Height 60\n"));
        QVERIFY(pdf.contains("8 0 obj\n<</Type /XObject\n/Subtype /Image\n/Width 30\n/Height 20\n"));
        QVERIFY(pdf.contains("/Kids [3 0 R 5 0 R ]\n/Count 2\n/MediaBox [0 0 595.28 841.89]"));
        QVERIFY(pdf.contains("/XObject <<\n/I1 7 0 R\n/I2 8 0 R\n>>"));
        QVERIFY(pdf.contains("9 0 obj\n<</Producer (kalVERO2)\n"));
        QVERIFY(pdf.contains("/ModDate (D:20260302102030)\n/CreationDate (D:20260302102030)>>"));
        QVERIFY(pdf.contains("10 0 obj\n<</Type /Catalog\n/OpenAction [3 0 R /FitH null]\n/Pages 1 0 R>>"));
        // Size is the highest object number plus one, 10 + 1, because PDF counts the free entry 0.
        QVERIFY(pdf.contains("trailer\n<</Size 11\n/Root 10 0 R\n/Info 9 0 R>>\nstartxref\n"));
        QVERIFY(pdf.endsWith("%%EOF\n"));
        // The same bytes at every save.
        QCOMPARE(w.SaveToString(), pdf);

        const QString path = dir.filePath(QStringLiteral("w.pdf"));
        w.SaveToFile(path);
        verifyQpdf(path);
        const Tool info = run(QStringLiteral("pdfinfo"), {path});
        QVERIFY2(info.out.contains(QStringLiteral("Title:           Faktura (FV/1) źdźbło")), qPrintable(info.out));
        QVERIFY(info.out.contains(QStringLiteral("Author:          Jan Żółć")));
        // No subject was set, so the entry must be left out rather than written empty.
        QVERIFY(!info.out.contains(QLatin1String("Subject:")));
    }

    void textStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("parentheses and backslash escaped")
            << QStringLiteral("a(\\)") << QByteArray("(\xFE\xFF\0a\0\\(\0\\\\\0\\))", 15);
        // U+010D has 0x0D as its low byte: a bare CR would be read back as LF.
        QTest::newRow("bytes that look like line ends") << QStringLiteral("č\u010A") << QByteArray("(\xFE\xFF\x01\\r\x01\\n)", 10);
    }
    void textStrings()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(TPdfWriter::TextString(text), encoded);
    }

    void writerErrors()
    {
        QTemporaryDir dir;
        TPdfWriter empty;
        // A document without pages cannot be saved.
        QVERIFY_THROWS_EXCEPTION(KvError, empty.SaveToString());
        TPdfWriter w;
        w.AddPage();
        const QString bare = dir.filePath(QStringLiteral("bare"));
        QFile::copy(jpeg(dir.path(), QStringLiteral("x.jpg"), {4, 4}, Qt::black), bare);
        // Caught by hand rather than with the macro, because the start of the message is checked
        // too. The file is a valid JPEG, but its name has no suffix.
        try {
            w.Image(bare, 0, 0, 1, 1);
            QFAIL("no error");
        } catch (const KvError& e) {
            QVERIFY(e.message().startsWith(TPdfWriter::ErrorPrefix()));
        }
        // The same writer still accepts a picture after the refused one.
        w.Image(dir.filePath(QStringLiteral("x.jpg")), 0, 0, 1, 1);
        QVERIFY_THROWS_EXCEPTION(KvError, w.SaveToFile(dir.filePath(QStringLiteral("missing/folder/out.pdf"))));
    }

    // Every page one 400 dpi JPEG; the document's print mode is what it was.
    void rasterExport_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<int>("pages");
        QTest::newRow("one page") << QStringLiteral("faktura") << 1;
        QTest::newRow("long invoice over pages") << QStringLiteral("faktura_dluga") << 4;
    }
    void rasterExport()
    {
        QFETCH(QString, sample);
        QFETCH(int, pages);
        QTemporaryDir dir;
        auto l = LoadFixture(sample);
        // Neither mode is a default here: the document stands in one and the export asks for the
        // other, so the check after the export would notice a mode left behind.
        l->Dok()->PrintMode = TPrintMode::OriginalAndCopy;
        TDokReport rep(l->Dok());
        rep.ReMakeReport();
        QCOMPARE(rep.PagesCount(), pages);
        const QString path = dir.filePath(QStringLiteral("r.pdf"));
        TPdfExportOptions o;
        o.TempFolder = dir.path();
        MakePdfFile(rep, path, TPrintMode::Copy, o);
        QCOMPARE(l->Dok()->PrintMode, TPrintMode::OriginalAndCopy);
        QCOMPARE(rep.PagesCount(), pages);
        verifyQpdf(path);
        const Tool list = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
        // pdfimages prints a line of column titles and a line of dashes before the pictures.
        const QStringList rows = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QCOMPARE(rows.size(), pages);
        for (int i = 0; i < pages; ++i) {
            const QStringList f = rows.at(i).simplified().split(QLatin1Char(' '));
            QCOMPARE(f.at(0), QString::number(i + 1)); // page
            // A4 at 400 dpi: 210 / 25.4 × 400 = 3307.09 and 297 / 25.4 × 400 = 4677.17, both
            // rounded.
            QCOMPARE(f.at(3), QStringLiteral("3307"));
            QCOMPARE(f.at(4), QStringLiteral("4677"));
            QCOMPARE(f.at(8), QStringLiteral("jpeg"));
        }
        // The page pictures are gone with the export.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }

    // An export in another print mode leaves the image shown as it was, page for page; a
    // report not built before is left built for the document's own mode.
    void exportKeepsTheImageShown_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<bool>("builtBefore");
        QTest::newRow("shown, one page") << QStringLiteral("faktura") << true;
        QTest::newRow("shown, over pages") << QStringLiteral("faktura_dluga") << true;
        QTest::newRow("never built") << QStringLiteral("faktura_dluga") << false;
    }
    void exportKeepsTheImageShown()
    {
        QFETCH(QString, sample);
        QFETCH(bool, builtBefore);
        QTemporaryDir dir;
        auto l = LoadFixture(sample);
        l->Dok()->PrintMode = TPrintMode::Copy;
        // The mark "original" / "copy" is printed, so the two modes differ on the page.
        l->Dok()->Stngs().SetBool(QStringLiteral("DokOrigCopyOff2013"), false);
        // A second report on the same document, never exported, gives the pages to compare with.
        TDokReport expected(l->Dok());
        expected.ReMakeReport();
        TDokReport rep(l->Dok());
        if (builtBefore)
            rep.ReMakeReport();
        TPdfExportOptions o;
        o.Text = true;
        MakePdfFile(rep, dir.filePath(QStringLiteral("t.pdf")), TPrintMode::Original, o);
        verifyQpdf(dir.filePath(QStringLiteral("t.pdf")));
        QCOMPARE(l->Dok()->PrintMode, TPrintMode::Copy);
        QCOMPARE(rep.PagesCount(), expected.PagesCount());
        for (int i = 0; i < rep.PagesCount(); ++i)
            QVERIFY2(rep.RenderPage(i, 100) == expected.RenderPage(i, 100), qPrintable(QString::number(i + 1)));
        // The export itself was made in its own mode, as from a document standing in it.
        auto own = LoadFixture(sample);
        own->Dok()->PrintMode = TPrintMode::Original;
        own->Dok()->Stngs().SetBool(QStringLiteral("DokOrigCopyOff2013"), false);
        TDokReport ownRep(own->Dok());
        ownRep.ReMakeReport();
        MakePdfFile(ownRep, dir.filePath(QStringLiteral("o.pdf")), TPrintMode::Original, o);
        auto words = [&](const char* name) {
            return run(QStringLiteral("pdftotext"), {dir.filePath(QLatin1String(name)), QStringLiteral("-")}).out;
        };
        QCOMPARE(words("t.pdf"), words("o.pdf"));
        // Two empty texts would also be equal; this proves that the mark was really printed and
        // read back.
        QVERIFY(words("t.pdf").contains(QStringLiteral("ORYGINAŁ")));
    }

    // The text form looks like the picture form, page for page, and can be searched.
    void textMatchesRaster_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("PLN invoice") << QStringLiteral("faktura")
                                     << QStringList{"FV/154/12/2026", "7361234567", "Do zapłaty"};
        QTest::newRow("bilingual EUR invoice") << QStringLiteral("faktura_eur_de") << QStringList{"Übersetzung"};
        QTest::newRow("correction") << QStringLiteral("korekta") << QStringList{};
        QTest::newRow("long invoice") << QStringLiteral("faktura_dluga") << QStringList{};
    }
    void textMatchesRaster()
    {
        QFETCH(QString, sample);
        QFETCH(QStringList, found);
        QTemporaryDir dir;
        auto l = LoadFixture(sample);
        TDokReport rep(l->Dok());
        rep.ReMakeReport();
        const QString raster = dir.filePath(QStringLiteral("r.pdf"));
        const QString text = dir.filePath(QStringLiteral("t.pdf"));
        TPdfExportOptions o;
        o.TempFolder = dir.path();
        MakePdfFile(rep, raster, TPrintMode::Original, o);
        // The same built report is exported a second time, now as text, so both files come from
        // one layout.
        o.Text = true;
        MakePdfFile(rep, text, TPrintMode::Original, o);
        verifyQpdf(text);
        // The text form must take less than a fifth of the space of the picture form.
        QVERIFY(QFileInfo(text).size() * 5 < QFileInfo(raster).size());

        const QList<QImage> r = rasterise(raster, dir.path(), QStringLiteral("r"), 100);
        const QList<QImage> t = rasterise(text, dir.path(), QStringLiteral("t"), 100);
        QCOMPARE(t.size(), r.size());
        QCOMPARE(r.size(), rep.PagesCount());
        for (int i = 0; i < r.size(); ++i) {
            // A4 is 595.28 points wide here and 595 in the text form: a pixel's difference.
            QVERIFY(std::abs(t.at(i).width() - r.at(i).width()) <= 1);
            // Ruled lines meet in a slightly different dot at this size; a word out of place
            // leaves well over a third of a block alone.
            const int worst = worstBlock(r.at(i), t.at(i), 16);
            QVERIFY2(worst < 96, qPrintable(QStringLiteral("page %1 differs by %2").arg(i + 1).arg(worst)));
        }

        const QString words = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), text, QStringLiteral("-")}).out;
        for (const QString& f : found)
            QVERIFY2(words.contains(f), qPrintable(f + QStringLiteral(" not in: ") + words.left(2000)));
        if (sample == QLatin1String("faktura")) {
            // The amount is read from the document instead of being written here, so the test
            // follows the sample. The check that it is not empty matters, because any text
            // contains an empty string.
            const QString due = l->Dok()->GetValue(QStringLiteral("DoZaplaty"));
            QVERIFY(!due.isEmpty());
            QVERIFY2(words.contains(due), qPrintable(due));
        }
    }
};

QTEST_MAIN(TestPdfExport)
#include "tst_pdfexport.moc"
