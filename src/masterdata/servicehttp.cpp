/*
 * Sends requests to outside services and reduces each outcome to one THttpReply. get() and post()
 * build their request in request() and pass the reply to start(), which attaches the time limit,
 * the certificate error recorder and the completion handler. Timeouts and abortAll() work by
 * aborting the reply, so they too end in that handler, where the callback is called. An HTTP error
 * status such as 404 is not a failure here: callers must look at `status` themselves.
 */
#include "masterdata/servicehttp.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include "document/kverror.h"

QUrl CheckServiceBase(const QString& base, const QString& service)
{
    const QString text = base.trimmed();
    // StrictMode reports a malformed address as invalid, where the default mode would try to
    // repair it.
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const auto bad = [&](const QString& why) {
        return KvError(QStringLiteral("Nieprawidłowy adres serwisu %1: %2").arg(service, why), text);
    };
    if (!url.isValid() || url.host().isEmpty())
        throw bad(QuoteForMessage(text));
    // The base serves as a prefix to which callers add their own path and query, so it may not
    // bring a query or fragment of its own.
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        throw bad(QStringLiteral("adres nie może zawierać użytkownika, zapytania ani kotwicy"));
    if (scheme == QLatin1String("http")) {
        const QString host = url.host();
        const bool loopback = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                              QHostAddress(host).isLoopback();
        if (!loopback)
            throw bad(QStringLiteral("dozwolony jest tylko adres https://"));
    } else if (scheme != QLatin1String("https")) {
        throw bad(QStringLiteral("dozwolony jest tylko adres https://"));
    }
    QString path = url.path();
    // Callers append paths that begin with a slash, so "/a//" is cut to "/a" and "/" to nothing.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    return url;
}

TServiceClient::TServiceClient(QObject* parent) : QObject(parent)
{
    // Never follow a redirect from https to plain http.
    m_nam.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QNetworkRequest TServiceClient::request(const QUrl& url) const
{
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("kalVERO2"));
    // The extra authorities are added to the default configuration, so the default ones still
    // count. The list is read for each request, and a change applies from the next one.
    if (!m_extraCa.isEmpty()) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificates(m_extraCa);
        req.setSslConfiguration(conf);
    }
    return req;
}

void TServiceClient::get(const QUrl& url, Done done)
{
    start(m_nam.get(request(url)), std::move(done));
}

void TServiceClient::post(const QUrl& url, const QByteArray& body, const QByteArray& contentType, Done done)
{
    QNetworkRequest req = request(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    start(m_nam.post(req, body), std::move(done));
}

// findChildren returns a separate list, so requests started by a callback during the loop are not
// aborted. Replies that have finished but still await deletion are skipped.
void TServiceClient::abortAll()
{
    // The replies are children of the access manager until they are deleted.
    for (QNetworkReply* r : m_nam.findChildren<QNetworkReply*>())
        if (r->isRunning())
            r->abort();
}

void TServiceClient::start(QNetworkReply* reply, Done done)
{
    // As a child of the reply the timer is deleted with it and cannot fire for a reply that is
    // gone.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    // The flag is shared because the handlers outlive this function. It lets the completion
    // handler tell a timeout from another abort, since both leave the same network error.
    auto timedOut = std::make_shared<bool>(false);
    connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    timer->start(m_timeoutMs);
    auto sslFailed = std::make_shared<QString>();
    // The errors are only recorded for the log text; ignoreSslErrors() is not called, so the
    // handshake still fails.
    connect(reply, &QNetworkReply::sslErrors, reply, [sslFailed](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& e : errors)
            texts << e.errorString();
        *sslFailed = texts.join(QStringLiteral("; "));
    });
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done), timedOut, sslFailed] {
        // Deletion is deferred because the reply is still emitting its signal and is read further
        // below.
        reply->deleteLater();
        THttpReply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->isOpen())
            r.body = reply->readAll();
        const auto err = reply->error();
        // The order matters: a timeout also leaves a network error, so it is tested first, and
        // certificate trouble comes before the general connection errors. The last branch requires
        // status 0, because Qt sets an error for answers such as 404 as well, and those must reach
        // the caller as answers.
        if (*timedOut) {
            r.failed = r.timedOut = true;
            r.error = QStringLiteral("serwer nie odpowiedział w wyznaczonym czasie");
        } else if (!sslFailed->isEmpty() || err == QNetworkReply::SslHandshakeFailedError) {
            r.failed = true;
            r.error = QStringLiteral("nie można potwierdzić tożsamości serwera (certyfikat)");
        } else if (r.status == 0 && err != QNetworkReply::NoError) {
            r.failed = true;
            switch (err) {
            case QNetworkReply::ConnectionRefusedError:
                r.error = QStringLiteral("serwer odmówił połączenia");
                break;
            case QNetworkReply::HostNotFoundError:
                r.error = QStringLiteral("nie znaleziono serwera");
                break;
            default:
                r.error = QStringLiteral("brak połączenia z serwerem");
            }
        }
        r.detail = sslFailed->isEmpty() ? reply->errorString() : *sslFailed;
        done(r);
    });
}

void WaitForCompletion(const std::function<void(std::function<void()>)>& start)
{
    QEventLoop loop;
    // `start` may complete before it returns, and quitting a loop that is not yet running has no
    // effect, so exec() would then wait forever without this flag. The completion refers to these
    // locals and must not be called after this function returns.
    bool finished = false;
    start([&] {
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
}
