#pragma once

#include <QByteArray>
#include <QString>

// The cryptography the e-invoice service asks for, over OpenSSL. Every function throws KvError
// with a Polish message when the input is unusable.
namespace KsefCrypto {

// RSA-OAEP with SHA-256 and MGF1-SHA-256 under the public key of a DER X.509 certificate.
QByteArray RsaOaepEncrypt(const QByteArray& certificateDer, const QByteArray& plain);
// AES-256-CBC with PKCS#7 padding.
QByteArray AesCbcEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& plain);
QByteArray AesCbcDecrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& encrypted);
// Bytes from the system's cryptographic generator.
QByteArray RandomBytes(int n);
QByteArray Sha256(const QByteArray& data);
QString Sha256Base64(const QByteArray& data);

} // namespace KsefCrypto
