/*
 * Assembles a PDF by hand in two phases. While pages are added, m_state goes from 0 (nothing yet)
 * to 2 (page open), passing through 1 between pages, and AddPage and Image only collect drawing
 * operators and picture descriptions. Saving calls close, which sets the state to 3 for good, then
 * write, which sends numbered objects through Out and ends with a table of their byte positions.
 * The document can be saved repeatedly, but pages and pictures are refused after the first
 * successful close.
 */
#include "output/pdfwriter.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include "document/kverror.h"

namespace {

// Writes to the output and keeps the position, which the cross-reference table needs.
class Out {
public:
    explicit Out(QIODevice& d) : m_dev(d) {}
    void put(const QByteArray& b)
    {
        // A short write counts as a failure too, since m_pos would no longer match the output and
        // later offsets would be wrong.
        if (m_dev.write(b) != b.size())
            throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("nie można zapisać danych."), m_dev.errorString());
        m_pos += b.size();
    }
    void line(const QByteArray& b)
    {
        put(b);
        put(QByteArrayLiteral("\n"));
    }
    qint64 pos() const { return m_pos; }

private:
    QIODevice& m_dev;
    qint64 m_pos = 0;
};

QByteArray zlibCompress(const QByteArray& in)
{
    // qCompress puts a 4-byte length before the zlib stream.
    return qCompress(in).mid(4);
}

} // namespace

TPdfWriter::TPdfWriter(Orientation orientation, Unit unit, Format format)
{
    // m_k is the number of points in a user unit: 72 / 25.4, about 2.834646, for a millimetre.
    switch (unit) {
    case Unit::Pt: m_k = 1; break;
    case Unit::Mm: m_k = 72 / 25.4; break;
    case Unit::Cm: m_k = 72 / 2.54; break;
    case Unit::In: m_k = 72; break;
    }
    switch (format) {
    case Format::A3: m_fwPt = 841.89, m_fhPt = 1190.55; break;
    case Format::A4: m_fwPt = 595.28, m_fhPt = 841.89; break;
    case Format::A5: m_fwPt = 420.94, m_fhPt = 595.28; break;
    case Format::Letter: m_fwPt = 612, m_fhPt = 792; break;
    case Format::Legal: m_fwPt = 612, m_fhPt = 1008; break;
    }
    m_defOrientation = orientation == Orientation::Landscape ? Orientation::Landscape : Orientation::Portrait;
    m_wPt = m_defOrientation == Orientation::Landscape ? m_fhPt : m_fwPt;
    m_hPt = m_defOrientation == Orientation::Landscape ? m_fwPt : m_fhPt;
    // The pen is 0.567 points wide. Dividing by m_k gives user units, 0.2 for millimetres, because
    // the page matrix scales it back up.
    m_lineWidth = 0.567 / m_k;
}

QString TPdfWriter::ErrorPrefix()
{
    return QStringLiteral("Błąd zapisu pliku PDF: ");
}

// Rounds to two decimals, then strips trailing zeros and a bare point: 210.00 becomes 210. The
// "-0" case comes from small negatives such as -0.001.
QByteArray TPdfWriter::Num(double v)
{
    QByteArray s = QByteArray::number(v, 'f', 2);
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
    }
    if (s == "-0")
        s = "0";
    return s;
}

// Escaping works on bytes, not characters, since either half of a UTF-16 unit may equal a
// delimiter: č (U+010D) has the low byte 0x0D, which is written as a backslash and r.
QByteArray TPdfWriter::TextString(const QString& s)
{
    QByteArray out("(\xFE\xFF", 3);
    for (QChar c : s) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        for (char b : {hi, lo}) {
            // A bare CR or LF inside a literal string would be read back as LF.
            if (b == '\\' || b == '(' || b == ')')
                out += '\\', out += b;
            else if (b == '\r')
                out += "\\r";
            else if (b == '\n')
                out += "\\n";
            else
                out += b;
        }
    }
    out += ')';
    return out;
}

void TPdfWriter::AddPage(Orientation orientation)
{
    if (m_state == 3)
        throw KvError(ErrorPrefix() + QStringLiteral("dokument jest już zamknięty."));
    if (m_state == 0)
        m_state = 1;
    if (m_state == 2)
        endPage();
    if (orientation == Orientation::Default)
        orientation = m_defOrientation;
    Page p;
    p.orientationChanged = orientation != m_defOrientation;
    p.wPt = orientation == Orientation::Landscape ? m_fhPt : m_fwPt;
    p.hPt = orientation == Orientation::Landscape ? m_fwPt : m_fhPt;
    // The matrix scales user units to points and moves the origin to the page's top-left corner; y
    // still grows upwards, so positions down the page are negative. The scale needs six decimals:
    // Num would cut it to 2.83 and leave 297 mm about 1.4 points short.
    p.content = QByteArray::number(m_k, 'f', 6) + " 0 0 " + QByteArray::number(m_k, 'f', 6) + " 0 " + Num(p.hPt) +
                " cm\n2 J\n" + Num(m_lineWidth) + " w\n";
    m_pages.push_back(std::move(p));
    m_state = 2;
}

