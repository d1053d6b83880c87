/*
 * Checks customer lookup, the customer's e-mail address, the bulk change of VAT rates in goods
 * prices and the case functions of SQL, all on one SQLite database. The database is opened and
 * filled once before the tests and shared by them, so changes made by one test stay for those
 * after it. QtTest runs the slots in the order they are declared, which puts the search tests
 * before the updates in the loading test.
 */
#include <QSqlQuery>
#include <QTest>

#include "document/kverror.h"
#include "storage/customers.h"
#include "storage/goodsprices.h"
#include "support/customerstest.h"
#include "support/storagetest.h"

// Customers as documents look them up, on SQLite.
class TstCustomers : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
    // The reference belongs to the fixture's module, so it can be used only between initTestCase
    // and cleanupTestCase.
    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

private slots:
    void initTestCase()
    {
        f = std::make_unique<TModuleFixture>();
        f->module->Startup();
        QVERIFY(f->module->MainADConnection().Connected());
        custtest::Fill(db());
    }
    void cleanupTestCase() { f.reset(); }

    void search_data() { custtest::SearchRows(); }
    void search() { custtest::CheckSearch(db()); }

    void load()
    {
        QSqlQuery q(db());
        // Customer 1 gets a term of 0 and customer 2 a term of -1, while customer 3 keeps what the
        // fill gave it. The three cover the cases a term can have: valid, negative and not set.
        QVERIFY(q.exec(QStringLiteral("UPDATE `kontrahent` SET `kraj` = 'PL', `nip` = '5260250995', `rabat` = 2.5, "
                                      "`termin` = 0 WHERE `kontr_id` = 1")));
        QVERIFY(q.exec(QStringLiteral("UPDATE `kontrahent` SET `termin` = -1 WHERE `kontr_id` = 2")));
        const std::optional<TCustomer> c = LoadCustomer(db(), 1);
        QVERIFY(c);
        QCOMPARE(c->nazwa, QStringLiteral("Piekarnia Łódź"));
        QCOMPARE(c->adres, QStringLiteral("Piotrkowska"));
        QCOMPARE(c->kraj, QStringLiteral("PL"));
        QCOMPARE(c->nip, QStringLiteral("5260250995"));
        QCOMPARE(c->rabat, Money::parse(QStringLiteral("2.5")));
        // A term of 0 days is a term; none and a negative one are not.
        QCOMPARE(c->termin, std::optional<int>(0));
        QCOMPARE(LoadCustomer(db(), 2)->termin, std::nullopt);
        QCOMPARE(LoadCustomer(db(), 3)->termin, std::nullopt);
        // An unknown id gives an empty optional, not a customer with blank fields and not an
        // exception.
        QVERIFY(!LoadCustomer(db(), 99));
    }

    // The address the mail dialog proposes and, on the user's word, keeps.
    void email()
    {
        QCOMPARE(CustomerEmail(db(), 99), std::nullopt);
        const QString address = QStringLiteral("zamówienia+biuro@example.com");
        SetCustomerEmail(db(), 2, address);
        QCOMPARE(CustomerEmail(db(), 2), std::optional<QString>(address));
        // An update that missed its WHERE clause would give customer 1 the address too. Inequality
        // is enough here, so the test does not depend on what address that customer has.
        QVERIFY(CustomerEmail(db(), 1) != std::optional<QString>(address));
    }

    // The VAT correction of goods prices changes all rates or, on a failure, none.
    void goodsVatRates()
    {
        QSqlQuery q(db());
        // The fourth row already has a rate that is the target of a change, 0.23, and must come
        // through both calls unchanged.
        for (const char* rate : {"0.22", "0.07", "0.03", "0.23"})
            QVERIFY(q.exec(QStringLiteral("INSERT INTO `tow_cena` (`towar_id`, `cena`, `jestbrutto`, `waluta`, `stawkavat`) "
                                          "VALUES (1, 10, 0, 'PLN', %1)").arg(QLatin1String(rate))));
        // Reads the rates in the order the rows were inserted. A failed query gives an empty list,
        // which cannot equal the expected four values.
        auto rates = [&] {
            QStringList out;
            if (q.exec(QStringLiteral("SELECT `stawkavat` FROM `tow_cena` ORDER BY `cena_id`")))
                while (q.next())
                    out << QString::number(q.value(0).toDouble());
            return out;
        };
        const QList<QPair<double, double>> changes = {{0.22, 0.23}, {0.07, 0.08}, {0.03, 0.05}};
        // The trigger blocks just the last pair, 0.03 to 0.05; the rows with 0.22 and 0.07 could
        // be updated without meeting it. RAISE(ABORT) undoes only the statement that caused it, so
        // changes by earlier statements have to be undone by a transaction rollback.
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER `no_five` BEFORE UPDATE ON `tow_cena` WHEN NEW.`stawkavat` = 0.05 "
                                      "BEGIN SELECT RAISE(ABORT, 'zablokowane'); END")));
        try {
            ReplaceGoodsVatRates(db(), changes);
            QFAIL("no error raised");
        } catch (const KvError& e) {
            // The message is the sentence for the user, and the database's own text, here the
            // trigger's, goes into the detail.
            QCOMPARE(e.message(), QStringLiteral("Nie udało się poprawić stawek VAT w tabeli towarów."));
            QVERIFY2(e.detail().contains(QStringLiteral("zablokowane")), qPrintable(e.detail()));
        }
        // All four old rates are back, including the two that the trigger did not block.
        QCOMPARE(rates(), QStringList({"0.22", "0.07", "0.03", "0.23"}));
        // With the trigger left in place the second call would fail like the first.
        QVERIFY(q.exec(QStringLiteral("DROP TRIGGER `no_five`")));
        ReplaceGoodsVatRates(db(), changes);
        QCOMPARE(rates(), QStringList({"0.23", "0.08", "0.05", "0.23"}));
    }

    // The case-changing functions every SQLite connection gets.
    void upperAndLower_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("result");
        // SQLite's built-in upper and lower change ASCII letters alone, so the Polish letters show
        // that the program's own functions are in use.
        QTest::newRow("upper") << "SELECT upper('zażółć gęślą jaźń')" << "ZAŻÓŁĆ GĘŚLĄ JAŹŃ";
        QTest::newRow("lower") << "SELECT lower('ZAŻÓŁĆ GĘŚLĄ JAŹŃ')" << "zażółć gęślą jaźń";
        QTest::newRow("equal regardless of case") << "SELECT upper('GOTÓWKA') = upper('gotówka')" << "1";
        // The test for NULL is made in SQL because a NULL result and an empty text both turn into
        // an empty QString.
        QTest::newRow("NULL stays NULL") << "SELECT upper(NULL) IS NULL" << "1";
        QTest::newRow("a number as text") << "SELECT upper(12)" << "12";
    }
    void upperAndLower()
    {
        QFETCH(QString, sql);
        QFETCH(QString, result);
        QSqlQuery q(db());
        QVERIFY(q.exec(sql));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), result);
    }
};

QTEST_GUILESS_MAIN(TstCustomers)
#include "tst_customers.moc"
