/*
 * Runs the e-invoice client against a local HTTPS server and checks both what the client returns
 * and what the server recorded. The usual path is to authenticate, open a session, send an invoice
 * and poll its status by session and invoice reference. The server is the shared state: tests
 * plant faults or short lifetimes in it through control() and read the requests back through
 * stats(), so it has to be reset between them. The tests of padding, number checksum and base
 * address use no client and call the functions directly.
 */
#include <QJsonArray>
#include <QtTest>

#include "ksef/ksefclient.h"
#include "ksef/ksefcrypto.h"
#include "support/kseftestserver.h"

// Tests that talk to the server build their own client from a copy of options(), adjusted where
// needed, so tokens, sessions and counters never pass from one test to the next. Only m_server
// lives through the whole run.
class TestKsefClient : public QObject {
    Q_OBJECT

    KsefTestServer* m_server = nullptr;

    // Address, NIP, token and CA file come from the server itself, so a client built from these
    // values is accepted as it stands. It needs m_server to exist already. Retries counts the
    // tries after the first one: the test of a lasting failure sets 2 and expects 3 requests. The
    // pauses are kept at 50 ms so that retrying and polling do not slow the run.
    TKsefOptions options() const
    {
        TKsefOptions o;
        o.Base = QUrl(m_server->httpsBase());
        o.ContextNip = QString::fromLatin1(KsefTestServer::Nip);
        o.Token = QString::fromLatin1(KsefTestServer::Token);
        o.CaFile = m_server->caFile();
        o.TimeoutMs = 3000;
        o.Retries = 3;
        o.BackoffMs = 50;
        o.PollIntervalMs = 50;
        o.PollTimeoutMs = 10000;
        return o;
    }
    // Counts what the server holds and not what the client believes it sent, which is how an
    // invoice delivered twice would show.
    int invoicesAtServer() const { return m_server->stats().value(QLatin1String("invoices")).toArray().size(); }

private slots:
    // The server is started once for the whole class. When this check fails QtTest skips the test
    // functions, so none of them runs against a server that is not there.
    void initTestCase()
    {
        m_server = new KsefTestServer;
        QVERIFY2(m_server->started(), "the local e-invoice server did not start");
    }
    void cleanupTestCase() { delete m_server; }
    // QtTest calls this before each test function and again before each data row, so request
    // counts start at zero and a fault left over from one row cannot hit the next.
    void init() { m_server->control({{QStringLiteral("reset"), true}}); }

