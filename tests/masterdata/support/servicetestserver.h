#pragma once

#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

// The local stand-in of the outside services (scripts/service-test-server.py) on 127.0.0.1,
// plain and TLS with a self-signed certificate, for the life of the object.
class ServiceTestServer {
public:
    ServiceTestServer();
    ~ServiceTestServer();

    bool started() const { return m_httpPort > 0; }
    QString httpBase() const;
    QString httpsBase() const;
    QList<QSslCertificate> certificate() const;
    QString certificateFile() const { return m_cert; }
    // The paths asked so far, in order.
    QStringList log() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_httpPort = 0;
    int m_httpsPort = 0;
    QString m_cert;
};
