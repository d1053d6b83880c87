/*
 * Builds the two verification links printed as QR codes and signs the second with an offline
 * certificate. Both links carry NIPs stripped to digits and a hash of the exact file bytes, so
 * they must be made from the same bytes that are sent. TOfflineSigner loads and checks its
 * certificate and key in the constructor, which throws KvError on failure, so a constructed signer
 * holds a matching pair. CertificateLink puts the address together first and signs that text, then
 * appends the signature.
 */
#include "ksef/ksefqr.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "document/kverror.h"

namespace KsefQr {

QString Host(TKsefEnv env)
{
    switch (env) {
    case TKsefEnv::Test: return QStringLiteral("https://qr-test.ksef.mf.gov.pl");
    case TKsefEnv::Demo: return QStringLiteral("https://qr-demo.ksef.mf.gov.pl");
    case TKsefEnv::Production: return QStringLiteral("https://qr.ksef.mf.gov.pl");
    }
    return {};
}

QString Base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString FileHash(const QByteArray& fa3)
{
    return Base64Url(QCryptographicHash::hash(fa3, QCryptographicHash::Sha256));
}

static QString Digits(const QString& nip)
{
    // Separators and a country prefix fall away: "PL 123-456-78-90" gives "1234567890". isDigit
    // also accepts digits of other scripts, hence the ASCII test.
    QString out;
    for (const QChar c : nip)
        if (c.isDigit() && c.unicode() < 128)
            out += c;
    return out;
}

QString InvoiceLink(TKsefEnv env, const QString& sellerNip, const QDate& issueDate, const QByteArray& fa3)
{
    return QStringLiteral("%1/invoice/%2/%3/%4")
        .arg(Host(env), Digits(sellerNip), issueDate.toString(QStringLiteral("dd-MM-yyyy")), FileHash(fa3));
}

namespace {

QString SslError()
{
    // Takes the earliest error of this thread's OpenSSL queue and drops the rest, so a later
    // failure does not report a stale one. With an empty queue the text is empty.
    const unsigned long e = ERR_get_error();
    char buf[256] = {};
    if (e)
        ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    return QString::fromLatin1(buf);
}

QByteArray ReadFile(const QString& path, const QString& what)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw KvError(QStringLiteral("Nie można odczytać pliku %1: %2").arg(what, path));
    return f.readAll();
}

// The memory BIO does not copy the bytes: the QByteArray must outlive this object and stay
// unmodified while it is being read.
struct Bio {
    explicit Bio(const QByteArray& b) : p(BIO_new_mem_buf(b.constData(), int(b.size()))) {}
    ~Bio() { BIO_free(p); }
    BIO* p;
};

int PassCallback(char* buf, int size, int, void* u)
{
    const auto* pass = static_cast<const QByteArray*>(u);
    // OpenSSL offers a buffer of `size` bytes, so a longer passphrase is cut to fit. An empty one
    // returns 0.
    const int n = std::min(size, int(pass->size()));
    memcpy(buf, pass->constData(), size_t(n));
    return n;
}

} // namespace

TOfflineSigner::TOfflineSigner(const QString& certFile, const QString& keyFile, const QByteArray& passphrase)
{
    const QByteArray certPem = ReadFile(certFile, QStringLiteral("certyfikatu KSeF offline"));
    Bio cb(certPem);
    X509* cert = PEM_read_bio_X509(cb.p, nullptr, nullptr, nullptr);
    // Not PEM, so the same bytes are tried as DER. A fresh BIO is needed because the PEM attempt
    // has already consumed the first.
    if (!cert) {
        Bio db(certPem);
        cert = d2i_X509_bio(db.p, nullptr);
    }
    if (!cert)
        throw KvError(QStringLiteral("Plik %1 nie zawiera certyfikatu.").arg(certFile), SslError());
    const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
    BIGNUM* bn = ASN1_INTEGER_to_BN(serial, nullptr);
    char* hex = bn ? BN_bn2hex(bn) : nullptr;
    m_serial = hex ? QString::fromLatin1(hex).toUpper() : QString();
    OPENSSL_free(hex);
    BN_free(bn);
    // This is a reference of its own, so it stays valid after the certificate is freed and has to
    // be freed separately on each path below.
    EVP_PKEY* certKey = X509_get_pubkey(cert);
    X509_free(cert);

    QByteArray keyPem = ReadFile(keyFile, QStringLiteral("klucza certyfikatu KSeF offline"));
    QByteArray pass = passphrase;
    Bio kb(keyPem);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(kb.p, nullptr, PassCallback, &pass);
    keyPem.fill('\0');
    pass.fill('\0');
    if (!key) {
        EVP_PKEY_free(certKey);
        throw KvError(QStringLiteral("Nie można odczytać klucza prywatnego certyfikatu KSeF offline (plik %1). "
                                     "Sprawdź plik i hasło klucza.")
                          .arg(keyFile),
                      SslError());
    }
    // Only 1 means equal; OpenSSL returns 0 or a negative value for different or incomparable
    // keys.
    const bool matches = certKey && EVP_PKEY_eq(key, certKey) == 1;
    EVP_PKEY_free(certKey);
    if (!matches) {
        EVP_PKEY_free(key);
        throw KvError(QStringLiteral("Klucz prywatny nie należy do certyfikatu KSeF offline."));
    }
    const int type = EVP_PKEY_base_id(key);
    // The destructor does not run when a constructor throws, so from here each failing check frees
    // the key itself before throwing.
    if (type == EVP_PKEY_RSA && EVP_PKEY_bits(key) < 2048) {
        EVP_PKEY_free(key);
        throw KvError(QStringLiteral("Klucz RSA certyfikatu KSeF offline musi mieć co najmniej 2048 bitów."));
    }
    if (type != EVP_PKEY_RSA && type != EVP_PKEY_EC) {
        EVP_PKEY_free(key);
        throw KvError(QStringLiteral("Klucz certyfikatu KSeF offline musi być kluczem RSA lub ECDSA P-256."));
    }
    // Ownership passes to the object here, after the last check that can throw; the destructor
    // frees it.
    m_key = key;
}

