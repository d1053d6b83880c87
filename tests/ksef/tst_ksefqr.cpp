/*
 * Checks the verification links and QR codes of e-invoices from the link text to the finished
 * page. Links are compared with expected text and their signatures verified directly through
 * OpenSSL; printouts, PDFs and HTML pages are turned into pictures and read back by zbarimg, so a
 * code counts only if an outside reader can decode it. The document tests follow one order: an
 * FA(3) file is made and kept, ApplyKsefMarks copies link and number from the store to the
 * document, and only then is the output built. The programs openssl, zbarimg and pdftoppm have to
 * be installed.
 */
#include <QtTest>

#include <QBuffer>
#include <QRegularExpression>

#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "ksef/ksefdocument.h"
#include "ksef/ksefqr.h"
#include "output/dokform.h"
#include "output/dokhtml.h"
#include "output/pdfexport.h"
#include "output/layoutsettings.h"
#include "output/qrcode.h"
#include "support/ksefdocs.h"

namespace {

// What zbarimg reads in a picture file; empty when it finds no code.
QString Decode(const QString& file)
{
    // With --raw the program prints only the content of the codes, one on each line, so a page
    // with two codes gives two lines. A program that does not start gives the same empty result as
    // a picture without a code.
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool Run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    // Covers a program that cannot be started, one that runs over a minute and one that ends with
    // an error. The warning shows its error output, since the caller sees only false.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// Verifies a signature of the link with the certificate's public key: RSASSA-PSS, or ECDSA
// given as r || s.
bool Verify(const QString& certFile, const QByteArray& data, const QByteArray& sig)
{
    QFile f(certFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pem = f.readAll();
    // The BIO reads straight from the memory of pem without copying it, so pem has to live until
    // the certificate is parsed.
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // X509_get_pubkey hands out its own reference to the key, so the certificate can be freed at
    // once while the key is freed at the end.
    EVP_PKEY* key = cert ? X509_get_pubkey(cert) : nullptr;
    X509_free(cert);
    if (!key)
        return false;
    // An RSA signature is used as it is. For EC the link carries two bare 32-byte numbers, r and
    // s, while OpenSSL expects them in a DER structure, so they are repacked first.
    QByteArray der = sig;
    if (EVP_PKEY_base_id(key) == EVP_PKEY_EC) {
        if (sig.size() != 64)
            return false;
        ECDSA_SIG* es = ECDSA_SIG_new();
        // The signature object takes over both numbers, and ECDSA_SIG_free releases them with it;
        // freeing them separately would release them twice.
        ECDSA_SIG_set0(es, BN_bin2bn(reinterpret_cast<const unsigned char*>(sig.constData()), 32, nullptr),
                       BN_bin2bn(reinterpret_cast<const unsigned char*>(sig.constData()) + 32, 32, nullptr));
        unsigned char* buf = nullptr;
        // Given a null pointer, i2d_ECDSA_SIG allocates the buffer itself, so it has to be
        // released with OPENSSL_free once copied.
        const int n = i2d_ECDSA_SIG(es, &buf);
        der = QByteArray(reinterpret_cast<const char*>(buf), n);
        OPENSSL_free(buf);
        ECDSA_SIG_free(es);
    }
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    // The context in pctx belongs to ctx and is not freed on its own. The PSS settings can be made
    // only after this call and must precede the verification.
    bool ok = EVP_DigestVerifyInit(ctx, &pctx, EVP_sha256(), nullptr, key) == 1;
    // PSS verifies only when both sides agree on its parameters: SHA-256 for the digest and for
    // the mask, and a salt of 32 bytes. RSA keys otherwise default to the older PKCS#1 v1.5
    // padding and a PSS signature would fail.
    if (ok && EVP_PKEY_base_id(key) == EVP_PKEY_RSA)
        ok = EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) == 1 && EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, 32) == 1 &&
             EVP_PKEY_CTX_set_rsa_mgf1_md(pctx, EVP_sha256()) == 1;
    ok = ok && EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(der.constData()), size_t(der.size()),
                                reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}

} // namespace