    // The sizes sit around the 16-byte block, where padding goes wrong most easily: nothing, one
    // byte short, exactly one block, and many blocks with a partial last one.
    void aesPadsToWholeBlocks_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one short of a block") << 15;
        QTest::newRow("a whole block gets a padding block") << 16;
        QTest::newRow("longer") << 1000;
    }
    void aesPadsToWholeBlocks()
    {
        QFETCH(int, size);
        // A 32-byte key selects AES-256, and the IV has to be one 16-byte block. Both are new for
        // each row, so the test relies on sizes and on the round trip, not on fixed ciphertext.
        const QByteArray key = KsefCrypto::RandomBytes(32), iv = KsefCrypto::RandomBytes(16);
        const QByteArray plain(size, 'x');
        const QByteArray enc = KsefCrypto::AesCbcEncrypt(key, iv, plain);
        // Padding is added even when the input already fills its blocks, otherwise decryption
        // could not tell padding from data. So 0 and 15 bytes give 16, 16 bytes give 32, and 1000
        // bytes give (62 + 1) * 16 = 1008.
        QCOMPARE(enc.size(), (size / 16 + 1) * 16);
        QCOMPARE(KsefCrypto::AesCbcDecrypt(key, iv, enc), plain);
    }

    // Each bad row differs from the good number in one respect: the last digit of the checksum,
    // the case of the hex letters, or one character missing from the third group.
    void ksefNumberChecksum_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::newRow("published example") << "5265877635-20250826-0100001AF629-AF" << true;
        QTest::newRow("wrong checksum") << "5265877635-20250826-0100001AF629-AE" << false;
        QTest::newRow("lower-case hex") << "5265877635-20250826-0100001af629-AF" << false;
        QTest::newRow("too short") << "5265877635-20250826-0100001AF62-AF" << false;
    }
    void ksefNumberChecksum()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QCOMPARE(KsefNumberValid(number), valid);
    }

    // Plain http is accepted only for the loopback address. A user name and password inside the
    // address are refused even over https.
    void baseAddressMustBeSafe_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("ok");
        QTest::newRow("https") << "https://api-test.ksef.mf.gov.pl/v2" << true;
        QTest::newRow("http to loopback") << "http://127.0.0.1:8080/v2" << true;
        QTest::newRow("http elsewhere") << "http://api.ksef.mf.gov.pl/v2" << false;
        QTest::newRow("credentials in the address") << "https://u:p@api.ksef.mf.gov.pl/v2" << false;
        QTest::newRow("other scheme") << "ftp://api.ksef.mf.gov.pl" << false;
    }
    void baseAddressMustBeSafe()
    {
        QFETCH(QString, base);
        QFETCH(bool, ok);
        // KsefCheckBase reports a refusal by throwing, so the exception is turned into a bool that
        // can be compared with the expected value of the row.
        bool passed = true;
        try {
            KsefCheckBase(base);
        } catch (const KvError&) {
            passed = false;
        }
        QCOMPARE(passed, ok);
    }

    // The whole way of one invoice: authentication, session, encrypted invoice, status, UPO.
    void sendsOneInvoiceAndGetsItsNumberAndUpo()
    {
        TKsefClient c(options());
        c.Authenticate();
        const QString session = c.OpenSession();
        // The invoice number mixes Polish letters with a slash, a quote, an ampersand and a
        // percent sign, so wrong encoding or missing XML escaping anywhere on the way would make
        // the server refuse the file or change its hash.
        const QByteArray fa3 = KsefTestInvoice(QStringLiteral("FV/ŁÓDŹ/\"&%_/1"));
        const QString ref = c.SendInvoice(fa3, false);
        const TKsefInvoiceStatus st = c.WaitForInvoice(session, ref);
        QCOMPARE(st.Code, 200);
        QVERIFY2(KsefNumberValid(st.KsefNumber), qPrintable(st.KsefNumber));
        QVERIFY(st.KsefNumber.startsWith(QLatin1String(KsefTestServer::Nip)));
        const QByteArray upo = c.InvoiceUpo(session, ref);
        QVERIFY(upo.contains(st.KsefNumber.toLatin1()));
        // The UPO has to name the hash of the plain file, not of the encrypted bytes that
        // travelled, which ties the confirmation to exactly this invoice.
        QVERIFY(upo.contains(KsefCrypto::Sha256Base64(fa3).toLatin1()));
        c.CloseSession();
        const QJsonObject stats = m_server->stats();
        QCOMPARE(stats.value(QLatin1String("sessionsClosed")).toInt(), 1);
        QCOMPARE(stats.value(QLatin1String("invoices")).toArray().size(), 1);
    }

    // Two clients share nothing but the cache file. The inner block destroys the first one, so the
    // second can only know the keys from the file, and the server must have seen a single request
    // for them.
    void publicKeysAreCachedUntilTheyExpire()
    {
        QTemporaryDir dir;
        TKsefOptions o = options();
        o.CertCacheFile = dir.filePath(QStringLiteral("keys.json"));
        {
            TKsefClient c(o);
            c.Authenticate();
            c.OpenSession();
        }
        TKsefClient again(o);
        again.Authenticate();
        again.OpenSession();
        const QJsonArray req = m_server->stats().value(QLatin1String("requests")).toArray();
        int asked = 0;
        for (const QJsonValue& r : req)
            asked += r.toString() == QLatin1String("GET /security/public-key-certificates");
        QCOMPARE(asked, 1);
    }

    // Keys kept from an earlier service at the same address (its keys since replaced): the token
    // and the session key sealed with them are refused, so they are fetched again, once, and the
    // file keeps the new ones.
    void keptKeysOfAnotherServiceAreFetchedAgain_data()
    {
        QTest::addColumn<bool>("tokenKeyWrong");
        QTest::newRow("both keys replaced: refused at authentication") << true;
        QTest::newRow("session key replaced: refused at the session") << false;
    }

    void keptKeysOfAnotherServiceAreFetchedAgain()
    {
        QFETCH(bool, tokenKeyWrong);
        QTemporaryDir dir;
        TKsefOptions o = options();
        o.CertCacheFile = dir.filePath(QStringLiteral("keys.json"));
        {
            TKsefClient c(o);
            // Authenticating is enough to fill the cache file; no session is needed for the
            // certificates to be fetched and written.
            c.Authenticate();
        }
        QFile f(o.CertCacheFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QJsonObject all = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        // The file maps each base address to its list of certificates, one entry for each usage,
        // so the list is found by the same address the client was given.
        const QString base = o.Base.toString();
        QJsonArray list = all.value(base).toArray();
        QCOMPARE(list.size(), 2);
        // A usage gets the other's certificate: well-formed and in date, but the wrong key.
        QJsonObject a = list.at(0).toObject(), b = list.at(1).toObject();
        // The order of the two entries is not relied on: after the swap a is the entry for the
        // session key and b the one for the token.
        if (a.value(QStringLiteral("usage")).toString() != QLatin1String("SymmetricKeyEncryption"))
            std::swap(a, b);
        // Kept before a is overwritten, because the other row still needs this certificate to put
        // into b.
        const QJsonValue certA = a.value(QStringLiteral("certificate"));
        a.insert(QStringLiteral("certificate"), b.value(QStringLiteral("certificate")));
        // With both certificates exchanged the token is already sealed with the wrong key and
        // authentication is refused. With only a changed, authentication passes and the refusal
        // comes when the session is opened.
        if (tokenKeyWrong)
            b.insert(QStringLiteral("certificate"), certA);
        all.insert(base, QJsonArray{a, b});
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(all).toJson());
        f.close();

        TKsefClient c(o);
        c.Authenticate();
        const QString session = c.OpenSession();
        const QString ref = c.SendInvoice(KsefTestInvoice(QStringLiteral("FV/KLUCZE/1")), false);
        QCOMPARE(c.WaitForInvoice(session, ref).Code, 200);
        // The next run uses the kept keys again, now the right ones.
        TKsefClient again(o);
        again.Authenticate();
        again.OpenSession();
        int asked = 0;
        for (const QJsonValue& r : m_server->stats().value(QLatin1String("requests")).toArray())
            asked += r.toString() == QLatin1String("GET /security/public-key-certificates");
        // One request filled the file and one replaced the wrong keys. The last client adds none,
        // which proves that the fetched keys were written back; a third request would mean they
        // were used but not kept.
        QCOMPARE(asked, 2);
    }

    // Failures of the service on the way: each is waited out and the invoice arrives once.
    void survivesPassingFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("429 on sending waits Retry-After") << "/invoices$" << "429" << 1;
        QTest::newRow("500 on the challenge") << "/auth/challenge" << "500" << 2;
        QTest::newRow("503 on the status") << "/invoices/[^/]+$" << "503" << 2;
        QTest::newRow("dropped before the invoice was read") << "/online/[^/]+/invoices$" << "drop" << 1;
        QTest::newRow("dropped after the invoice arrived") << "/online/[^/]+/invoices$" << "drop-after" << 1;
        QTest::newRow("answer too late after the invoice arrived") << "/online/[^/]+/invoices$" << "hang-after" << 1;
        QTest::newRow("dropped opening the session") << "/sessions/online$" << "drop" << 2;
    }
    void survivesPassingFailures()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(int, count);
        m_server->control({{QStringLiteral("faults"),
                            QJsonArray{QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("kind"), kind},
                                                   {QStringLiteral("count"), count}, {QStringLiteral("retryAfter"), 1},
                                                   {QStringLiteral("delay"), 5}}}}});
        TKsefClient c(options());
        // Authenticate is not called first: OpenSession has to do it when needed, and that is also
        // where the fault planted on the challenge strikes.
        const QString session = c.OpenSession();
        const QString ref = c.SendInvoice(KsefTestInvoice(QStringLiteral("FV/2")), false);
        const TKsefInvoiceStatus st = c.WaitForInvoice(session, ref);
        QCOMPARE(st.Code, 200);
        // The status alone would not reveal a second copy, so the number of invoices is asked from
        // the server.
        QCOMPARE(invoicesAtServer(), 1);
    }

    void lastingFailureMakesTheServiceUnavailable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("5xx every time") << "503";
        QTest::newRow("no answer in time") << "slow";
        QTest::newRow("dropped every time") << "drop";
    }
    void lastingFailureMakesTheServiceUnavailable()
    {
        QFETCH(QString, kind);
        // A count of 100 is far above what the client may try, so the fault never runs out during
        // the test.
        m_server->control({{QStringLiteral("faults"),
                            QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/auth/challenge")},
                                                   {QStringLiteral("kind"), kind}, {QStringLiteral("count"), 100},
                                                   {QStringLiteral("delay"), 5}}}}});
        TKsefOptions o = options();
        // Shorter than the delay of the slow answer, so each try ends by timeout, and the row
        // finishes quickly.
        o.TimeoutMs = 500;
        o.Retries = 2;
        TKsefClient c(o);
        try {
            c.Authenticate();
            QFAIL("authenticated against a failing service");
        } catch (const TKsefError& e) {
            QCOMPARE(e.kind(), TKsefError::Unavailable);
        }
        int asked = 0;
        for (const QJsonValue& r : m_server->stats().value(QLatin1String("requests")).toArray())
            asked += r.toString() == QLatin1String("POST /auth/challenge");
        QCOMPARE(asked, 3); // the first try and two more
    }

    // A refused invoice is not an exception: SendInvoice still returns a reference, and the
    // refusal arrives as a status with its code and text and without a KSeF number.
    void refusalsCarryTheServiceCodes_data()
    {
        QTest::addColumn<QByteArray>("fa3");
        QTest::addColumn<int>("code");
        QTest::newRow("not valid against FA(3)") << QByteArray("<Faktura xmlns=\"x\"/>") << 430;
        QTest::newRow("seller is not the context") << KsefTestInvoice(QStringLiteral("FV/3"), QStringLiteral("1111111111")) << 450;
    }
    void refusalsCarryTheServiceCodes()
    {
        QFETCH(QByteArray, fa3);
        QFETCH(int, code);
        TKsefClient c(options());
        const QString session = c.OpenSession();
        const TKsefInvoiceStatus st = c.WaitForInvoice(session, c.SendInvoice(fa3, false));
        QCOMPARE(st.Code, code);
        QVERIFY(st.KsefNumber.isEmpty());
        QVERIFY(!st.ErrorText().isEmpty());
    }

    // The same bytes are sent twice in one session. The second status is a refusal, but it carries
    // the number and session of the first, so the caller can still learn which number the invoice
    // has.
    void duplicateGivesTheOriginalNumber()
    {
        TKsefClient c(options());
        const QString session = c.OpenSession();
        const QByteArray fa3 = KsefTestInvoice(QStringLiteral("FV/4"));
        const TKsefInvoiceStatus first = c.WaitForInvoice(session, c.SendInvoice(fa3, false));
        const TKsefInvoiceStatus second = c.WaitForInvoice(session, c.SendInvoice(fa3, false));
        QCOMPARE(first.Code, 200);
        QCOMPARE(second.Code, 440);
        QCOMPARE(second.OriginalKsefNumber, first.KsefNumber);
        QCOMPARE(second.OriginalSession, session);
    }

    void accessTokenIsRefreshedBeforeItExpires()
    {
        m_server->control({{QStringLiteral("accessTtl"), 2}});
        TKsefClient c(options());
        const QString session = c.OpenSession();
        // The access token lives 2 seconds, so after 1700 ms it is still valid but close to its
        // end, and the client has to renew it ahead of time.
        QTest::qWait(1700);
        const QString ref = c.SendInvoice(KsefTestInvoice(QStringLiteral("FV/5")), false);
        QCOMPARE(c.WaitForInvoice(session, ref).Code, 200);
        QVERIFY(c.RefreshCount() >= 1);
        // A single authentication shows that the token was renewed with a refresh and not by going
        // through the whole sign-in again.
        QCOMPARE(m_server->stats().value(QLatin1String("authentications")).toInt(), 1);
    }

    void wrongTokenIsRefused()
    {
        TKsefOptions o = options();
        o.Token = QStringLiteral("not-the-token");
        TKsefClient c(o);
        try {
            c.Authenticate();
            QFAIL("a wrong token authenticated");
        } catch (const TKsefError& e) {
            QCOMPARE(e.kind(), TKsefError::Refused);
            // The message may reach a log or the screen, so the token must not be repeated in it.
            QVERIFY(!e.message().contains(QLatin1String("not-the-token")));
        }
    }

    void untrustedCertificateIsRefused()
    {
        TKsefOptions o = options();
        // Without the CA file nothing vouches for the certificate of the local server. The
        // connection has to fail before any request is sent, hence the count of zero below.
        o.CaFile.clear();
        TKsefClient c(o);
        try {
            c.Authenticate();
            QFAIL("talked to a server whose certificate no authority vouches for");
        } catch (const TKsefError& e) {
            QCOMPARE(e.kind(), TKsefError::Unavailable);
            QVERIFY(e.message().contains(QLatin1String("certyfikat")));
        }
        QCOMPARE(m_server->stats().value(QLatin1String("requests")).toArray().size(), 0);
    }

    void cancelStopsWaiting()
    {
        m_server->control({{QStringLiteral("faults"),
                            QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/auth/challenge")},
                                                   {QStringLiteral("kind"), QStringLiteral("slow")},
                                                   {QStringLiteral("delay"), 10}}}}});
        TKsefOptions o = options();
        // Both the planted delay and this timeout are much longer than the 300 ms after which
        // Cancelled turns true, so only the cancellation can end the wait within the 5 seconds
        // checked below.
        o.TimeoutMs = 20000;
        QElapsedTimer t;
        t.start();
        o.Cancelled = [&t] { return t.elapsed() > 300; };
        TKsefClient c(o);
        try {
            c.Authenticate();
            QFAIL("not cancelled");
        } catch (const TKsefError& e) {
            QCOMPARE(e.kind(), TKsefError::Cancelled);
        }
        QVERIFY(t.elapsed() < 5000);
    }
};

QTEST_GUILESS_MAIN(TestKsefClient)
#include "tst_ksefclient.moc"