void TPdfWriter::endPage()
{
    m_state = 1;
}

void TPdfWriter::Image(const QString& file, double x, double y, double w, double h)
{
    if (m_state != 2)
        throw KvError(ErrorPrefix() + QStringLiteral("brak otwartej strony."));
    // Pictures are matched by path alone. A file rewritten under the same path keeps its first
    // size and number, while its bytes are read at save time.
    auto it = std::find_if(m_images.begin(), m_images.end(), [&](const Picture& p) { return p.filePath == file; });
    if (it == m_images.end()) {
        if (QFileInfo(file).suffix().isEmpty())
            throw KvError(ErrorPrefix() + QStringLiteral("plik obrazu nie ma rozszerzenia."), file);
        QImageReader reader(file, "jpeg");
        const QSize size = reader.size();
        if (!reader.canRead() || !size.isValid())
            throw KvError(ErrorPrefix() + QStringLiteral("nie można odczytać obrazu JPEG."), file + QLatin1Char(' ') + reader.errorString());
        Picture p;
        p.filePath = file;
        p.n = int(m_images.size()) + 1;
        p.width = size.width();
        p.height = size.height();
        p.cs = reader.imageFormat() == QImage::Format_Grayscale8 ? "DeviceGray" : "DeviceRGB";
        p.f = "DCTDecode";
        m_images.push_back(p);
        it = std::prev(m_images.end());
    }
    // PDF draws a picture in a unit square, so the matrix stretches it to w × h and puts its
    // lower-left corner at x, -(y + h). A full A4 page gives 210 0 0 297 0 -297. The q and Q pair
    // keeps this scaling from reaching the next picture.
    m_pages.back().content += "q " + Num(w) + " 0 0 " + Num(h) + ' ' + Num(x) + ' ' + Num(-(y + h)) + " cm /I" +
                              QByteArray::number(it->n) + " Do Q\n";
}

void TPdfWriter::close()
{
    if (m_state == 3)
        return;
    if (m_pages.empty())
        throw KvError(ErrorPrefix() + QStringLiteral("dokument nie zawiera żadnej strony."));
    if (m_state == 2)
        endPage();
    // Stored once, so later saves repeat the same dates.
    if (!m_date.isValid())
        m_date = QDateTime::currentDateTime();
    m_state = 3;
}