// m_dir holds the keys, certificates and pictures of all tests and is removed with the object, so
// tests sharing it have to use file names that do not collide.
class TstKsefQr : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A key pair (RSA 2048 or EC P-256) and a self-signed certificate; the key encrypted with
    // `pass` when one is given.
    bool MakeCert(const QString& kind, const QString& pass, QString* cert, QString* key)
    {
        // The counter keeps the names apart across calls, for example rsa1 and then ec2.
        // QFile::copy below does not overwrite, so a repeated name would make it fail.
        static int n = 0;
        const QString stem = m_dir.filePath(kind + QString::number(++n));
        *cert = stem + QStringLiteral("-cert.pem");
        *key = stem + QStringLiteral("-key.pem");
        // The key is first written without a passphrase, because the certificate request has to be
        // signed with it; the encrypted copy is made last from the same key.
        const QString plain = stem + QStringLiteral("-plain.pem");
        const QStringList gen = kind == QLatin1String("rsa")
                                    ? QStringList{"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", plain}
                                    : QStringList{"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", plain};
        if (!Run("openssl", gen))
            return false;
        // The fixed serial starts with a zero digit on purpose of comparison: the link has to
        // carry 01F20A5D352AE590 with all 16 digits, not the shorter form of the number.
        if (!Run("openssl", {"req", "-new", "-x509", "-key", plain, "-subj", "/CN=Offline 5260001246", "-days", "30",
                             "-set_serial", "0x01F20A5D352AE590", "-out", *cert}))
            return false;
        if (pass.isEmpty())
            return QFile::copy(plain, *key);
        return Run("openssl", {"pkey", "-in", plain, "-aes-256-cbc", "-passout", "pass:" + pass, "-out", *key});
    }

