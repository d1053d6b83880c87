/*
 * Runs a Python script as a child process and gives tests the addresses, certificate and request
 * log of the HTTP and HTTPS ports it opens. The constructor blocks until the script prints its
 * ports and certificate path, and the accessors build on those values, so check started() first.
 * The destructor ends the process.
 */
#include "support/servicetestserver.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

ServiceTestServer::ServiceTestServer()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(KV_SOURCE_DIR "/scripts/service-test-server.py"), m_dir.path()});
    if (!m_process.waitForStarted(5000))
        return;
    QByteArray line;
    // The line may arrive in pieces, so reading goes on until a newline; a failed wait leaves the
    // ports at 0.
    while (!line.contains('\n') && m_process.waitForReadyRead(15000))
        line += m_process.readAll();
    const auto m = QRegularExpression(QStringLiteral("http=(\\d+) https=(\\d+) cert=([^\\r\\n]+)")).match(QString::fromUtf8(line));
    if (!m.hasMatch())
        return;
    m_httpPort = m.captured(1).toInt();
    m_httpsPort = m.captured(2).toInt();
    m_cert = m.captured(3);
}

ServiceTestServer::~ServiceTestServer()
{
    m_process.kill();
    m_process.waitForFinished(3000);
}

QString ServiceTestServer::httpBase() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_httpPort);
}

QString ServiceTestServer::httpsBase() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_httpsPort);
}

QList<QSslCertificate> ServiceTestServer::certificate() const
{
    return QSslCertificate::fromPath(m_cert);
}

QStringList ServiceTestServer::log() const
{
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(httpBase() + QStringLiteral("/_log"))));
    // A local event loop turns the asynchronous reply into a blocking call.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QString text = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
