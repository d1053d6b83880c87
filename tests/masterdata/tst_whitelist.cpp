/*
 * Exercises the white-list lookup against a local HTTPS test server, so the answers are scripted
 * and the request log can be inspected. Each test that asks a question makes its own client
 * through client(), runs WlSearch or WlCheckAccount and compares the result with its data row. The
 * server object and its growing log are shared by the whole run, so tests look at the last entry
 * or at the difference in size, not at absolute counts. The remaining tests cover the plain text
 * functions that normalise numbers and split addresses.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "document/kverror.h"
#include "masterdata/whitelist.h"
#include "support/servicetestserver.h"

class TestWhiteList : public QObject {
    Q_OBJECT

    ServiceTestServer server;
    // Holds the cache file; QTemporaryDir removes the folder when the test object is destroyed.
    QTemporaryDir dir;

    // The extra CA certificate lets TLS accept the local server. The timeout of 1500 ms is what
    // ends the slow answer in search(), so raising it lengthens that row or changes its outcome.
    std::unique_ptr<TWhiteListClient> client(const QString& cacheFile = {})
    {
        auto c = std::make_unique<TWhiteListClient>(server.httpsBase());
        c->client().setExtraCaCertificates(server.certificate());
        c->client().setTimeout(1500);
        c->setCacheFile(cacheFile);
        return c;
    }

private slots:
    // A failure in initTestCase makes QtTest skip the test functions, so a dead server gives one
    // clear message.
    void initTestCase() { QVERIFY2(server.started(), "the local service server did not start"); }

    // An empty expected value means the input is refused as a whole, not partly cleaned.
    void normalising_data()
    {
        QTest::addColumn<QString>("nip");
        QTest::addColumn<QString>("nipDigits");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("accountDigits");
        QTest::newRow("plain") << "5260250274" << "5260250274" << "61109010140000071219812874" << "61109010140000071219812874";
        QTest::newRow("spaced, PL") << "PL 526-025-02-74" << "5260250274" << "PL61 1090 1014 0000 0712 1981 2874"
                                    << "61109010140000071219812874";
        // For 526025027 the weights 6 5 7 2 3 4 5 6 7 give 169, and 169 mod 11 is 4, so a NIP
        // ending in 5 fails. The account beside it is one digit short, 25 instead of 26.
        QTest::newRow("bad check digit") << "5260250275" << "" << "6110901014000007121981287" << "";
        QTest::newRow("other country") << "DE123456789" << "" << "DE89370400440532013000" << "";
        // A letter in a digit's place is not skipped the way spaces and hyphens are.
        QTest::newRow("letters inside") << "52602502a4" << "" << "61-1090-1014-0000-0712-1981-287X" << "";
    }
    void normalising()
    {
        QFETCH(QString, nip);
        QFETCH(QString, account);
        QTEST(NormaliseWlNip(nip), "nipDigits");
        QTEST(NormaliseWlAccount(account), "accountDigits");
    }

    // The NIP selects the server's scripted answer, so each one must pass the check digit or it
    // would be refused before asking. For 1111111111 the weighted sum is 45, and 45 mod 11 is 1.
    void search_data()
    {
        QTest::addColumn<QString>("nip");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("errorCode");
        QTest::newRow("active") << "526-025-02-74" << int(TWlStatus::Active)
                                << QStringLiteral("PRZEDSIĘBIORSTWO \"ŁĄKA\" & SYN SPÓŁKA Z O.O.") << "";
        QTest::newRow("exempt") << "1234563218" << int(TWlStatus::Exempt) << QStringLiteral("JAN KOWALSKI USŁUGI") << "";
        QTest::newRow("unknown: null subject") << "7770000005" << int(TWlStatus::NotRegistered) << "" << "";
        QTest::newRow("error code") << "1111111111" << int(TWlStatus::Invalid) << "" << "WL-113";
        QTest::newRow("5xx is unavailable") << "2222222222" << int(TWlStatus::Unavailable) << "" << "";
        QTest::newRow("slow is unavailable") << "3333333333" << int(TWlStatus::Unavailable) << "" << "";
    }
    void search()
    {
        QFETCH(QString, nip);
        QFETCH(int, status);
        auto c = client();
        const TWlResult r = WlSearch(*c, nip, QDate(2026, 3, 10));
        QCOMPARE(int(r.Status), status);
        QFETCH(QString, name);
        // An answer for an unknown NIP has no subject, hence the test before the name is read.
        QCOMPARE(r.Subject ? r.Subject->Name : QString(), name);
        QTEST(r.ErrorCode, "errorCode");
        if (r.Answered()) {
            // The number is normalised before its last four digits are taken: "526-025-02-74"
            // gives 0274, where the raw text would give "2-74".
            QCOMPARE(r.RequestId, QStringLiteral("test-%1-2026-03-10").arg(NormaliseWlNip(nip).right(4)));
            QCOMPARE(r.RequestDateTime, QStringLiteral("2026-03-10 12:00:00"));
        } else {
            QVERIFY(!r.Message.isEmpty());
        }
        // Holds for failed rows too, since those requests also reached the server.
        QVERIFY(server.log().last().endsWith(QStringLiteral("?date=2026-03-10")));
    }

    void accountCheck_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("assigned");
        QTest::newRow("assigned") << "PL 61 1090 1014 0000 0712 1981 2874" << true;
        // A well-formed account that the service does not link to the NIP is an answer of false,
        // not an error.
        QTest::newRow("not assigned") << "11 1020 3040 5060 7080 9010 2030" << false;
    }
    void accountCheck()
    {
        QFETCH(QString, account);
        auto c = client();
        const TWlResult r = WlCheckAccount(*c, QStringLiteral("5260250274"), account, QDate(2026, 3, 10));
        QVERIFY2(r.Answered(), qPrintable(r.Message));
        // Checked before the dereference below; an empty optional would mean that no verdict came.
        QVERIFY(r.AccountAssigned.has_value());
        QTEST(*r.AccountAssigned, "assigned");
        QVERIFY(!r.RequestId.isEmpty());
        QVERIFY(server.log().last().contains(QStringLiteral("/bank-account/") + NormaliseWlAccount(account)));
    }

    // Input that cannot be right never costs a request of the daily limit.
    void refusedBeforeAsking()
    {
        auto c = client();
        const int before = server.log().size();
        TWlResult r = WlSearch(*c, QStringLiteral("5260250275"), QDate(2026, 3, 10));
        QCOMPARE(r.Status, TWlStatus::Invalid);
        QVERIFY(r.Message.contains(QStringLiteral("NIP")));
        // The NIP is valid here, so the account alone causes the refusal.
        r = WlCheckAccount(*c, QStringLiteral("5260250274"), QStringLiteral("12 3456"), QDate(2026, 3, 10));
        QCOMPARE(r.Status, TWlStatus::Invalid);
        QCOMPARE(server.log().size(), before);
    }

    // The same question the same day is answered from the cache, also by a new client (the
    // next start of the program); failures are not kept.
    void cachePerNipAndDay()
    {
        const QString file = dir.filePath(QStringLiteral("wl.json"));
        {
            // The inner scope destroys this client, so the next one can know the answer only from
            // the file.
            auto c = client(file);
            QCOMPARE(WlSearch(*c, QStringLiteral("5260250274"), QDate(2026, 3, 11)).Status, TWlStatus::Active);
            QCOMPARE(WlSearch(*c, QStringLiteral("2222222222"), QDate(2026, 3, 11)).Status, TWlStatus::Unavailable);
        }
        QCOMPARE(QFile(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        const int before = server.log().size();
        auto c = client(file);
        // The PL prefix shows that the cache is keyed by the normalised NIP.
        const TWlResult again = WlSearch(*c, QStringLiteral("PL5260250274"), QDate(2026, 3, 11));
        QCOMPARE(again.Status, TWlStatus::Active);
        QVERIFY(again.FromCache);
        // The request number of the first answer is kept with it, as proof of the original
        // question.
        QCOMPARE(again.RequestId, QStringLiteral("test-0274-2026-03-11"));
        QCOMPARE(server.log().size(), before);
        // Another day, and a failed question, go to the service.
        QVERIFY(!WlSearch(*c, QStringLiteral("5260250274"), QDate(2026, 3, 12)).FromCache);
        QCOMPARE(WlSearch(*c, QStringLiteral("2222222222"), QDate(2026, 3, 11)).Status, TWlStatus::Unavailable);
        QCOMPARE(server.log().size(), before + 2);
    }

    void baseAddressIsChecked()
    {
        QVERIFY_THROWS_EXCEPTION(KvError, TWhiteListClient(QStringLiteral("http://wl-api.mf.gov.pl")));
        // The trailing slash must not lead to a double slash in the address built from it.
        TWhiteListClient c(QStringLiteral("https://wl-api.mf.gov.pl/"));
        QCOMPARE(c.searchUrl(QStringLiteral("5260250274"), QDate(2026, 1, 2)).toString(),
                 QStringLiteral("https://wl-api.mf.gov.pl/api/search/nip/5260250274?date=2026-01-02"));
    }

    void addressParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        // The parts are street, house, flat, post code and city. "UL." is dropped, a missing flat
        // stays empty, and a text that cannot be split goes whole into the street.
        QTest::newRow("street, flat") << "UL. DŁUGA 2/4, 00-950 WARSZAWA" << QStringList{"DŁUGA", "2", "4", "00-950", "WARSZAWA"};
        QTest::newRow("square") << "RYNEK 1, 30-001 KRAKÓW" << QStringList{"RYNEK", "1", "", "30-001", "KRAKÓW"};
        QTest::newRow("village") << "ZAWADA 12A 34-100 WADOWICE" << QStringList{"ZAWADA", "12A", "", "34-100", "WADOWICE"};
        QTest::newRow("unsplittable") << "SKRYTKA POCZTOWA" << QStringList{"SKRYTKA POCZTOWA", "", "", "", ""};
    }
    void addressParts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        const TWlAddress a = SplitWlAddress(text);
        QCOMPARE((QStringList{a.Street, a.House, a.Flat, a.PostCode, a.City}), parts);
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include below is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWhiteList)
#include "tst_whitelist.moc"
