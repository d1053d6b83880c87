#include <QSqlQuery>
#include <QTest>

#include "support/customerstest.h"
#include "support/storagetest.h"

// Customers as documents look them up, on SQLite.
class TstCustomers : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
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
        QVERIFY(!LoadCustomer(db(), 99));
    }

    // The case-changing functions every SQLite connection gets.
    void upperAndLower_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("result");
        QTest::newRow("upper") << "SELECT upper('zażółć gęślą jaźń')" << "ZAŻÓŁĆ GĘŚLĄ JAŹŃ";
        QTest::newRow("lower") << "SELECT lower('ZAŻÓŁĆ GĘŚLĄ JAŹŃ')" << "zażółć gęślą jaźń";
        QTest::newRow("equal regardless of case") << "SELECT upper('GOTÓWKA') = upper('gotówka')" << "1";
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
