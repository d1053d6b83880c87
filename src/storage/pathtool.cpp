/*
 * Finds the user's standard folders through Qt, creates missing ones with mode 0700 and hands out
 * file names that are still free. The constructor and the two name setters go through ReadPaths,
 * which fills the public path fields in a fixed order and stops with a KvError at the first folder
 * that fails. The file name methods then build on those fields, above all TempPath, and make their
 * folder again if it is gone. The free functions at the top serve single folders and files and do
 * not touch the path fields.
 */
#include "storage/pathtool.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "document/kverror.h"

namespace {

// An empty path becomes "/", the root, so ReadPaths tests a data or config location for empty
// before it adds the slash.
QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The error number comes in as an argument because building the message could overwrite errno.
[[noreturn]] void folderError(const char* call, int err)
{
    throw KvError(QStringLiteral("GetFolder: %1: Error %2. %3")
                      .arg(QLatin1String(call))
                      .arg(err)
                      .arg(QString::fromLocal8Bit(std::strerror(err))));
}

// Creates the folder with its parents; raises the folder error on failure.
QString ensureFolder(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    QString built;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        // "/home/u" splits into "", "home" and "u", so this grows as "/", "/home/" and "/home/u/";
        // the empty part only adds its slash and makes no folder.
        built += part + QLatin1Char('/');
        if (part.isEmpty())
            continue;
        const QByteArray b = QFile::encodeName(built);
        if (::mkdir(b.constData(), 0700) != 0 && errno != EEXIST)
            folderError("mkdir", errno);
    }
    struct stat st {};
    if (::stat(p.constData(), &st) != 0)
        folderError("stat", errno);
    // mkdir reports EEXIST for a plain file too, so the loop above passes over it and only this
    // test tells a file from a folder.
    if (!S_ISDIR(st.st_mode))
        folderError("mkdir", ENOTDIR);
    return withSlash(path);
}

// 0700 for a folder of this user that others may read or enter.
void narrowOwnFolder(const QString& path)
{
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    // Mode 0755 & 077 leaves 055, so the folder is narrowed; 0700 leaves 0 and needs no change. A
    // folder owned by someone else is passed over.
    if (::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077))
        ::chmod(p.constData(), 0700);
}

