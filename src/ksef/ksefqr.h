#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include "output/export/fa3writer.h"

// The verification links of the QR codes on an e-invoice's printout.
namespace KsefQr {

// "https://qr-test.ksef.mf.gov.pl" and the others, by environment.
QString Host(TKsefEnv env);
// Base64URL without padding.
QString Base64Url(const QByteArray& bytes);
// The SHA-256 of the file as the links carry it.
QString FileHash(const QByteArray& fa3);

// KOD I: …/invoice/{seller NIP}/{issue date DD-MM-YYYY}/{SHA-256 of the file, Base64URL}.
QString InvoiceLink(TKsefEnv env, const QString& sellerNip, const QDate& issueDate, const QByteArray& fa3);

// The offline certificate and its private key (PEM files). The passphrase of the key is asked
// of `passphrase` only when the key is encrypted; it is never kept.
class TOfflineSigner {
public:
    TOfflineSigner(const QString& certFile, const QString& keyFile, const QByteArray& passphrase = {});
    ~TOfflineSigner();
    TOfflineSigner(const TOfflineSigner&) = delete;
    TOfflineSigner& operator=(const TOfflineSigner&) = delete;

    // The certificate's serial number in upper-case hex.
    const QString& Serial() const { return m_serial; }
    // RSASSA-PSS (SHA-256, MGF1 SHA-256, 32-byte salt) for an RSA key of at least 2048 bits,
    // ECDSA P-256 with SHA-256 as r || s for an EC key. Throws KvError.
    QByteArray Sign(const QByteArray& data) const;

private:
    void* m_key = nullptr; // EVP_PKEY
    QString m_serial;
};

// KOD II: …/certificate/Nip/{context NIP}/{seller NIP}/{serial}/{file hash}/{signature}, the
// signature taken over the link without "https://".
QString CertificateLink(TKsefEnv env, const QString& contextNip, const QString& sellerNip, const TOfflineSigner& signer,
                        const QByteArray& fa3);

} // namespace KsefQr
