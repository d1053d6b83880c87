#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

// The local stand-in of the e-invoice service (scripts/ksef-test-server.py) on 127.0.0.1, for
// the life of the object. Its token and context NIP are the constants below.
class KsefTestServer {
public:
    static constexpr const char* Token = "TEST-KSEF-TOKEN";
    static constexpr const char* Nip = "1234563218";

    KsefTestServer();
    ~KsefTestServer();

    bool started() const { return m_httpsPort > 0; }
    QString httpsBase() const; // with /v2
    QString httpBase() const;
    QString caFile() const { return m_ca; }
    QList<QSslCertificate> ca() const;

    // POST /_control and GET /_stats.
    void control(const QJsonObject& request) const;
    QJsonObject stats() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_httpsPort = 0;
    int m_httpPort = 0;
    QString m_ca;
};

// A schema-valid FA(3) file for the tests; `number` goes into P_2 and makes the file unique,
// `sellerNip` into the seller's NIP.
QByteArray KsefTestInvoice(const QString& number, const QString& sellerNip = QString::fromLatin1(KsefTestServer::Nip));
