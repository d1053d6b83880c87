#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

// The base address of an outside web service as a setting gives it: https, or plain http only
// for a loopback host (a local test server). Anything else raises KvError; `service` names the
// service in the message.
QUrl CheckServiceBase(const QString& base, const QString& service);

// One finished request. `failed` covers everything that is not an HTTP answer: no connection,
// a refused certificate, the time limit. `error` is a Polish description for a message.
struct THttpReply {
    int status = 0;
    QByteArray body;
    bool failed = false;
    bool timedOut = false;
    QString error;
    QString detail; // the network layer's own text, for the log
};

// Requests to the outside services, never blocking the thread that asks: the answer comes to
// `done` from the event loop. Certificates are verified; a request that does not finish within
// the time limit is aborted.
class TServiceClient : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 8000;

    explicit TServiceClient(QObject* parent = nullptr);

    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }
    // Authorities trusted besides the system's (a private test server's certificate).
    void setExtraCaCertificates(const QList<QSslCertificate>& certs) { m_extraCa = certs; }
    const QList<QSslCertificate>& extraCaCertificates() const { return m_extraCa; }

    using Done = std::function<void(const THttpReply&)>;
    void get(const QUrl& url, Done done);
    void post(const QUrl& url, const QByteArray& body, const QByteArray& contentType, Done done);
    // Aborts every request still running; each still reports to its `done` as failed.
    void abortAll();

private:
    void start(QNetworkReply* reply, Done done);
    QNetworkRequest request(const QUrl& url) const;

    QNetworkAccessManager m_nam;
    QList<QSslCertificate> m_extraCa;
    int m_timeoutMs = DefaultTimeoutMs;
};

// Runs `start` and waits in a local event loop until it calls its completion (command-line use
// and callers without their own loop). `start` gets the function to call when finished.
void WaitForCompletion(const std::function<void(std::function<void()>)>& start);
