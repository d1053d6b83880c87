#include "app/shell/singleinstance.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr quint32 kMagic = 0x4B563249; // "KV2I"
constexpr int kMaxRequest = 1 << 20;
constexpr quint32 kNullString = 0xffffffff;

// Holds an exclusive lock on `path` while it lives, waiting up to `timeoutMs` for it; goes on
// without it when the wait runs out, as a start does not fail for a slow neighbour. The kernel
// drops the lock when the process ends, so a crash leaves no stale lock, and nothing is written
// to the file (no sync on the start-up path). The empty file stays: removing it while another
// process waits on it would let a third lock a new file of the same name.
class TStartLock {
public:
    TStartLock(const QString& path, int timeoutMs)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() >= timeoutMs)
                return;
            ::usleep(5000);
        }
    }
    ~TStartLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TStartLock(const TStartLock&) = delete;
    TStartLock& operator=(const TStartLock&) = delete;

private:
    int m_fd = -1;
};

quint32 Be32At(const QByteArray& bytes, qsizetype pos)
{
    return qFromBigEndian<quint32>(bytes.constData() + pos);
}
} // namespace

TSingleInstance::TSingleInstance(QString serverPath, QObject* parent) : QObject(parent), m_path(std::move(serverPath))
{
}

TSingleInstance::~TSingleInstance()
{
    if (m_server)
        m_server->close();
}

QString TSingleInstance::DefaultServerPath()
{
    // The runtime folder is private to the user (mode 0700) and lives for the login session.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/kalvero2-") + QString::number(::getuid());
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    display.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_'));
    return dir + QStringLiteral("/kalvero2-instance") + display;
}

QByteArray TSingleInstance::Encode(const QStringList& args)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << args;
    return bytes;
}

// Reads what Encode wrote (the magic, then QDataStream's list: a count and per entry a byte length
// and UTF-16 big-endian text) by hand: QDataStream reserves room for as many entries as the
// count claims before reading one, and the count comes from whoever reaches the socket. Every
// count and length is held against the bytes actually present before anything is allocated.
QStringList TSingleInstance::Decode(const QByteArray& bytes, bool* ok)
{
    if (ok)
        *ok = false;
    const qsizetype size = bytes.size();
    if (size < 8 || Be32At(bytes, 0) != kMagic)
        return {};
    const quint32 count = Be32At(bytes, 4);
    qsizetype pos = 8;
    // Each entry takes at least its 4-byte length.
    if (count > static_cast<quint64>(size - pos) / 4)
        return {};
    QStringList args;
    args.reserve(static_cast<qsizetype>(count));
    for (quint32 i = 0; i < count; ++i) {
        if (size - pos < 4)
            return {};
        const quint32 length = Be32At(bytes, pos);
        pos += 4;
        if (length == kNullString) {
            args.append(QString());
            continue;
        }
        if (length % 2 != 0 || length > static_cast<quint64>(size - pos))
            return {};
        QString text(static_cast<qsizetype>(length / 2), Qt::Uninitialized);
        qFromBigEndian<char16_t>(bytes.constData() + pos, length / 2, text.data());
        pos += length;
        args.append(text);
    }
    if (pos != size)
        return {};
    if (ok)
        *ok = true;
    return args;
}

bool TSingleInstance::HandOver(const QStringList& args, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const QByteArray payload = Encode(args);
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << static_cast<quint32>(payload.size());
    socket.write(frame + payload);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running program answers after it took the request (it may ask the user something
    // first, so the wait is generous).
    QByteArray answer;
    while (answer.isEmpty()) {
        if (!socket.waitForReadyRead(timeoutMs * 12))
            break;
        answer += socket.readAll();
    }
    return answer.startsWith('1');
}

bool TSingleInstance::Listen()
{
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        // A socket file left by a program that ended abnormally: nobody answered on it.
        QLocalServer::removeServer(m_path);
        if (!m_server->listen(m_path)) {
            m_server.reset();
            return false;
        }
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &TSingleInstance::onNewConnection);
    return true;
}

bool TSingleInstance::IsListening() const
{
    return m_server && m_server->isListening();
}

bool TSingleInstance::HandOverOrListen(const QStringList& args, int timeoutMs)
{
    const TStartLock lock(m_path + QStringLiteral(".lock"), timeoutMs);
    if (HandOver(args, timeoutMs))
        return true;
    Listen();
    return false;
}

void TSingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() < 4)
                return;
            const quint32 size = Be32At(*buffer, 0);
            // Neither an oversized frame nor one of somebody else's is buffered any further.
            if (size > static_cast<quint32>(kMaxRequest) || size < 8 ||
                (buffer->size() >= 8 && Be32At(*buffer, 4) != kMagic)) {
                socket->abort();
                return;
            }
            if (buffer->size() < static_cast<qsizetype>(4 + size))
                return;
            bool ok = false;
            const QStringList args = Decode(buffer->mid(4, size), &ok);
            buffer->clear();
            if (!ok) {
                socket->abort();
                return;
            }
            // Handled after this socket event returns, so that message boxes shown by the
            // handler do not run inside the socket's notification.
            QPointer<QLocalSocket> guard(socket);
            QTimer::singleShot(0, this, [this, guard, args] {
                emit received(args);
                QLocalSocket* socket = guard.data();
                if (socket && socket->state() == QLocalSocket::ConnectedState) {
                    socket->write("1");
                    socket->flush();
                    socket->disconnectFromServer();
                }
            });
        });
    }
}