void TPdfWriter::write(QIODevice& dev) const
{
    Out o(dev);
    const int nPages = int(m_pages.size());
    // Numbers are settled before anything is written, so objects can refer to later ones. With two
    // pages and two pictures, the pages take 3 and 5, their contents 4 and 6, the pictures 7 and
    // 8, the information object 9 and the catalogue 10.
    const int firstImage = 3 + 2 * nPages;
    const int infoObj = firstImage + int(m_images.size());
    const int catalogObj = infoObj + 1;
    std::vector<qint64> offsets(size_t(catalogObj) + 1, 0);
    auto newObj = [&](int n) {
        offsets[size_t(n)] = o.pos();
        o.line(QByteArray::number(n) + " 0 obj");
    };

    o.line("%PDF-1.7");
    for (int i = 0; i < nPages; ++i) {
        const Page& p = m_pages[size_t(i)];
        const int n = 3 + 2 * i;
        newObj(n);
        o.line("<</Type /Page");
        o.line("/Parent 1 0 R");
        // Pages in the default orientation inherit the MediaBox of the page tree, object 1.
        if (p.orientationChanged)
            o.line("/MediaBox [0 0 " + Num(p.wPt) + ' ' + Num(p.hPt) + ']');
        o.line("/Resources 2 0 R");
        o.line("/Contents " + QByteArray::number(n + 1) + " 0 R>>");
        o.line("endobj");
        const QByteArray content = m_compress ? zlibCompress(p.content) : p.content;
        newObj(n + 1);
        o.line(QByteArray(m_compress ? "<</Filter /FlateDecode " : "<<") + "/Length " +
               QByteArray::number(content.size()) + ">>");
        o.line("stream");
        o.put(content);
        o.line("endstream");
        o.line("endobj");
    }
    for (const Picture& img : m_images) {
        QFile f(img.filePath);
        if (!f.open(QIODevice::ReadOnly))
            throw KvError(ErrorPrefix() + QStringLiteral("nie można odczytać obrazu JPEG."), img.filePath);
        newObj(firstImage + img.n - 1);
        o.line("<</Type /XObject");
        o.line("/Subtype /Image");
        o.line("/Width " + QByteArray::number(img.width));
        o.line("/Height " + QByteArray::number(img.height));
        o.line("/ColorSpace /" + img.cs);
        o.line("/BitsPerComponent " + QByteArray::number(img.bpc));
        o.line("/Filter /" + img.f);
        o.line("/Length " + QByteArray::number(f.size()) + ">>");
        o.line("stream");
        // Copied in pieces: the pictures are never all in memory at once.
        qint64 copied = 0;
        while (!f.atEnd()) {
            const QByteArray chunk = f.read(1 << 20);
            if (chunk.isEmpty())
                break;
            o.put(chunk);
            copied += chunk.size();
        }
        // The Length was written before the data, so a read that stops early would leave it wrong;
        // the save fails instead.
        if (copied != f.size())
            throw KvError(ErrorPrefix() + QStringLiteral("nie można odczytać obrazu JPEG."), img.filePath);
        // Ends the binary data with a newline that Length does not count.
        o.line("");
        o.line("endstream");
        o.line("endobj");
    }

    offsets[1] = o.pos();
    o.line("1 0 obj");
    o.line("<</Type /Pages");
    QByteArray kids = "/Kids [";
    for (int i = 0; i < nPages; ++i)
        kids += QByteArray::number(3 + 2 * i) + " 0 R ";
    o.line(kids + ']');
    o.line("/Count " + QByteArray::number(nPages));
    o.line("/MediaBox [0 0 " + Num(m_wPt) + ' ' + Num(m_hPt) + ']');
    o.line(">>");
    o.line("endobj");

    // The pages all point to this one dictionary, so picture names such as /I1 must be unique
    // across the document.
    offsets[2] = o.pos();
    o.line("2 0 obj");
    o.line("<</ProcSet [/PDF /Text /ImageB /ImageC /ImageI]");
    o.line("/Font <<");
    o.line(">>");
    if (!m_images.empty()) {
        o.line("/XObject <<");
        for (const Picture& img : m_images)
            o.line("/I" + QByteArray::number(img.n) + ' ' + QByteArray::number(firstImage + img.n - 1) + " 0 R");
        o.line(">>");
    }
    o.line(">>");
    o.line("endobj");

    newObj(infoObj);
    o.line("<</Producer (kalVERO2)");
    const std::pair<const char*, const QString*> texts[] = {
        {"/Title ", &m_title}, {"/Subject ", &m_subject}, {"/Author ", &m_author},
        {"/Keywords ", &m_keywords}, {"/Creator ", &m_creator}};
    for (const auto& [key, text] : texts)
        if (!text->isEmpty())
            o.line(key + TextString(*text));
    const QByteArray date = m_date.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    o.line("/ModDate (D:" + date + ')');
    o.line("/CreationDate (D:" + date + ")>>");
    o.line("endobj");

    newObj(catalogObj);
    o.line("<</Type /Catalog");
    // Object 3 is the first page, which exists because close refuses an empty document. A mode
    // without a name here is read as a percentage: "75" becomes zoom 0.75.
    QByteArray action;
    if (m_displayMode == QLatin1String("fullpage"))
        action = "/Fit]";
    else if (m_displayMode == QLatin1String("fullwidth"))
        action = "/FitH null]";
    else if (m_displayMode == QLatin1String("real"))
        action = "/XYZ null null 1]";
    else
        action = "/XYZ null null " + Num(m_displayMode.toDouble() / 100) + ']';
    o.line("/OpenAction [3 0 R " + action);
    o.line("/Pages 1 0 R>>");
    o.line("endobj");

    const qint64 xref = o.pos();
    o.line("xref");
    o.line("0 " + QByteArray::number(catalogObj + 1));
    o.line("0000000000 65535 f ");
    // Entries must be exactly 20 bytes, hence the zero padding and the space before the newline.
    // The header line takes 9 bytes, so object 3 gets 0000000009.
    for (int n = 1; n <= catalogObj; ++n)
        o.line(QByteArray::number(offsets[size_t(n)]).rightJustified(10, '0') + " 00000 n ");
    o.line("trailer");
    o.line("<</Size " + QByteArray::number(catalogObj + 1));
    o.line("/Root " + QByteArray::number(catalogObj) + " 0 R");
    o.line("/Info " + QByteArray::number(infoObj) + " 0 R>>");
    o.line("startxref");
    o.line(QByteArray::number(xref));
    o.line("%%EOF");
}

// Closing first makes an empty document fail before any file is created. QSaveFile replaces the
// target only at commit, so an exception from write leaves an existing file as it was.
void TPdfWriter::SaveToFile(const QString& path)
{
    close();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw KvError(ErrorPrefix() + QStringLiteral("nie można utworzyć pliku ") + path, f.errorString());
    write(f);
    if (!f.commit())
        throw KvError(ErrorPrefix() + QStringLiteral("nie można utworzyć pliku ") + path, f.errorString());
}

// The device must already be open for writing; bytes sent before a failure are not taken back.
void TPdfWriter::SaveToStream(QIODevice& out)
{
    close();
    write(out);
}

QByteArray TPdfWriter::SaveToString()
{
    close();
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    write(b);
    return bytes;
}
