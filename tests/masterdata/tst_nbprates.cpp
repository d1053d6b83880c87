/*
 * Tests the exchange rate lookup against a local HTTP server instead of the real service. Results
 * are checked from two sides: what the lookup returns, and which paths the server logged
 * meanwhile. One server process serves the whole class and its log keeps growing, so tests note
 * its length first and look only at what was added. PobierzKurs() is used where a rate is
 * expected, lookup() where the failure flags and message matter.
 */
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include "document/kverror.h"
#include "masterdata/nbprates.h"
#include "support/servicetestserver.h"

class TestNbpRates : public QObject {
    Q_OBJECT

    ServiceTestServer server;

    // Makes the callback-based fetch() usable in a straight-line test. The callback writes into a
    // local variable by reference, so it has to store the result before it signals finished, and
    // the function must not return earlier.
    TKursResult lookup(TNbpRates& rates, const QString& code, const QDate& date)
    {
        TKursResult result;
        WaitForCompletion([&](std::function<void()> finished) {
            rates.fetch(code, date, [&result, finished](const TKursResult& r) {
                result = r;
                finished();
            });
        });
        return result;
    }

private slots:
    void initTestCase() { QVERIFY2(server.started(), "the local service server did not start"); }

    void baseAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https host") << "https://api.example.org" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080" << true;
        QTest::newRow("http localhost") << "http://localhost:8080/" << true;
        QTest::newRow("http outside host") << "http://api.example.org" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1" << false;
        QTest::newRow("with a query") << "https://api.example.org/?x=1" << false;
        QTest::newRow("no host") << "https://" << false;
    }
    void baseAddress()
    {
        QFETCH(QString, base);
        QFETCH(bool, accepted);
        // The constructor reports a refused address by throwing, so reaching the end of the try
        // block counts as accepted. Only the start of the message is compared.
        bool ok = true;
        try {
            TNbpRates rates(base);
        } catch (const KvError& e) {
            ok = false;
            QVERIFY(e.message().startsWith(QStringLiteral("Nieprawidłowy adres serwisu")));
        }
        QCOMPARE(ok, accepted);
    }

    // Codes that could change an address, a file name or SQL never reach the service.
    void codeCheckedFirst_data()
    {
        QTest::addColumn<QString>("code");
        // PLN has the right form of a code, yet it has to be refused just like the malformed ones.
        QTest::newRow("PLN") << "PLN";
        QTest::newRow("empty") << "";
        QTest::newRow("lower case") << "eur";
        QTest::newRow("path") << "../EUR";
        QTest::newRow("query") << "EU?";
        QTest::newRow("sql") << "E'R";
    }
    void codeCheckedFirst()
    {
        QFETCH(QString, code);
        TNbpRates rates(server.httpBase());
        // An equal length before and after proves that no request went out. This relies on the
        // server leaving the /_log requests themselves out of the log.
        const int before = server.log().size();
        const TKursResult r = lookup(rates, code, QDate(2024, 1, 8));
        QVERIFY(!r.rate);
        // A refused code is not an outage: there is no rate, but the service must not be reported
        // as unavailable either.
        QVERIFY(!r.unavailable);
        QCOMPARE(r.message, QStringLiteral("Nie mogę pobrać kursu waluty o podanym oznaczeniu."));
        QCOMPARE(server.log().size(), before);
    }

    void rateOfDayBefore_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QDate>("published");
        QTest::addColumn<QStringList>("asked");
        // The search starts on the day before the given date and skips weekends without asking.
        // For Monday 2024-01-08 it passes Sunday and Saturday and asks for Friday 2024-01-05 at
        // once.
        QTest::newRow("monday: friday first") << "EUR" << QDate(2024, 1, 8) << qint64(43480) << "004/A/NBP/2024"
                                              << QDate(2024, 1, 5) << QStringList{"2024-01-05"};
        // Monday 2024-01-01 is a holiday but not a weekend, so it costs one request that finds no
        // table. The 31st and 30th are a weekend, and the next request is for Friday 2023-12-29.
        QTest::newRow("after a holiday: back over it") << "EUR" << QDate(2024, 1, 2) << qint64(43480) << "251/A/NBP/2023"
                                                       << QDate(2023, 12, 29) << QStringList{"2024-01-01", "2023-12-29"};
        QTest::newRow("other currency") << "USD" << QDate(2024, 1, 6) << qint64(39850) << "004/A/NBP/2024"
                                        << QDate(2024, 1, 5) << QStringList{"2024-01-05"};
    }
    void rateOfDayBefore()
    {
        QFETCH(QString, code);
        QFETCH(QDate, date);
        QFETCH(qint64, rate);
        QFETCH(QString, table);
        QFETCH(QDate, published);
        QFETCH(QStringList, asked);
        TNbpRates rates(server.httpBase());
        const int before = server.log().size();
        const TKursNbp k = PobierzKurs(rates, code, date);
        QCOMPARE(k.Kurs.raw(), rate);
        QCOMPARE(k.Tabela, table);
        QCOMPARE(k.DataTabeli, published);
        // Rebuilds the full paths from the days, for example
        // /api/exchangerates/rates/a/EUR/2024-01-05/?format=json. Comparing whole lists checks the
        // order and rules out extra requests.
        QStringList expected;
        for (const QString& day : asked)
            expected << QStringLiteral("/api/exchangerates/rates/a/%1/%2/?format=json").arg(code, day);
        QCOMPARE(server.log().mid(before), expected);
    }

    void sevenWorkingDaysThenFails()
    {
        TNbpRates rates(server.httpBase());
        const int before = server.log().size();
        // The working days before 2024-01-08 are 5, 4, 3, 2 and 1 January, then 29 and 28
        // December, which makes seven requests. Running out of days gives an error without the
        // unavailable flag, as the service did answer.
        const TKursResult r = lookup(rates, QStringLiteral("CHF"), QDate(2024, 1, 8));
        QVERIFY(!r.rate);
        QVERIFY(!r.unavailable);
        QVERIFY2(r.message.contains(QStringLiteral("kod 404")), qPrintable(r.message));
        const QStringList asked = server.log().mid(before);
        QCOMPARE(asked.size(), TNbpRates::MaxAttempts);
        QVERIFY(asked.first().contains(QStringLiteral("2024-01-05")));
        QVERIFY(asked.last().contains(QStringLiteral("2023-12-28"))); // weekends skipped without a request
    }

    void serviceDown_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        // Rows with an empty base use the local server, where the currency code selects the
        // failure; the last row points at a port where no server is expected.
        QTest::newRow("server error") << "" << "ERR" << "kod odpowiedzi 503";
        QTest::newRow("timeout") << "" << "SLO" << "w wyznaczonym czasie";
        QTest::newRow("nobody listening") << "http://127.0.0.1:1" << "EUR" << "odmówił połączenia";
    }
    void serviceDown()
    {
        QFETCH(QString, base);
        QFETCH(QString, code);
        QFETCH(QString, text);
        TNbpRates rates(base.isEmpty() ? server.httpBase() : base);
        // Shortened so that the row with the slow answer ends quickly; it must be set before the
        // lookup starts.
        rates.client().setTimeout(700);
        QElapsedTimer clock;
        clock.start();
        const TKursResult r = lookup(rates, code, QDate(2024, 1, 8));
        QVERIFY(!r.rate);
        QVERIFY(r.unavailable);
        QVERIFY2(r.message.contains(text), qPrintable(r.message));
        QVERIFY(clock.elapsed() < 10000); // one bounded attempt, not seven
    }

    // The same server and request are used twice, and only the first client is given the
    // self-signed certificate. The second must therefore fail on the certificate and report the
    // service as unavailable, not the rate as missing.
    void tlsVerified()
    {
        TNbpRates trusted(server.httpsBase());
        trusted.client().setExtraCaCertificates(server.certificate());
        QCOMPARE(PobierzKurs(trusted, QStringLiteral("EUR"), QDate(2024, 1, 8)).Kurs.raw(), qint64(43480));

        TNbpRates untrusted(server.httpsBase());
        const TKursResult r = lookup(untrusted, QStringLiteral("EUR"), QDate(2024, 1, 8));
        QVERIFY(!r.rate);
        QVERIFY(r.unavailable);
        QVERIFY2(r.message.contains(QStringLiteral("certyfikat")), qPrintable(r.message));
    }

    void cachedRateNeedsNoNetwork()
    {
        QTemporaryDir dir;
        // A named connection keeps this database apart from the default one; the same name is
        // needed to remove it at the end.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cache"));
        db.setDatabaseName(dir.filePath(QStringLiteral("cache.db")));
        QVERIFY(db.open());
        {
            TNbpRates rates(server.httpBase());
            rates.setCache(&db);
            const TKursNbp first = PobierzKurs(rates, QStringLiteral("EUR"), QDate(2024, 1, 2));
            // Counted after the first lookup, which has to use the network; the second one must
            // add nothing.
            const int before = server.log().size();
            const TKursNbp again = PobierzKurs(rates, QStringLiteral("EUR"), QDate(2024, 1, 2));
            QCOMPARE(server.log().size(), before);
            QCOMPARE(again.Kurs.raw(), first.Kurs.raw());
            QCOMPARE(again.Tabela, QStringLiteral("251/A/NBP/2023"));
            QCOMPARE(again.DataTabeli, QDate(2023, 12, 29));

            // The cache answers even with the service gone.
            TNbpRates offline(QStringLiteral("http://127.0.0.1:1"));
            offline.setCache(&db);
            QCOMPARE(PobierzKurs(offline, QStringLiteral("EUR"), QDate(2024, 1, 2)).Tabela, QStringLiteral("251/A/NBP/2023"));
        }
        db.close();
        // Qt expects no QSqlDatabase object to refer to a connection that is being removed, so the
        // handle is emptied first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("cache"));
    }
};

// No GUI application is created, so the test runs without a display. The class with Q_OBJECT lives
// in a .cpp file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(TestNbpRates)
#include "tst_nbprates.moc"