// Works like ensureFolder but answers false instead of throwing, and cleans the path first, so
// "a//b/../c" makes only "a/c".
bool makeFolders(const QString& path)
{
    QString built;
    for (const QString& part : QDir::cleanPath(path).split(QLatin1Char('/'))) {
        built += part + QLatin1Char('/');
        if (part.isEmpty())
            continue;
        if (::mkdir(QFile::encodeName(built).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(path).isDir();
}

QString location(QStandardPaths::StandardLocation loc)
{
    return QStandardPaths::writableLocation(loc);
}

} // namespace

bool MakePrivateFolder(const QString& path)
{
    return !path.isEmpty() && makeFolders(path);
}

void CreatePrivateFile(const QString& path)
{
    // O_EXCL joins the existence test and the creation in one step, so a file that is already
    // there is neither opened nor truncated. The mode is given at creation, which leaves no moment
    // when others could read the file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != EEXIST)
        throw KvError(QStringLiteral("Nie można utworzyć pliku %1.").arg(path), QString::fromLocal8Bit(std::strerror(errno)));
}

bool MakeFilePrivate(const QString& path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TPathTool::TPathTool(const QString& vendorName, const QString& appName)
    : m_vendor(vendorName), m_app(appName), m_os(QOperatingSystemVersion::current())
{
    // Only the constructor swallows the error; the setters and direct calls of ReadPaths let it
    // through. Since reading stops at the first failure, the fields after the failed one stay
    // empty here as well.
    try {
        ReadPaths();
    } catch (const KvError&) {
        // Folders that could not be made stay empty; their users report the failure.
    }
}

TPathTool& TPathTool::Instance()
{
    // Built on the first call. That call should come after QCoreApplication exists, otherwise
    // AppPath is the current directory.
    static TPathTool tool(QStringLiteral("Orvelt"), QStringLiteral("kalVERO 2"));
    return tool;
}

QString TPathTool::ApplicationTitle()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
}

void TPathTool::SetVendorName(const QString& value)
{
    if (value == m_vendor)
        return;
    // Stored before the paths are read, because ReadPaths builds the folder suffix from the
    // member.
    m_vendor = value;
    ReadPaths();
}

void TPathTool::SetAppName(const QString& value)
{
    if (value == m_app)
        return;
    m_app = value;
    ReadPaths();
}

void TPathTool::ReadPaths()
{
    AppPath = withSlash(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath());
    const QString app = m_app.isEmpty() ? QStringLiteral("UnknownApplication") : m_app;
    const QString suffix = m_vendor.isEmpty() ? app + QLatin1Char('/') : m_vendor + QLatin1Char('/') + app + QLatin1Char('/');

    // The temporary folder is shared by all users: when another user owns our folder there,
    // take one marked with our user id instead of writing into theirs.
    const QString tempRoot = withSlash(location(QStandardPaths::TempLocation));
    QString tempSuffix = suffix;
    // For the suffix "V/A/" the top is "V". If another user owns that folder, user 1000 gets
    // "V-1000/A/"; mid() keeps the slash after the top.
    const QString top = suffix.section(QLatin1Char('/'), 0, 0);
    const QFileInfo topInfo(tempRoot + top);
    if (topInfo.exists() && topInfo.ownerId() != ::getuid())
        tempSuffix = top + QLatin1Char('-') + QString::number(::getuid()) + suffix.mid(top.size());
    TempPath = ensureFolder(tempRoot + tempSuffix);

    // System-wide data folders are read-only for users: named, not created.
    const QStringList shared = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // The user's own location comes first in the list, so with more than one entry the last is a
    // system folder, such as /usr/share. With a single entry there is none, and a folder beside
    // the program is named instead.
    ProgramDataPath = shared.size() > 1 ? withSlash(shared.last()) + suffix : AppPath + QStringLiteral("Data/");

    const QString local = location(QStandardPaths::GenericDataLocation);
    LocalAppDataPath = ensureFolder(local.isEmpty() ? AppPath + QStringLiteral("Local") : withSlash(local) + suffix);
    const QString roaming = location(QStandardPaths::GenericConfigLocation);
    RoamingAppDataPath =
        ensureFolder(roaming.isEmpty() ? AppPath + QStringLiteral("Roaming") : withSlash(roaming) + suffix);
    // The program's own folders hold the databases, connection definitions and secrets: the
    // user's alone, also when something made them earlier with the usual 0755.
    for (const QString& own : {LocalAppDataPath, RoamingAppDataPath}) {
        narrowOwnFolder(own);
        // "/home/u/.config/V/A/" gives the vendor folder "/home/u/.config/V". Without a vendor the
        // parent would be .config itself, which other programs share and which must keep its mode.
        if (!m_vendor.isEmpty())
            narrowOwnFolder(QDir::cleanPath(own + QStringLiteral("/..")));
    }
    const QString home = location(QStandardPaths::HomeLocation);
    ProfilePath = ensureFolder(home.isEmpty() ? AppPath + QStringLiteral("Profile") : home);
    const QString desktop = location(QStandardPaths::DesktopLocation);
    DesktopPath = ensureFolder(desktop.isEmpty() ? AppPath + QStringLiteral("Desktop") : desktop);
    const QString docs = location(QStandardPaths::DocumentsLocation);
    DocumentsPath = ensureFolder(docs.isEmpty() ? AppPath + QStringLiteral("Documents") : docs);
    const QString downloads = location(QStandardPaths::DownloadLocation);
    // The fallback lies inside TempPath, so the temporary folder has to be read before this.
    DownloadsPath = ensureFolder(downloads.isEmpty() ? TempPath + QStringLiteral("Downloads") : downloads);
}

QString TPathTool::MakeTempFileName(const QString& Prefix, const QString& Extension) const
{
    const QString ext = Extension.isEmpty() ? QStringLiteral(".tmp") : Extension;
    // A prefix names a file, never a folder.
    QString prefix = Prefix.isEmpty() ? QStringLiteral("tmp") : Prefix;
    prefix.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString folder = ensureFolder(TempPath.isEmpty() ? location(QStandardPaths::TempLocation) : TempPath);
    for (int i = 0; i < 1000000; ++i) {
        // Number 12 gives "tmp0012.tmp"; 12345 is simply wider, "tmp12345.tmp". The extension
        // brings its own dot. arg() works on the counter alone, so a "%1" in the prefix stays as
        // it is.
        const QString name = folder + prefix + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')) + ext;
        if (QFileInfo::exists(name))
            continue;
        QFile f(name);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        if (QFileInfo::exists(name))
            continue; // taken between the check and the creation
        throw KvError(QStringLiteral("Nie można utworzyć pliku tymczasowego %1.").arg(name), f.errorString());
    }
    throw KvError(QStringLiteral("Nie można utworzyć pliku tymczasowego w folderze %1.").arg(folder));
}

QString TPathTool::MakeNextFileName(const QString& aFileName) const
{
    if (!QFileInfo::exists(aFileName))
        return aFileName;
    const QFileInfo fi(aFileName);
    const bool bare = !aFileName.contains(QLatin1Char('/'));
    const QString folder = ensureFolder(bare ? TempPath : fi.path());
    const QString file = fi.fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // "raport.pdf" becomes "raport(0).pdf" and "a.tar.gz" becomes "a.tar(0).gz". A leading dot
    // does not start an extension, so ".profile" becomes ".profile(0)".
    const QString stem = dot > 0 ? file.left(dot) : file;
    const QString ext = dot > 0 ? file.mid(dot) : QString();
    // Unlike MakeTempFileName this creates nothing: the name is taken only once the caller makes
    // the file.
    for (int i = 0;; ++i) {
        const QString name = folder + stem + QLatin1Char('(') + QString::number(i) + QLatin1Char(')') + ext;
        if (!QFileInfo::exists(name))
            return name;
    }
}

QString TPathTool::ConvertToFileName(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        QChar r = c;
        switch (c.unicode()) {
        case '"': case '*': case '+': case ',': case ':': case ';': case '<': case '=': case '>': case '?':
        case '[': case ']':
            r = QLatin1Char('_');
            break;
        case '/': case '\\': case '|':
            r = QLatin1Char('-');
            break;
        default:
            break;
        }
        // The test looks at the replaced character, so "a:*b" and "a__b" both give "a_b". Runs of
        // "-" are kept: "a//b" gives "a--b".
        if (r == QLatin1Char('_') && out.endsWith(QLatin1Char('_')))
            continue;
        out += r;
    }
    return out;
}
