/*
 * Registers the program and its document type with the desktop by writing files below the user's
 * data folder. Install builds the MIME description and the desktop entry as text, writes each file
 * only if its content differs, and then starts the tools that refresh the desktop's caches. The
 * same MimeType constant goes into both texts and ties the file pattern to the program. Install
 * does not ask InstalledWithPackage itself, so that check is the caller's.
 */
#include "app/shell/desktopintegration.h"

#include "app/shell/appicons.h"

#include <QBuffer>
#include <QDir>
#include <QPixmap>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace DesktopIntegration {

namespace {

// True means a new file is in place. False covers both an equal file and a failed write, so a
// failure does not trigger a cache refresh.
bool writeIfDifferent(const QString& fileName, const QByteArray& content)
{
    QFile current(fileName);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
        return false;
    current.close();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(content);
    return f.commit();
}

QByteArray resourceBytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Two layers of escaping: first a backslash before ", `, $ and \, then each backslash doubled for
// the file's own string rules. So /a$b becomes /a\$b, then "/a\\$b" with its quotes. A path with
// just a space only gains the quotes, and one without reserved characters is returned unchanged.
QString QuoteExecArg(const QString& arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needs = false;
    for (QChar c : arg)
        if (reserved.contains(c))
            needs = true;
    if (!needs)
        return arg;
    QString quoted;
    for (QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // Inside a quoted argument the backslash of the escape is itself escaped in the file.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString DesktopEntryText(const QString& exePath)
{
    const QString exe = QuoteExecArg(exePath);
    QString t;
    t += QStringLiteral("[Desktop Entry]\n");
    t += QStringLiteral("Type=Application\n");
    t += QStringLiteral("Version=1.0\n");
    t += QStringLiteral("Name=kalVERO 2\n");
    t += QStringLiteral("GenericName=Fakturowanie\n");
    t += QStringLiteral("Comment=Wystawianie faktur i innych dokumentów sprzedaży\n");
    t += QStringLiteral("Icon=kalvero2\n");
    // %F passes a list of files, while the two actions below use %f, a single file joined to its
    // switch.
    t += QStringLiteral("Exec=") + exe + QStringLiteral(" %F\n");
    t += QStringLiteral("Terminal=false\n");
    t += QStringLiteral("Categories=Office;Finance;\n");
    t += QStringLiteral("Keywords=faktura;VAT;rachunek;paragon;korekta;JPK;invoice;\n");
    t += QStringLiteral("MimeType=") + QLatin1String(MimeType) + QStringLiteral(";\n");
    t += QStringLiteral("StartupWMClass=kalvero2\n");
    // These names must match the "Desktop Action" groups below.
    t += QStringLiteral("Actions=Open;Print;\n");
    t += QStringLiteral("\n[Desktop Action Open]\nName=Otwórz\nExec=") + exe + QStringLiteral(" /Open:%f\n");
    t += QStringLiteral("\n[Desktop Action Print]\nName=Drukuj\nExec=") + exe + QStringLiteral(" /Print:%f\n");
    return t;
}

QString MimeTypeXml()
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"%1\">\n"
               "    <comment>%2</comment>\n"
               "    <comment xml:lang=\"pl\">%2</comment>\n"
               "    <sub-class-of type=\"application/zip\"/>\n"
               "    <generic-icon name=\"x-office-document\"/>\n"
               "    <glob pattern=\"*.kv2\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n")
        .arg(QLatin1String(MimeType), QLatin1String(Description));
}

// For /usr/bin/kalvero2 the file looked for is /usr/bin/../share/applications/kalvero2.desktop.
bool InstalledWithPackage(const QString& exePath)
{
    const QString entry = QFileInfo(exePath).absolutePath() + QStringLiteral("/../share/applications/") +
                          QLatin1String(DesktopFileName);
    return !exePath.isEmpty() && QFileInfo::exists(entry);
}

bool Install(const QString& dataHome, const QString& exePath, bool refreshCaches)
{
    // An empty data folder would make QDir mean the working directory, and the files would land
    // there.
    if (dataHome.isEmpty() || exePath.isEmpty())
        return false;
    const QDir home(dataHome);
    bool mimeChanged = writeIfDifferent(home.filePath(QStringLiteral("mime/packages/") + QLatin1String(MimeFileName)),
                                        MimeTypeXml().toUtf8());
    bool entryChanged = writeIfDifferent(
        home.filePath(QStringLiteral("applications/") + QLatin1String(DesktopFileName)), DesktopEntryText(exePath).toUtf8());
    const QByteArray icon = resourceBytes(QStringLiteral(":/kalvero2/kalvero2.svg"));
    // An unreadable resource comes back as empty bytes; skipping it keeps an icon written earlier
    // from being emptied.
    if (!icon.isEmpty())
        writeIfDifferent(home.filePath(QStringLiteral("icons/hicolor/scalable/apps/kalvero2.svg")), icon);
    // A bitmap as well, for desktops that do not draw SVG icons.
    QByteArray png;
    QBuffer buffer(&png);
    if (buffer.open(QIODevice::WriteOnly) && AppIcon().pixmap(64, 64).save(&buffer, "PNG"))
        writeIfDifferent(home.filePath(QStringLiteral("icons/hicolor/64x64/apps/kalvero2.png")), png);
    if (refreshCaches) {
        // Fixed programs with fixed arguments; a missing tool only means the cache stays old.
        const QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        if (mimeChanged && !mimeTool.isEmpty())
            QProcess::startDetached(mimeTool, {home.filePath(QStringLiteral("mime"))});
        const QString desktopTool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
        if (entryChanged && !desktopTool.isEmpty())
            QProcess::startDetached(desktopTool, {home.filePath(QStringLiteral("applications"))});
    }
    // Icon writes do not count here; only the MIME description and the entry do.
    return mimeChanged || entryChanged;
}

} // namespace DesktopIntegration
