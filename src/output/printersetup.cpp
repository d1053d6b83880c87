/*
 * Holds one QPrinter for the session and moves its settings to and from a small text file of
 * key=value lines under a fixed header line. The constructor calls reset, which creates the
 * printer, so load and save can rely on it being there. Loading is all or nothing: the values are
 * parsed and range-checked first, and only a complete, valid set is applied, on top of a fresh
 * reset. Anything else removes the file and leaves the defaults.
 */
#include "output/printersetup.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTextStream>

#include "document/kverror.h"

namespace {

// The first line of the file must equal this text exactly. Changing it makes load reject and
// delete files stored with the earlier header.
const QString kHeader = QStringLiteral("kalVERO2-PrinterSetup=1");

// A missing key yields an empty string, which fails to convert just like bad text. `ok` can only
// go from true to false here, so a whole row of calls can share one flag and be tested once at the
// end.
int toInt(const QHash<QString, QString>& v, const QString& key, bool& ok)
{
    bool good = false;
    const int n = v.value(key).toInt(&good);
    ok = ok && good;
    return n;
}

double toDouble(const QHash<QString, QString>& v, const QString& key, bool& ok)
{
    bool good = false;
    const double n = v.value(key).toDouble(&good);
    ok = ok && good;
    return n;
}

} // namespace

PrinterSetup::PrinterSetup(QString folder) : m_folder(std::move(folder))
{
    reset();
}

// Defined here, where QPrinter is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
PrinterSetup::~PrinterSetup() = default;

QString PrinterSetup::filePath() const
{
    return QDir(m_folder).filePath(fileName());
}

void PrinterSetup::reset()
{
    // The printer object stays the same for the whole session: reports keep a pointer to it.
    if (!m_printer) {
        // Margins and resolution are captured once, from the new printer before any name is set,
        // so later resets return to these values and not to the ones last used.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_defaultMargins = m_printer->pageLayout().margins(QPageLayout::Millimeter);
        m_defaultResolution = m_printer->resolution();
    }
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    if (!def.isNull())
        m_printer->setPrinterName(def.printerName());
    // A4 stands in when the system has no default printer or that printer reports no valid page
    // size.
    m_printer->setPageSize(def.isNull() || !def.defaultPageSize().isValid() ? QPageSize(QPageSize::A4)
                                                                            : def.defaultPageSize());
    m_printer->setPageOrientation(QPageLayout::Portrait);
    // Margins are checked against the current page layout, so page size and orientation are set
    // before them; load keeps the same order.
    m_printer->setPageMargins(m_defaultMargins, QPageLayout::Millimeter);
    m_printer->setDuplex(def.isNull() ? QPrinter::DuplexNone : QPrinter::DuplexMode(def.defaultDuplexMode()));
    m_printer->setColorMode(QPrinter::Color);
    m_printer->setCopyCount(1);
    m_printer->setResolution(m_defaultResolution);
}

