#include "support/kseftestserver.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

namespace {

// Blocks in a local event loop, so an application object must exist. Network errors are not
// reported: the caller gets whatever was read, possibly nothing.
QByteArray Fetch(const QUrl& url, const QByteArray& body, bool post)
{
    QNetworkAccessManager nam;
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* reply = post ? nam.post(req, body) : nam.get(req);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray out = reply->readAll();
    reply->deleteLater();
    return out;
}

} // namespace

KsefTestServer::KsefTestServer()
{
    // Standard output stays readable for the start line, while the script's errors appear in the
    // test's own output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(KV_SOURCE_DIR "/scripts/ksef-test-server.py"), m_dir.path(),
                     QStringLiteral("--schemas"), QStringLiteral(KV_SOURCE_DIR "/tests/data/schemas")});
    if (!m_process.waitForStarted(5000))
        return;
    QByteArray line;
    // The line may arrive in pieces, so reading goes on until a newline, a 30-second silence or
    // the end of the process.
    while (!line.contains('\n') && m_process.waitForReadyRead(30000))
        line += m_process.readAll();
    const auto m = QRegularExpression(QStringLiteral("https=(\\d+) http=(\\d+) ca=([^\\r\\n]+)")).match(QString::fromUtf8(line));
    // The ports stay 0 on failure, which started() reports as false; nothing is thrown.
    if (!m.hasMatch())
        return;
    m_httpsPort = m.captured(1).toInt();
    m_httpPort = m.captured(2).toInt();
    m_ca = m.captured(3);
}

KsefTestServer::~KsefTestServer()
{
    // Waiting lets the process end before its directory is removed with m_dir.
    m_process.kill();
    m_process.waitForFinished(3000);
}

QString KsefTestServer::httpsBase() const
{
    return QStringLiteral("https://127.0.0.1:%1/v2").arg(m_httpsPort);
}

QString KsefTestServer::httpBase() const
{
    return QStringLiteral("http://127.0.0.1:%1/v2").arg(m_httpPort);
}

QList<QSslCertificate> KsefTestServer::ca() const
{
    return QSslCertificate::fromPath(m_ca);
}

void KsefTestServer::control(const QJsonObject& request) const
{
    // The answer is dropped, so a refused request goes unnoticed here.
    Fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/_control").arg(m_httpPort)),
          QJsonDocument(request).toJson(QJsonDocument::Compact), true);
}

QJsonObject KsefTestServer::stats() const
{
    // An answer that is not JSON gives an empty object.
    return QJsonDocument::fromJson(Fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/_stats").arg(m_httpPort)), {}, false))
        .object();
}

QByteArray KsefTestInvoice(const QString& number, const QString& sellerNip)
{
    QFile f(QStringLiteral(KV_TEST_DATA "/ksef/fa3-minimal.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // A number such as A&B has to become A&amp;B to keep the XML well formed.
    QString escaped = number.toHtmlEscaped();
    // The pattern must match the template literally; otherwise the number stays FV/1/2026.
    text.replace(QStringLiteral("<P_2>FV/1/2026</P_2>"), QStringLiteral("<P_2>%1</P_2>").arg(escaped));
    text.replace(QStringLiteral("<NIP>1234563218</NIP>"), QStringLiteral("<NIP>%1</NIP>").arg(sellerNip));
    return text.toUtf8();
}
