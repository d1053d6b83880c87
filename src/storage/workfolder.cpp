#include "storage/workfolder.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "document/kverror.h"

namespace {

const QString kLockName = QStringLiteral("/.lock");
// A folder this young may be one that a run is making at this moment, its lock not yet taken.
constexpr qint64 kGraceSeconds = 120;

// A real folder (not a link) of this user.
bool ownFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

bool olderThanGrace(const QFileInfo& info)
{
    return info.lastModified().secsTo(QDateTime::currentDateTime()) > kGraceSeconds;
}

bool olderThanGrace(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && ::time(nullptr) - st.st_mtime > kGraceSeconds;
}

} // namespace

QString TWorkFolder::BaseFolder(const QString& prefix)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString root = !runtime.isEmpty() && ownFolder(runtime)
                       ? runtime
                       : QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (root.isEmpty())
        root = QDir::homePath() + QStringLiteral("/.cache");
    const QString base = root + QLatin1Char('/') + prefix;
    QDir().mkpath(base);
    ::chmod(QFile::encodeName(base).constData(), 0700);
    return base;
}

int TWorkFolder::RemoveStale(const QString& prefix)
{
    int removed = 0;
    const QString pattern = prefix + QStringLiteral("-*");
    for (const QFileInfo& info : QDir(BaseFolder(prefix)).entryInfoList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = info.absoluteFilePath();
        if (!ownFolder(path))
            continue;
        const int fd = ::open(QFile::encodeName(path + kLockName).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        bool stale = false;
        if (fd < 0) {
            stale = errno == ENOENT && olderThanGrace(info);
        } else {
            // The lock goes with the process that held it, however it ended; a young lock file may
            // be one whose run has not taken it yet.
            stale = olderThanGrace(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
        }
        if (stale && QDir(path).removeRecursively())
            ++removed;
    }
    // Earlier versions made their folders in the shared temporary folder and left them empty
    // when killed: this user's empty ones go as well.
    for (const QFileInfo& info : QDir(QDir::tempPath()).entryInfoList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = info.absoluteFilePath();
        if (ownFolder(path) && olderThanGrace(info) && QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) &&
            QDir().rmdir(path))
            ++removed;
    }
    return removed;
}

TWorkFolder::TWorkFolder(const QString& prefix)
{
    RemoveStale(prefix);
    const QString base = BaseFolder(prefix);
    QByteArray name = QFile::encodeName(base + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(name.data()))
        throw KvError(QStringLiteral("Nie można utworzyć folderu roboczego w %1.").arg(QDir::toNativeSeparators(base)),
                      QString::fromLocal8Bit(std::strerror(errno)));
    m_path = QFile::decodeName(name);
    m_lockFd = ::open(QFile::encodeName(m_path + kLockName).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const QString err = QString::fromLocal8Bit(std::strerror(errno));
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        QDir(m_path).removeRecursively();
        throw KvError(QStringLiteral("Nie można utworzyć folderu roboczego w %1.").arg(QDir::toNativeSeparators(base)), err);
    }
}

TWorkFolder::~TWorkFolder()
{
    QDir(m_path).removeRecursively();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}
