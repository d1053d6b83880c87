/*
 * Wraps OpenSSL's cipher, key and random calls, plus Qt's SHA-256, as stateless functions over
 * byte arrays. AES encryption and decryption share one routine that differs by a direction flag,
 * while RSA encryption takes its key out of the certificate on each call. OpenSSL objects sit in
 * smart pointers, so a throw at any step still releases them. A failed OpenSSL call ends in a
 * KvError with a message for the user and OpenSSL's own text as detail.
 */
#include "ksef/ksefcrypto.h"

#include <memory>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <QCryptographicHash>

#include "document/kverror.h"

namespace {

// Takes the earliest entry off the thread's error queue, then empties the queue so that leftovers
// are not reported with a later, unrelated failure.
QString OpenSslError()
{
    char buf[256] = {};
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    ERR_clear_error();
    return QString::fromLatin1(buf);
}

// Call it straight after the failed OpenSSL call, because another call in between could change the
// queue it reads.
[[noreturn]] void Fail(const QString& message)
{
    throw KvError(message, OpenSslError());
}

struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    void operator()(X509* x) const { X509_free(x); }
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

QByteArray AesCbc(bool encrypt, const QByteArray& key, const QByteArray& iv, const QByteArray& in)
{
    if (key.size() != 32 || iv.size() != 16)
        throw KvError(QStringLiteral("Nieprawidłowy klucz szyfrowania faktury."));
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1)
        Fail(QStringLiteral("Nie udało się przygotować szyfrowania faktury."));
    // Padding adds 1 to 16 bytes, so 16 spare bytes are enough: 100 bytes encrypt to 112 (96 from
    // the update, 16 from the final call), 32 bytes to 48, and empty input to 16. Decryption needs
    // less, and the final call fails if the padding is wrong.
    QByteArray out(in.size() + 16, Qt::Uninitialized);
    int n1 = 0, n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(in.constData()), int(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1)
        Fail(encrypt ? QStringLiteral("Nie udało się zaszyfrować faktury.")
                     : QStringLiteral("Nie udało się odszyfrować danych."));
    out.resize(n1 + n2);
    return out;
}

} // namespace

namespace KsefCrypto {

QByteArray RsaOaepEncrypt(const QByteArray& certificateDer, const QByteArray& plain)
{
    // d2i_X509 advances the pointer it is given, so it gets a local copy.
    const auto* p = reinterpret_cast<const unsigned char*>(certificateDer.constData());
    std::unique_ptr<X509, CtxFree> cert(d2i_X509(nullptr, &p, long(certificateDer.size())));
    if (!cert)
        Fail(QStringLiteral("Certyfikat klucza publicznego KSeF jest nieczytelny."));
    std::unique_ptr<EVP_PKEY, CtxFree> key(X509_get_pubkey(cert.get()));
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
        Fail(QStringLiteral("Certyfikat KSeF nie zawiera klucza RSA."));
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha256()) != 1 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha256()) != 1)
        Fail(QStringLiteral("Nie udało się przygotować szyfrowania kluczem KSeF."));
    const auto* in = reinterpret_cast<const unsigned char*>(plain.constData());
    size_t len = 0;
    // A null output only asks for the largest result size, 256 bytes for a 2048-bit key. OAEP with
    // SHA-256 takes 66 bytes of that, so such a key encrypts at most 190 bytes and longer input
    // throws.
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &len, in, size_t(plain.size())) != 1)
        Fail(QStringLiteral("Nie udało się zaszyfrować danych kluczem KSeF."));
    QByteArray out(qsizetype(len), Qt::Uninitialized);
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len, in, size_t(plain.size())) != 1)
        Fail(QStringLiteral("Nie udało się zaszyfrować danych kluczem KSeF."));
    out.resize(qsizetype(len));
    return out;
}

QByteArray AesCbcEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& plain)
{
    return AesCbc(true, key, iv, plain);
}

QByteArray AesCbcDecrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& encrypted)
{
    return AesCbc(false, key, iv, encrypted);
}

QByteArray RandomBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), n) != 1)
        Fail(QStringLiteral("Nie udało się wylosować klucza szyfrowania."));
    return out;
}

QByteArray Sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

QString Sha256Base64(const QByteArray& data)
{
    return QString::fromLatin1(Sha256(data).toBase64());
}

} // namespace KsefCrypto
