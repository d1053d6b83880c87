#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// One running program per user desktop. The first start listens on a local socket in the
// user's private runtime folder (only the user may connect); a later start hands its whole
// command line to it and ends. The running program answers "1" once it took the request.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // `serverPath` is the socket file; the default is per user and per desktop session.
    explicit TSingleInstance(QString serverPath = DefaultServerPath(), QObject* parent = nullptr);
    ~TSingleInstance() override;

    static QString DefaultServerPath();
    const QString& ServerPath() const { return m_path; }

    // Start-up: hands `args` over when another instance answers (returns true: this process
    // should end), otherwise becomes the listening instance (returns false). A lock file keeps
    // two simultaneous starts from both becoming the first.
    bool HandOverOrListen(const QStringList& args, int timeoutMs = 5000);

    // Sends `args` to a running instance; true when it answered "1".
    bool HandOver(const QStringList& args, int timeoutMs = 5000);
    // Becomes the listening instance; a socket left behind by a crashed run is removed first.
    bool Listen();
    bool IsListening() const;

    static QByteArray Encode(const QStringList& args);
    static QStringList Decode(const QByteArray& bytes, bool* ok = nullptr);

signals:
    // The command line of a later start (possibly empty: just bring the window to the front).
    void received(const QStringList& args);

private:
    void onNewConnection();

    QString m_path;
    std::unique_ptr<QLocalServer> m_server;
};