bool PrinterSetup::load()
{
    QFile file(filePath());
    if (!file.exists())
        return false;
    bool ok = file.open(QIODevice::ReadOnly | QIODevice::Text);
    QHash<QString, QString> values;
    if (ok) {
        QTextStream in(&file);
        in.setEncoding(QStringConverter::Utf8);
        ok = in.readLine() == kHeader;
        while (ok && !in.atEnd()) {
            const QString line = in.readLine();
            if (line.isEmpty())
                continue;
            // Splitting at the first '=' lets a printer name contain one: "Printer=a=b" gives
            // "a=b". A line with no '=' or with nothing before it spoils the whole file. A
            // repeated key keeps its last value.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0) {
                ok = false;
                break;
            }
            values.insert(line.left(eq), line.mid(eq + 1));
        }
        file.close();
    }
    // These reads also run when opening or parsing has failed; that does no harm, since `ok` then
    // stays false.
    const int pageSize = toInt(values, QStringLiteral("PageSize"), ok);
    const int orientation = toInt(values, QStringLiteral("Orientation"), ok);
    const int duplex = toInt(values, QStringLiteral("Duplex"), ok);
    const int colorMode = toInt(values, QStringLiteral("ColorMode"), ok);
    const int copies = toInt(values, QStringLiteral("Copies"), ok);
    const int resolution = toInt(values, QStringLiteral("Resolution"), ok);
    const double ml = toDouble(values, QStringLiteral("MarginLeft"), ok);
    const double mt = toDouble(values, QStringLiteral("MarginTop"), ok);
    const double mr = toDouble(values, QStringLiteral("MarginRight"), ok);
    const double mb = toDouble(values, QStringLiteral("MarginBottom"), ok);
    // The numbers are cast to Qt enums below, so each must be proved to lie within its enum first.
    ok = ok && pageSize >= 0 && pageSize <= QPageSize::LastPageSize && pageSize != QPageSize::Custom &&
         (orientation == QPageLayout::Portrait || orientation == QPageLayout::Landscape) &&
         duplex >= QPrinter::DuplexNone && duplex <= QPrinter::DuplexShortSide &&
         (colorMode == QPrinter::GrayScale || colorMode == QPrinter::Color) && copies >= 1 &&
         copies <= 999 && resolution >= 0 && ml >= 0 && mt >= 0 && mr >= 0 && mb >= 0;
    if (!ok) {
        QFile::remove(filePath());
        reset();
        return false;
    }
    // Starts from the defaults, so nothing from the printer's previous state shows through where
    // the file leaves a setting alone.
    reset();
    // A printer that has gone since the set-up was stored leaves the default printer in place.
    const QString name = values.value(QStringLiteral("Printer"));
    if (!name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull())
        m_printer->setPrinterName(name);
    m_printer->setPageSize(QPageSize(QPageSize::PageSizeId(pageSize)));
    m_printer->setPageOrientation(QPageLayout::Orientation(orientation));
    m_printer->setPageMargins(QMarginsF(ml, mt, mr, mb), QPageLayout::Millimeter);
    m_printer->setDuplex(QPrinter::DuplexMode(duplex));
    m_printer->setColorMode(QPrinter::ColorMode(colorMode));
    m_printer->setCopyCount(copies);
    // Zero passes the check above and means that the default resolution stays.
    if (resolution > 0)
        m_printer->setResolution(resolution);
    return true;
}

void PrinterSetup::save() const
{
    QDir().mkpath(m_folder);
    // QSaveFile writes to a temporary file and replaces the real one in commit, so a failed save
    // leaves the earlier settings intact.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw KvError(QStringLiteral("Nie można zapisać ustawień drukarki."), file.errorString());
    const QPageLayout layout = m_printer->pageLayout();
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << kHeader << '\n';
    out << "Printer=" << m_printer->printerName() << '\n';
    // Enums are stored as their numeric values, which load casts back; the keys must match the
    // ones it asks for.
    out << "PageSize=" << int(layout.pageSize().id()) << '\n';
    out << "Orientation=" << int(layout.orientation()) << '\n';
    out << "MarginLeft=" << m.left() << '\n';
    out << "MarginTop=" << m.top() << '\n';
    out << "MarginRight=" << m.right() << '\n';
    out << "MarginBottom=" << m.bottom() << '\n';
    out << "Duplex=" << int(m_printer->duplex()) << '\n';
    out << "ColorMode=" << int(m_printer->colorMode()) << '\n';
    out << "Copies=" << m_printer->copyCount() << '\n';
    out << "Resolution=" << m_printer->resolution() << '\n';
    // The stream has its own buffer; without the flush, its text might not have reached the file
    // when commit replaces the old one.
    out.flush();
    if (!file.commit())
        throw KvError(QStringLiteral("Nie można zapisać ustawień drukarki."), file.errorString());
}