TOfflineSigner::~TOfflineSigner()
{
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key));
}

QByteArray TOfflineSigner::Sign(const QByteArray& data) const
{
    EVP_PKEY* key = static_cast<EVP_PKEY*>(m_key);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    const bool rsa = EVP_PKEY_base_id(key) == EVP_PKEY_RSA;
    bool ok = ctx && EVP_DigestSignInit(ctx, &pctx, EVP_sha256(), nullptr, key) == 1;
    // The PSS settings must be made between the init and the signing call. pctx belongs to ctx and
    // is not freed on its own.
    if (ok && rsa)
        ok = EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) == 1 &&
             EVP_PKEY_CTX_set_rsa_mgf1_md(pctx, EVP_sha256()) == 1 && EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, 32) == 1;
    size_t len = 0;
    // The first call, without a buffer, yields the largest possible length; the second signs and
    // sets len to the real one.
    ok = ok && EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(data.constData()),
                              size_t(data.size())) == 1;
    QByteArray sig(qsizetype(len), '\0');
    ok = ok && EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                              reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        throw KvError(QStringLiteral("Nie udało się podpisać kodu QR certyfikatem KSeF offline."), SslError());
    // A DER signature varies in length: for P-256 the buffer may be 72 bytes and the signature 70,
    // so the tail is cut off before parsing.
    sig.resize(qsizetype(len));
    if (rsa)
        return sig;
    // DER SEQUENCE { r, s } to the fixed 64 bytes r || s.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sig.constData());
    ECDSA_SIG* es = d2i_ECDSA_SIG(nullptr, &p, long(sig.size()));
    if (!es)
        throw KvError(QStringLiteral("Nie udało się podpisać kodu QR certyfikatem KSeF offline."), SslError());
    QByteArray out(64, '\0');
    // Each number is padded with leading zeros to 32 bytes, so r fills bytes 0 to 31 and s 32 to
    // 63 even when one is short. A number that needs more than 32 bytes makes the call fail.
    const bool done = BN_bn2binpad(ECDSA_SIG_get0_r(es), reinterpret_cast<unsigned char*>(out.data()), 32) == 32 &&
                      BN_bn2binpad(ECDSA_SIG_get0_s(es), reinterpret_cast<unsigned char*>(out.data()) + 32, 32) == 32;
    ECDSA_SIG_free(es);
    if (!done)
        throw KvError(QStringLiteral("Klucz certyfikatu KSeF offline nie jest kluczem P-256."));
    return out;
}

QString CertificateLink(TKsefEnv env, const QString& contextNip, const QString& sellerNip, const TOfflineSigner& signer,
                        const QByteArray& fa3)
{
    const QString host = Host(env);
    const QString path = QStringLiteral("%1/certificate/Nip/%2/%3/%4/%5")
                             .arg(host, Digits(contextNip), Digits(sellerNip), signer.Serial(), FileHash(fa3));
    // Cuts the 8 characters of the scheme, so the signed text starts at the host name. It must
    // equal the printed link up to the last slash, or the signature will not verify.
    const QString signed_ = path.mid(QStringLiteral("https://").size());
    return path + QLatin1Char('/') + Base64Url(signer.Sign(signed_.toUtf8()));
}

} // namespace KsefQr
