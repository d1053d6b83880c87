/*
 * Checks VAT number lookups against a local server, over plain HTTP and TLS, and the reading of
 * replies handed in directly as XML. CheckVatNumber gets a client pointed at that server, whose
 * log of paths shows whether a request was sent at all. Numbers that cannot be checked must be
 * turned away without a request, while a failing service gives the status Unavailable and a
 * message. One server lives as long as the test object and serves all slots.
 */
#include <QtTest>

#include "document/kverror.h"
#include "masterdata/vies.h"
#include "support/servicetestserver.h"

Q_DECLARE_METATYPE(TViesStatus)

class TestVies : public QObject {
    Q_OBJECT

    ServiceTestServer server;

private slots:
    void initTestCase() { QVERIFY2(server.started(), "the local service server did not start"); }

    void answers_data()
    {
        QTest::addColumn<QString>("nip");
        QTest::addColumn<QString>("country");
        QTest::addColumn<TViesStatus>("status");
        QTest::addColumn<bool>("asked");
        // The dashes are dropped, and the missing prefix is taken from the code that begins the
        // list entry.
        QTest::newRow("valid, country prefix from the list") << "526-025-02-74" << "PL  Polska" << TViesStatus::Valid << true;
        QTest::newRow("valid with its own prefix") << "pl 5260250274" << "PL" << TViesStatus::Valid << true;
        QTest::newRow("unknown to the service") << "PL1234567890" << "PL" << TViesStatus::Invalid << true;
        // Greek VAT numbers carry the prefix EL, not the country code GR, so the code from the
        // list has to be translated.
        QTest::newRow("greek number, GR in the list") << "094014201" << "GR  Grecja" << TViesStatus::Valid << true;
        QTest::newRow("prefix differs from the country") << "DE123456789" << "PL" << TViesStatus::NotCheckable << false;
        QTest::newRow("outside the EU") << "CHE123456789" << "CH" << TViesStatus::NotCheckable << false;
        QTest::newRow("empty") << "   " << "PL" << TViesStatus::NotCheckable << false;
        QTest::newRow("prefix only") << "PL" << "PL" << TViesStatus::NotCheckable << false;
        QTest::newRow("too long") << "PL1234567890123" << "PL" << TViesStatus::NotCheckable << false;
        QTest::newRow("register down") << "DE000000000" << "DE" << TViesStatus::Unavailable << true;
        // What is not a number is not stripped down to one and sent.
        QTest::newRow("SQL-looking") << "1' OR '1'='1" << "PL" << TViesStatus::NotCheckable << false;
        // The literal is split because a hex escape takes in all hex digits that follow: unsplit,
        // \xfe would swallow 50274. The two stray bytes become replacement characters, which must
        // not be skipped to leave a plain number.
        QTest::newRow("bytes that were not UTF-8") << QString::fromUtf8("PL52602\xff\xfe" "50274") << "PL"
                                                   << TViesStatus::NotCheckable << false;
        QTest::newRow("100,000 characters") << QString(100000, QLatin1Char('7')) << "PL" << TViesStatus::NotCheckable << false;
    }
    void answers()
    {
        QFETCH(QString, nip);
        QFETCH(QString, country);
        QFETCH(TViesStatus, status);
        QFETCH(bool, asked);
        TViesClient client(server.httpBase());
        // The log grows from row to row, so only its growth during this call tells whether the
        // service was asked.
        const int before = server.log().size();
        const TViesResult r = CheckVatNumber(client, nip, country);
        QCOMPARE(r.status, status);
        QCOMPARE(server.log().size() > before, asked);
        if (status == TViesStatus::Unavailable || status == TViesStatus::NotCheckable)
            QVERIFY(!r.message.isEmpty());
        // The preparation alone, which takes no client, must already give the reason.
        if (status == TViesStatus::NotCheckable)
            QVERIFY2(!PrepareVatCheck(nip, country).reason.isEmpty(), qPrintable(r.message));
    }

    void faults_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<TViesStatus>("status");
        const QByteArray env = "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body>";
        const QByteArray end = "</env:Body></env:Envelope>";
        QTest::newRow("MS_UNAVAILABLE") << env + "<env:Fault><faultstring>MS_UNAVAILABLE</faultstring></env:Fault>" + end
                                        << TViesStatus::Unavailable;
        QTest::newRow("MS_MAX_CONCURRENT_REQ") << env + "<env:Fault><faultstring>MS_MAX_CONCURRENT_REQ</faultstring></env:Fault>" + end
                                               << TViesStatus::Unavailable;
        // The service rejects the number itself here, so asking again would not help; the two
        // faults above are passing ones and count as Unavailable.
        QTest::newRow("INVALID_INPUT") << env + "<env:Fault><faultstring>INVALID_INPUT</faultstring></env:Fault>" + end
                                       << TViesStatus::NotCheckable;
        // A reply without a verdict must not be taken for an invalid number.
        QTest::newRow("no verdict") << env + "<x/>" + end << TViesStatus::Unavailable;
        QTest::newRow("not xml") << QByteArray("<html>Bad gateway") << TViesStatus::Unavailable;
        QTest::newRow("valid false") << env + "<r xmlns=\"urn:x\"><valid>false</valid></r>" + end << TViesStatus::Invalid;
    }
    void faults()
    {
        QFETCH(QByteArray, xml);
        QFETCH(TViesStatus, status);
        QCOMPARE(ParseViesResponse(xml).status, status);
    }

    void serviceDown_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("text");
        QTest::newRow("timeout") << "http" << "w wyznaczonym czasie";
        QTest::newRow("untrusted certificate") << "https" << "certyfikat";
        QTest::newRow("nobody listening") << "http://127.0.0.1:1" << "odmówił połączenia";
    }
    void serviceDown()
    {
        QFETCH(QString, base);
        QFETCH(QString, text);
        // The words http and https stand for the local server's two addresses; other text is used
        // as the address itself.
        TViesClient client(base == QLatin1String("http") ? server.httpBase()
                           : base == QLatin1String("https") ? server.httpsBase() : base);
        // The short limit makes the timeout row end quickly: the server does not answer for the
        // number below in time.
        client.client().setTimeout(700);
        const TViesResult r = CheckVatNumber(client, QStringLiteral("PL999999999"), QStringLiteral("PL"));
        QCOMPARE(r.status, TViesStatus::Unavailable);
        QVERIFY2(r.message.contains(text), qPrintable(r.message));
    }

    void trustedTls()
    {
        TViesClient client(server.httpsBase());
        // With the server's self-signed certificate added, the address that fails in serviceDown
        // as untrusted gives an answer.
        client.client().setExtraCaCertificates(server.certificate());
        QCOMPARE(CheckVatNumber(client, QStringLiteral("5260250274"), QStringLiteral("PL")).status, TViesStatus::Valid);
    }

    void countryIndex()
    {
        const QStringList items{QStringLiteral("DE  Niemcy"), QStringLiteral("PL  Polska")};
        // A bare code and a whole list entry both find their row, while an empty text must not
        // match the first one.
        QCOMPARE(CountryIndex(QStringLiteral("PL"), items), 1);
        QCOMPARE(CountryIndex(QStringLiteral("DE  Niemcy"), items), 0);
        QCOMPARE(CountryIndex(QStringLiteral("FR"), items), -1);
        QCOMPARE(CountryIndex(QString(), items), -1);
    }
};

QTEST_GUILESS_MAIN(TestVies)
#include "tst_vies.moc"
