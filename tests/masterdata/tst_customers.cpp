/*
 * Checks how customers are searched, sorted, validated, saved, deleted and guarded by user rights,
 * along with order permissions, the VAT correction of goods prices and the case functions of
 * SQLite. The search, rights and group cases come from custtest, which the MariaDB test runs as
 * well; the others are written out here. Qt Test calls the slots in declaration order on one
 * database, opened and filled once, so rows stay from slot to slot. sortAndPage therefore counts
 * on exactly eight customers, and orderRights on no earlier document of type 2.
 */
#include <QSqlQuery>
#include <QUuid>
#include <QTest>

#include "document/kverror.h"
#include "masterdata/customers.h"
#include "masterdata/customertable.h"
#include "storage/documentlist.h"
#include "storage/permissions.h"
#include "masterdata/goodsprices.h"
#include "support/customerstest.h"
#include "support/storagetest.h"

// Customers as documents look them up, on SQLite.
class TstCustomers : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
    // Reaches through f, so it may be used only between initTestCase and cleanupTestCase; before
    // and after, f is null.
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
    void tableSearch_data() { custtest::SearchRows(); }
    void tableSearch() { custtest::CheckTableSearch(db()); }

    void rights()
    {
        custtest::AddUsers(db());
        custtest::CheckRights(db());
    }
    void groups() { custtest::CheckGroups(db()); }

    // Sorts along the table's orders, pages and the position of a row in them.
    void sortAndPage_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("by id") << "kontr_id" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
        // The ids are the eight rows in the expected order, so an id's index in the list is also
        // its expected position: here customer 8 is at 1.
        QTest::newRow("by symbol (index name)") << "kontr_symbol" << QList<int>{5, 8, 6, 7, 1, 3, 4, 2};
        QTest::newRow("by address") << "adres" << QList<int>{5, 6, 1, 7, 8, 3, 4, 2};
    }
    void sortAndPage()
    {
        QFETCH(QString, order);
        QFETCH(QList<int>, ids);
        const std::optional<TCustomerSort> sort = CustomerSortFromName(order);
        QVERIFY(sort);
        TCustomerQuery q(db(), TRights::All(1), *sort);
        QCOMPARE(q.Count(), 8);
        QList<int> got;
        // Pages of three start at 0, 3 and 6 and bring 3, 3 and 2 rows; joined they must give the
        // full order, so a row repeated or lost at a page border shows up.
        for (int offset = 0; offset < 8; offset += 3)
            for (const TCustomerRecord& r : q.Rows(offset, 3))
                got << r.id;
        QCOMPARE(got, ids);
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(q.PositionOf(ids[i]), i);
        QCOMPARE(q.PositionOf(99), -1);
        // An unknown name gives no value, and the query is built from the sort, not from the name
        // itself.
        QVERIFY(!CustomerSortFromName(QStringLiteral("uwagi; DROP TABLE kontrahent")));
    }

    // The customer dialog's checks, in their order.
    void recordChecks_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("nazwa");
        QTest::addColumn<QString>("adres");
        QTest::addColumn<QString>("message");
        QTest::newRow("symbol of spaces") << "   " << "Firma" << "Adres" << "Należy wpisać dowolną treść w polu \"Symbol\".";
        // Name and address are both empty, yet the message is about the name: that check comes
        // before the one of the address.
        QTest::newRow("no name") << "S" << "" << "" << "Należy wpisać dowolną treść w polu \"Nazwa\".";
        QTest::newRow("address of a line break") << "S" << "Firma" << "\r\n" << "Należy wpisać dowolną treść w polu \"Adres\".";
        QTest::newRow("symbol too long") << QString(31, QLatin1Char('x')) << "Firma" << "Adres"
                                         << "Tekst w polu \"Symbol\" jest za długi (najwyżej 30 znaków).";
        QTest::newRow("accepted") << "ŻÓŁW" << "Żółw" << "Łąkowa" << "";
    }
    void recordChecks()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, nazwa);
        QFETCH(QString, adres);
        QFETCH(QString, message);
        TCustomerRecord r;
        r.symbol = symbol;
        r.nazwa = nazwa;
        r.adres = adres;
        QCOMPARE(custtest::Refusal([&] { CheckCustomerRecord(r); }), message);
    }

    // Orders: created, opened and listed as far as the user's rights reach; other types pass.
    void orderRights()
    {
        // The orders go to users 1, 8 and 1. Listed by `dok_id` they come in that sequence, so
        // orders[1] below is the one of user 8 and orders[0] belongs to user 1.
        for (int user : {1, 8, 1}) {
            custtest::Exec(db(), QStringLiteral("INSERT INTO `dokument` (`dok_typ`, `numer`, `num_rok_mies`, `user_id`, `guid`) "
                                                "VALUES (2, ?, 202601, ?, ?)"),
                           {QStringLiteral("ZAM %1").arg(user), user, QUuid::createUuid().toString()});
        }
        // A document of type 1 that the filter on type 2 must leave out; with it counted, All
        // would give 4.
        custtest::Exec(db(), QStringLiteral("INSERT INTO `dokument` (`dok_typ`, `numer`, `num_rok_mies`, `user_id`, `guid`) "
                                            "VALUES (1, 'FV 9', 202601, 1, '{FV9}')"));
        custtest::Exec(db(), QStringLiteral("INSERT INTO `role_permission` (`perm_id`, `role_id`) VALUES (1013, 8)"));
        // Gives the number of orders listed, not their ids. The local f hides the fixture of the
        // same name, while db() still uses the fixture.
        auto ids = [&](TDokFilter::Orders orders, int owner) {
            TDokFilter f;
            f.type = 2;
            f.orders = orders;
            f.ordersOwner = owner;
            TDokListQuery q(db(), f, TDokSort::Id);
            return q.Count();
        };
        // Owner 8 is passed each time but matters only for Own: All finds 3 orders, Own the single
        // one of user 8, None nothing.
        QCOMPARE(ids(TDokFilter::Orders::All, 8), 3);
        QCOMPARE(ids(TDokFilter::Orders::Own, 8), 1);
        QCOMPARE(ids(TDokFilter::Orders::None, 8), 0);
        const QString create = QStringLiteral("Brak uprawnień: tworzenie zamówień.");
        QCOMPARE(custtest::Refusal([&] { RequireOrderCreate(db(), 8, 2); }), create);
        QCOMPARE(custtest::Refusal([&] { RequireOrderCreate(db(), 8, 1); }), QString());
        QCOMPARE(custtest::Refusal([&] { RequireOrderCreate(db(), 1, 2); }), QString());
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("SELECT `dok_id`, `user_id` FROM `dokument` WHERE `dok_typ` = 2 ORDER BY `dok_id`")));
        QList<int> orders;
        while (q.next())
            orders << q.value(0).toInt();
        // The last argument asks for editing. User 8 may view the own order but not edit it, and
        // may not even view one of user 1.
        QCOMPARE(custtest::Refusal([&] { RequireOrderAccess(db(), 8, orders[1], false); }), QString());
        QCOMPARE(custtest::Refusal([&] { RequireOrderAccess(db(), 8, orders[0], false); }),
                 QStringLiteral("Brak uprawnień: przeglądanie zamówienia."));
        QCOMPARE(custtest::Refusal([&] { RequireOrderAccess(db(), 8, orders[1], true); }),
                 QStringLiteral("Brak uprawnień: edycja zamówienia."));
        QCOMPARE(custtest::Refusal([&] { RequireOrderAccess(db(), 1, orders[0], true); }), QString());
    }

    // An issued document keeps its own copy of the buyer: deleting the customer leaves it be.
    void deleteUsedCustomer()
    {
        TCustomerRecord r;
        r.symbol = QStringLiteral("DOK");
        r.nazwa = QStringLiteral("Kupiec");
        r.adres = QStringLiteral("Rynek 1");
        const int id = SaveCustomer(db(), TRights::All(1), r);
        const QByteArray blob("<dokument><Nabywca>Kupiec</Nabywca></dokument>");
        custtest::Exec(db(), QStringLiteral("INSERT INTO `dokument` (`dok_typ`, `numer`, `num_rok_mies`, `kontr_id`, `fileblob`, `guid`) "
                                            "VALUES (1, 'FV 1/2026', 202601, ?, ?, '{A}')"),
                       {id, blob});
        DeleteCustomer(db(), TRights::All(1), id);
        QVERIFY(!LoadCustomerRecord(db(), TRights::All(1), id));
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("SELECT `fileblob`, `kontr_id` FROM `dokument` WHERE `guid` = '{A}'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toByteArray(), blob);
        // The document still holds the deleted customer's id, so `kontr_id` may point at a row
        // that no longer exists, and code that follows it has to allow for that.
        QCOMPARE(q.value(1).toInt(), id);
    }

    void load()
    {
        // Customer 1 gets a term of 0, customer 2 one of -1, and customer 3 keeps what Fill gave
        // it: the three cases compared below.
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

    // The address the mail dialog proposes and, on the user's word, keeps.
    void email()
    {
        QCOMPARE(CustomerEmail(db(), 99), std::nullopt);
        const QString address = QStringLiteral("zamówienia+biuro@example.com");
        SetCustomerEmail(db(), 2, address);
        QCOMPARE(CustomerEmail(db(), 2), std::optional<QString>(address));
        // Shows that the new address did not reach another customer's row.
        QVERIFY(CustomerEmail(db(), 1) != std::optional<QString>(address));
    }

    // The VAT correction of goods prices changes all rates or, on a failure, none.
    void goodsVatRates()
    {
        QSqlQuery q(db());
        // The fourth price already has 0.23, which is also the target of the first change; it must
        // stay as it is.
        for (const char* rate : {"0.22", "0.07", "0.03", "0.23"})
            QVERIFY(q.exec(QStringLiteral("INSERT INTO `tow_cena` (`towar_id`, `cena`, `jestbrutto`, `waluta`, `stawkavat`) "
                                          "VALUES (1, 10, 0, 'PLN', %1)").arg(QLatin1String(rate))));
        // Lists the rates in the order of insertion. A failed query gives an empty list, which
        // then fails the comparison.
        auto rates = [&] {
            QStringList out;
            if (q.exec(QStringLiteral("SELECT `stawkavat` FROM `tow_cena` ORDER BY `cena_id`")))
                while (q.next())
                    out << QString::number(q.value(0).toDouble());
            return out;
        };
        const QList<QPair<double, double>> changes = {{0.22, 0.23}, {0.07, 0.08}, {0.03, 0.05}};
        // The trigger blocks only writes of 0.05, the target of the last pair, so 0.22 and 0.07
        // may already be changed when the error comes. Finding the old rates afterwards shows that
        // the correction is undone as a whole.
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER `no_five` BEFORE UPDATE ON `tow_cena` WHEN NEW.`stawkavat` = 0.05 "
                                      "BEGIN SELECT RAISE(ABORT, 'zablokowane'); END")));
        try {
            ReplaceGoodsVatRates(db(), changes);
            QFAIL("no error raised");
        } catch (const KvError& e) {
            QCOMPARE(e.message(), QStringLiteral("Nie udało się poprawić stawek VAT w tabeli towarów."));
            QVERIFY2(e.detail().contains(QStringLiteral("zablokowane")), qPrintable(e.detail()));
        }
        QCOMPARE(rates(), QStringList({"0.22", "0.07", "0.03", "0.23"}));
        // With the trigger gone the same call goes through: 0.22 becomes 0.23, 0.07 becomes 0.08
        // and 0.03 becomes 0.05.
        QVERIFY(q.exec(QStringLiteral("DROP TRIGGER `no_five`")));
        ReplaceGoodsVatRates(db(), changes);
        QCOMPARE(rates(), QStringList({"0.23", "0.08", "0.05", "0.23"}));
    }

    // The case-changing functions every SQLite connection gets.
    void upperAndLower_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("result");
        // SQLite's own upper and lower change ASCII letters only, so the Polish letters tell
        // whether the replacements are in place on this connection.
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

// Makes a main without a GUI application. The .moc file is included below because the class with
// Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstCustomers)
#include "tst_customers.moc"