private slots:
    void linkOfTheGuide()
    {
        // The guide's example: seller 1111111111, 01-02-2026 and the hash of the file.
        const QByteArray fa3 = "<Faktura/>";
        // The NIP is passed with dashes and must appear without them, and the date goes into the
        // link as day-month-year: 2026-02-01 becomes 01-02-2026.
        const QString link = KsefQr::InvoiceLink(TKsefEnv::Test, "111-111-11-11", QDate(2026, 2, 1), fa3);
        QCOMPARE(link, QStringLiteral("https://qr-test.ksef.mf.gov.pl/invoice/1111111111/01-02-2026/") + KsefQr::FileHash(fa3));
        QVERIFY(!KsefQr::FileHash(fa3).contains('=') && !KsefQr::FileHash(fa3).contains('+') &&
                !KsefQr::FileHash(fa3).contains('/'));
        // A 32-byte hash takes 44 base64 characters, the last of them an equals sign. Without it
        // 43 remain, and the URL alphabet replaces plus and slash, so the hash fits in the path as
        // one part.
        QCOMPARE(KsefQr::FileHash(fa3).size(), 43);
        QVERIFY(KsefQr::InvoiceLink(TKsefEnv::Production, "1111111111", QDate(2026, 2, 1), fa3).startsWith("https://qr.ksef"));
        QVERIFY(KsefQr::InvoiceLink(TKsefEnv::Demo, "1111111111", QDate(2026, 2, 1), fa3).startsWith("https://qr-demo.ksef"));
    }

    // KOD II carries the certificate's serial and the file hash and is signed over the link
    // without its scheme, as the guide describes, with an RSA and an EC key (the RSA key
    // encrypted with a passphrase).
    void certificateLinkIsSigned_data()
    {
        // The passphrase holds a space, an ampersand, quotes and Polish letters, so it also checks
        // that it reaches the key reader unchanged as UTF-8.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pass");
        QTest::newRow("RSA-PSS, encrypted key") << "rsa" << "tajne hasło & \"x\"";
        QTest::newRow("ECDSA P-256") << "ec" << "";
    }

    void certificateLinkIsSigned()
    {
        QFETCH(QString, kind);
        QFETCH(QString, pass);
        QString cert, key;
        QVERIFY(MakeCert(kind, pass, &cert, &key));
        const QByteArray fa3 = "<Faktura>ą</Faktura>";
        KsefQr::TOfflineSigner signer(cert, key, pass.toUtf8());
        QCOMPARE(signer.Serial(), QStringLiteral("01F20A5D352AE590"));
        const QString link = KsefQr::CertificateLink(TKsefEnv::Test, "5260001246", "5260001246", signer, fa3);
        // The prefix is everything before the signature: the kind and value of the context, the
        // seller's NIP, the serial and the file hash, ending with the slash that separates the
        // signature.
        const QString prefix = QStringLiteral("https://qr-test.ksef.mf.gov.pl/certificate/Nip/5260001246/5260001246/"
                                              "01F20A5D352AE590/") + KsefQr::FileHash(fa3) + QLatin1Char('/');
        QVERIFY2(link.startsWith(prefix), qPrintable(link));
        const QByteArray sig = QByteArray::fromBase64(link.mid(prefix.size()).toLatin1(), QByteArray::Base64UrlEncoding);
        const QByteArray signedPart = prefix.mid(8).chopped(1).toUtf8();
        QVERIFY(Verify(cert, signedPart, sig));
        // The same signature over altered text has to fail, otherwise the check above would prove
        // nothing.
        QVERIFY(!Verify(cert, signedPart + "x", sig));
        // A wrong passphrase has to be noticed when the signer is built, before any link is made
        // with it. The EC key has no passphrase, so that row skips this.
        if (!pass.isEmpty())
            QVERIFY_THROWS_EXCEPTION(KvError, KsefQr::TOfflineSigner(cert, key, "złe"));
    }

    // The reason of a correction is printed under the corrected document's number and on the
    // HTML page, escaped.
    void correctionPrintsItsReason()
    {
        // The ampersand in the reason must come out as an entity on the HTML page. For the
        // printout the test checks that the report with the reason can be built and its first page
        // drawn.
        TKsefDocs docs;
        auto kor = docs.Make(230, QStringLiteral("PLN"), false);
        const QString html = MakeDokHtml(*kor->Dok(), TPrintMode::Original, TLayoutSettings());
        QVERIFY(html.contains(QStringLiteral("Przyczyna korekty: Zwrot towaru &amp; błędna ilość")));
        kor->Dok()->PrintMode = TPrintMode::Original;
        TDokReport rep(kor->Dok());
        rep.ReMakeReport();
        QVERIFY(rep.PagesCount() >= 1);
        QVERIFY(!rep.RenderPage(0, 100).isNull());
    }

    // A kept unsent file follows changes of the stored document; one that no longer makes a
    // valid file is dropped with the reason; a sent file never changes.
    void keptFileFollowsTheDocument()
    {
        TKsefDocs docs;
        auto inv = docs.Make(30, QStringLiteral("PLN"), false);
        TDokSprzedazy& d = *inv->Dok();
        TKsefStore store(docs.db());
        // Refreshing only updates a file that is already kept. With nothing in the store it
        // returns no error and must not create one, which is left to Fa3ForSending.
        QCOMPARE(RefreshKeptFa3(docs.db(), *docs.services, d), QString());
        QVERIFY(!store.Load(d.ID())); // nothing kept, nothing made
        const QByteArray first = Fa3ForSending(docs.db(), *docs.services, d);
        // The change is made on the document in memory and passed with it, so the refresh has to
        // build the file from the object it is given.
        d.SetMiejsceWyst(QStringLiteral("Gdańsk"));
        QCOMPARE(RefreshKeptFa3(docs.db(), *docs.services, d), QString());
        const QByteArray second = store.Load(d.ID())->Fa3;
        QVERIFY(second != first && second.contains("<P_1M>Gdańsk</P_1M>"));
        // A name of 600 characters no longer makes a valid file. The refresh returns a reason
        // naming the field and removes the kept file, so an outdated one cannot be sent in its
        // place.
        d.Nabywca().SetName(QString(600, QLatin1Char('x')));
        QVERIFY(RefreshKeptFa3(docs.db(), *docs.services, d).contains(QStringLiteral("nazwa (nabywca)")));
        QVERIFY(!store.Load(d.ID()));
        d.Nabywca().SetName(QStringLiteral("Kowalski"));
        const QByteArray sent = Fa3ForSending(docs.db(), *docs.services, d);
        // From here on the document counts as sent. The change of place that follows is ignored
        // without an error, because the file has to stay the one the KSeF number was given for.
        store.SetKsefNumber(d.ID(), QStringLiteral("5260001246-20260310-0100001AF629-AF"));
        d.SetMiejsceWyst(QStringLiteral("Opole"));
        QCOMPARE(RefreshKeptFa3(docs.db(), *docs.services, d), QString());
        QCOMPARE(store.Load(d.ID())->Fa3, sent);
    }

    // Tests the picture alone, without a page around it, so a failure here points to the code
    // generator and not to the layout or the resolution of the printout.
    void qrImageDecodes()
    {
        const QString link = QStringLiteral("https://qr-test.ksef.mf.gov.pl/invoice/5260001246/10-03-2026/"
                                            "UtQp9Gpc51y-u3xApZjIjgkpZ01js-J8KflSPW8WzIE");
        const QString file = m_dir.filePath("code.png");
        QVERIFY(QrCodeImage(link.toUtf8(), 4).save(file));
        QCOMPARE(Decode(file), link);
    }

    // The printout and the HTML page carry KOD I of the file stored with the document with
    // OFFLINE under it before a number exists, and the KSeF number in the header and under the
    // code once known; an offline invoice with a certificate adds KOD II.
    void printoutCarriesTheCodes()
    {
        TKsefDocs docs;
        auto inv = docs.Make(30, QStringLiteral("PLN"), false);
        TDokSprzedazy& d = *inv->Dok();
        // Nothing is kept yet, so there is nothing to link to: the document gets no marks, and
        // this is not an error.
        QCOMPARE(ApplyKsefMarks(docs.db(), *docs.services, d), QString());
        QVERIFY(!d.KsefMarks.Any());

        const QByteArray fa3 = Fa3ForSending(docs.db(), *docs.services, d);
        QCOMPARE(Fa3ForSending(docs.db(), *docs.services, d), fa3); // unchanged: the same bytes
        QCOMPARE(ApplyKsefMarks(docs.db(), *docs.services, d), QString());
        // No environment has been chosen in the settings, and the expected link is that of
        // production.
        const QString link = KsefQr::InvoiceLink(TKsefEnv::Production, "5260001246", d.DataWyst(), fa3);
        QCOMPARE(d.KsefMarks.Link, link);
        QCOMPARE(StoredInvoiceLink(docs.db(), *docs.services, d), link);

        d.PrintMode = TPrintMode::Original;
        // The codes read from the pages of the printout, one line each.
        const auto render = [&](const QString& name) {
            TDokReport rep(&d);
            rep.ReMakeReport();
            QStringList codes;
            for (int i = 0; i < rep.PagesCount(); ++i) {
                const QString file = m_dir.filePath(QStringLiteral("page-%1-%2.png").arg(name).arg(i + 1));
                rep.RenderPage(i, 150).save(file, "PNG");
                const QString c = Decode(file);
                if (!c.isEmpty())
                    codes << c.split('\n');
            }
            return codes.join('\n');
        };
        QCOMPARE(render("offline"), link);
        QVERIFY(!d.GetValue("NrKSeF").size());

        const QString nr = QStringLiteral("5260001246-20260310-0100001AF629-AF");
        TKsefStore(docs.db()).SetKsefNumber(d.ID(), nr);
        // The number is written to the store only, so the marks have to be applied again before
        // the document and its printout know it.
        ApplyKsefMarks(docs.db(), *docs.services, d);
        QCOMPARE(d.KsefMarks.Numer, nr);
        QCOMPARE(d.GetValue("NrKSeF"), nr);
        // The number changes the text around the code but not the code itself, which depends on
        // the seller, the date and the file.
        QCOMPARE(render("numer"), link);
        // Sent: the stored file stays what it was.
        d.SetMiejsceWyst(QStringLiteral("Gdańsk"));
        QCOMPARE(Fa3ForSending(docs.db(), *docs.services, d), fa3);

        // Both forms of the PDF carry the code.
        for (bool text : {false, true}) {
            // The flag becomes 0 or 1 in the file names, so the pages of the two forms are kept
            // apart and the search below finds only those of the current one.
            TDokReport rep(&d);
            rep.ReMakeReport();
            TPdfExportOptions o;
            o.Text = text;
            o.Dpi = 200;
            const QString pdf = m_dir.filePath(QStringLiteral("faktura-%1.pdf").arg(text));
            MakePdfFile(rep, pdf, TPrintMode::Original, o);
            const QString stem = m_dir.filePath(QStringLiteral("pdf-%1").arg(text));
            QVERIFY(Run("pdftoppm", {"-r", "150", "-png", pdf, stem}));
            QStringList found;
            for (const QFileInfo& page : QDir(m_dir.path()).entryInfoList({QStringLiteral("pdf-%1*.png").arg(text)}))
                if (const QString c = Decode(page.filePath()); !c.isEmpty())
                    found << c;
            // The PDF is written at 200 dpi and drawn again at 150, so the code has to survive the
            // change of scale. It must appear exactly once over all pages.
            QCOMPARE(found, QStringList{link});
        }

        const QString html = MakeDokHtml(d, TPrintMode::Original, TLayoutSettings());
        QVERIFY(html.contains(QStringLiteral("Numer KSeF: ") + nr));
        // The page carries its pictures inside the HTML as base64. The first PNG found is taken,
        // so it has to be the code.
        const QRegularExpression img(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)"));
        const auto m = img.match(html);
        QVERIFY(m.hasMatch());
        const QString png = m_dir.filePath("html.png");
        QFile out(png);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromBase64(m.captured(1).toLatin1()));
        // Closed before decoding, because the reader is another program and would miss data still
        // in the buffer.
        out.close();
        QCOMPARE(Decode(png), link);

        // Offline with a certificate: KOD II beside KOD I, both readable.
        auto off = docs.Make(30, QStringLiteral("EUR"), true);
        QString cert, key;
        QVERIFY(MakeCert("ec", QString(), &cert, &key));
        // The certificate and key are found through the settings of the database, so they have to
        // be set before the marks are applied. The key has no passphrase, hence none is set.
        docs.f->DbMain()->SetStr("KsefOfflineCertFile", cert);
        docs.f->DbMain()->SetStr("KsefOfflineKeyFile", key);
        Fa3ForSending(docs.db(), *docs.services, *off->Dok(), TKsefStan::Offline);
        QCOMPARE(ApplyKsefMarks(docs.db(), *docs.services, *off->Dok()), QString());
        QVERIFY(off->Dok()->KsefMarks.CertLink.startsWith("https://qr.ksef.mf.gov.pl/certificate/Nip/5260001246/"));
        TDokReport rep(off->Dok());
        off->Dok()->PrintMode = TPrintMode::Original;
        rep.ReMakeReport();
        QStringList codes;
        for (int i = 0; i < rep.PagesCount(); ++i) {
            const QString file = m_dir.filePath(QStringLiteral("page-kod2-%1.png").arg(i + 1));
            rep.RenderPage(i, 150).save(file, "PNG");
            QProcess z;
            z.start("zbarimg", {"--raw", "-q", file});
            QVERIFY(z.waitForFinished(60000));
            // Two codes on one page come as two lines and are split here. Their order depends on
            // the reader, so the checks below ask for a count of two and for each link by itself.
            codes << QString::fromUtf8(z.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        }
        QCOMPARE(codes.size(), 2);
        QVERIFY(codes.contains(off->Dok()->KsefMarks.Link));
        QVERIFY(codes.contains(off->Dok()->KsefMarks.CertLink));
        // A missing key file is reported, KOD I stays.
        docs.f->DbMain()->SetStr("KsefOfflineKeyFile", m_dir.filePath("brak.pem"));
        QVERIFY(ApplyKsefMarks(docs.db(), *docs.services, *off->Dok()).contains("KOD II"));
        QVERIFY(off->Dok()->KsefMarks.Any());
        QVERIFY(off->Dok()->KsefMarks.CertLink.isEmpty());
    }
};

// Drawing pages and text needs a GUI application object, so this test uses QTEST_MAIN and not the
// main without a GUI.
QTEST_MAIN(TstKsefQr)
#include "tst_ksefqr.moc"
