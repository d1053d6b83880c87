/*
 * Issues invoices through TDokStore::AddDok on a MariaDB server and checks what the tables hold
 * after a success or a refusal. One database and one module fixture, built in initTestCase, serve
 * the whole run, so rows stored by one test are still there for the next, and most checks compare
 * with counts taken just before. Qt Test runs the slots in the order they are declared, and some
 * checks rely on that. The test queries use the same connection as the store, so a row left in an
 * unfinished transaction would show up in the counts.
 */
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QTest>

#include "document/currencyformat.h"
#include "document/dokleaves.h"
#include "document/dokloader.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/xmlvalues.h"
#include "storage/dokservices.h"
#include "storage/documentlist.h"
#include "storage/dokstore.h"
#include "storage/numbering.h"
#include "support/storagetest.h"

// Issuing on the private MariaDB of the build: values the columns cannot hold are refused with
// the program's own message, as on SQLite, and nothing is stored.
class TstDokStoreServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TServerDatabase> sdb;
    // Declared after `sdb`, so it is destroyed first even without cleanupTestCase: the connection
    // held by the module goes before the database it is opened on.
    std::unique_ptr<TModuleFixture> f;
    // Dereferences `f`, so it can be called only between initTestCase and cleanupTestCase.
    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

    // A one-line invoice in `waluta` at `price`, paid by transfer.
    std::unique_ptr<TDokLoader> invoice(TNumbering& numbering, const QString& waluta, const QString& price)
    {
        // The loader shares ownership of its services, but the numbering goes in as a plain
        // address. The tests declare their TNumbering before the loader, so it is destroyed after
        // it.
        auto services = std::make_shared<TDbDokServices>(f->DbMain(), nullptr, &numbering, db());
        auto loader = std::make_unique<TDokLoader>(services);
        // 30 is the document type: the scheme made for these invoices is found in `numer` under
        // `dok_typ` = 30.
        loader->OpenNew(30);
        TDokSprzedazy& d = *loader->Dok();
        d.SetOdCenBrutto(false);
        d.SetZaplaconoCalosc(false);
        d.SetWaluta(waluta);
        // The date is fixed because expected values depend on it: the 03/26 in the numbers, and
        // the 14 days to a payment date of 24 March.
        d.SetDataWyst(QDate(2026, 3, 10));
        // missingSchemeAndPaymentForm finds the `formaplatn` row by this text, so the two must
        // stay the same.
        d.SetFormaPl(1, QStringLiteral("przelew"));
        d.Nabywca().SetName(QStringLiteral("Klient"));
        d.Nabywca().SetAddress(QStringLiteral("Długa 2"));
        d.Nabywca().SetCountryCode(QStringLiteral("PL"));
        d.Towary().NewTowar(QStringLiteral("A1"), QStringLiteral("Papier"), QString(), QString(), QStringLiteral("ryza"),
                            QString(), QString(), -1, 2, Money::parse(price), false, false, 0,
                            Money::parse(QStringLiteral("0.23")), Money(), 0, Money(), QString(), QString(), ZeroDate(),
                            Money(), false);
        return loader;
    }

    QString scalar(const QString& sql)
    {
        QSqlQuery q(db());
        return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }

    // The table name is put into the text because SQL placeholders cannot stand for identifiers. A
    // failed query gives -1, which no real count can be, so a check against 0 does not pass by
    // accident.
    int count(const QString& table)
    {
        QSqlQuery q(db());
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table)) && q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(ServerParams().valid(), "the MariaDB test server is not configured: run through ctest");
        // The folder comes first, since LoadLanguageFiles takes no path of its own.
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
        ChangeLocales(QStringLiteral("PLN"));
        sdb = std::make_unique<TServerDatabase>(QStringLiteral("dokstore"));
        f = std::make_unique<TModuleFixture>();
        f->module->OpenDatabase(f->module->MainADConnection(), f->AddDef(sdb->Def()));
    }
    void cleanupTestCase()
    {
        // Same order as the members' own destruction: connection first, then database. If
        // initTestCase stopped at its first check, both pointers are empty and reset does nothing.
        f.reset();
        sdb.reset();
    }

    void unstorableValues_data()
    {
        QTest::addColumn<QString>("waluta");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        QTest::newRow("code of 33 characters") << QString(33, QLatin1Char('X')) << "40.65"
                                               << "Nieprawidłowy kod waluty dokumentu";
        QTest::newRow("amount due beyond its column") << "PLN" << "4100000000"
                                                      << "Przekroczenie zakresu wartości kwoty.";
        // A hundredth of the price above, small enough for the `dokument` row to go in. The
        // refusal comes later, so this case needs an inserted row to be taken back;
        // contentNamesItsKey uses the same price for that reason.
        QTest::newRow("payment beyond its column") << "PLN" << "41000000" << "Przekroczenie zakresu wartości kwoty.";
        QTest::newRow("ordinary") << "EUR" << "40.65" << "";
    }
    void unstorableValues()
    {
        QFETCH(QString, waluta);
        QFETCH(QString, price);
        QFETCH(QString, message);
        TNumbering numbering(db());
        auto loaderPtr = invoice(numbering, waluta, price);
        TDokLoader& loader = *loaderPtr;
        TDbDokServices services(f->DbMain(), nullptr, &numbering, db());
        const int before = count(QStringLiteral("dokument"));
        TDokStore store(db(), numbering, services, 1);
        QString error;
        try {
            // Only KvError is caught. Any other exception leaves the function and fails the test,
            // so a refusal has to arrive as the program's own error type.
            store.AddDok(loader);
        } catch (const KvError& e) {
            error = e.message();
        }
        if (message.isEmpty()) {
            QCOMPARE(error, QString());
            QCOMPARE(count(QStringLiteral("dokument")), before + 1);
            return;
        }
        QVERIFY2(error.contains(message), qPrintable(error));
        QCOMPARE(count(QStringLiteral("dokument")), before);
        // Compares with zero, not with an earlier count, so it needs a `payment` table that no
        // test has filled yet. That is why this test is declared first and its one storing row,
        // "ordinary", is added last.
        QCOMPARE(count(QStringLiteral("payment")), 0);
    }

    // With no scheme of its type the first issue makes one (its own transaction given up and begun
    // again) and numbers from 1; a payment form is rewritten only when what it records changes.
    void missingSchemeAndPaymentForm()
    {
        QSqlQuery q(db());
        // Emptied before the TNumbering is built, so whatever that object reads finds no scheme.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM `numer`")));
        TNumbering numbering(db());
        TDbDokServices services(f->DbMain(), nullptr, &numbering, db());
        TDokStore store(db(), numbering, services, 1);
        // CONCAT gives NULL as soon as one part is NULL, so an unset bank is turned into a visible
        // '<null>' and the other values stay readable.
        const QString form = QStringLiteral("SELECT CONCAT(COALESCE(`bank_id`, '<null>'), ' ', `termin`, ' ', `zapl_cal`) "
                                            "FROM `formaplatn` WHERE `tekst` = 'przelew'");
        QStringList numbers;
        // The second pass repeats bank 3, so the form has nothing new to record; the third changes
        // it. The expected rows are "3 14 0", "3 14 0" and "5 14 0", 14 being the days from 10 to
        // 24 March.
        for (int bank : {3, 3, 5}) {
            auto loader = invoice(numbering, QStringLiteral("PLN"), QStringLiteral("40.65"));
            loader->Dok()->KontoBankoweId = bank;
            loader->Dok()->SetTerminPlatnosci(QDate(2026, 3, 24));
            store.AddDok(*loader);
            numbers << loader->Dok()->Numer();
            QCOMPARE(scalar(form), QStringLiteral("%1 14 0").arg(bank));
        }
        QCOMPARE(numbers, QStringList({"F0001/03/26", "F0002/03/26", "F0003/03/26"}));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM `numer` WHERE `dok_typ` = 30")), QStringLiteral("1"));
    }

    // The GUID column is unique: a second document under a stored GUID is refused by its insert,
    // with the program's message, and leaves nothing (the counter included).
    void duplicateGuidRefused()
    {
        TNumbering numbering(db());
        TDbDokServices services(f->DbMain(), nullptr, &numbering, db());
        TDokStore store(db(), numbering, services, 1);
        auto first = invoice(numbering, QStringLiteral("PLN"), QStringLiteral("40.65"));
        store.AddDok(*first);
        const QString counter = QStringLiteral("SELECT `numer` FROM `numer` WHERE `num_id` = %1").arg(first->Dok()->NumerId);
        // Read after the first issue, so it already includes that document's number. Had the
        // refused issue kept its increment, the next invoice would skip a number.
        const QString counterBefore = scalar(counter);
        const int docs = count(QStringLiteral("dokument"));
        const int paid = count(QStringLiteral("payment"));
        auto second = invoice(numbering, QStringLiteral("PLN"), QStringLiteral("40.65"));
        // Must come before AddDok: the clash is found when the row is inserted with this value.
        second->Dok()->SetGUID(first->Dok()->GUID());
        QString error;
        try {
            store.AddDok(*second);
        } catch (const KvError& e) {
            error = e.message();
        }
        QVERIFY2(error.endsWith(QStringLiteral("Dokument o takim GUID już istnieje w bazie danych.")), qPrintable(error));
        QCOMPARE(scalar(counter), counterBefore);
        QCOMPARE(count(QStringLiteral("dokument")), docs);
        QCOMPARE(count(QStringLiteral("payment")), paid);
    }

    // The key the stored content of a row names.
    int keyInContent(int dokId)
    {
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("SELECT `fileblob` FROM `dokument` WHERE `dok_id` = %1").arg(dokId)) || !q.next())
            return -2;
        TDokLoader stored;
        stored.OpenFromStream(q.value(0).toByteArray());
        return stored.Dok()->ID();
    }

    // A document's content names its row's key: written with the row for the key it is expected
    // to get, and made again when the server gave another (after another issuer's row, a
    // removed last row, an issue rolled back after its row went in).
    void contentNamesItsKey_data()
    {
        QTest::addColumn<QString>("between");
        QTest::newRow("one after another") << "";
        QTest::newRow("another issuer's document") << "other";
        QTest::newRow("last document removed") << "removed";
        QTest::newRow("an issue failed after its row") << "failed";
    }
    void contentNamesItsKey()
    {
        QFETCH(QString, between);
        TNumbering numbering(db());
        TDbDokServices services(f->DbMain(), nullptr, &numbering, db());
        TDokStore store(db(), numbering, services, 1);
        auto first = invoice(numbering, QStringLiteral("PLN"), QStringLiteral("40.65"));
        store.AddDok(*first);
        QCOMPARE(keyInContent(first->Dok()->ID()), first->Dok()->ID());
        if (between == QLatin1String("other")) {
            // A second store takes the next key without `store` having any part in it. If the
            // first document has key 10, this one gets 11 and the later one 12.
            TDokStore other(db(), numbering, services, 1);
            auto doc = invoice(numbering, QStringLiteral("PLN"), QStringLiteral("12.00"));
            other.AddDok(*doc);
            QCOMPARE(keyInContent(doc->Dok()->ID()), doc->Dok()->ID());
        } else if (between == QLatin1String("removed")) {
            QSqlQuery q(db());
            QVERIFY(q.exec(QStringLiteral("DELETE FROM `payment` WHERE `doc_id` = %1").arg(first->Dok()->ID())));
            QVERIFY(q.exec(QStringLiteral("DELETE FROM `dokument` WHERE `dok_id` = %1").arg(first->Dok()->ID())));
        } else if (between == QLatin1String("failed")) {
            auto doc = invoice(numbering, QStringLiteral("PLN"), QStringLiteral("41000000"));
            QVERIFY_THROWS_EXCEPTION(KvError, store.AddDok(*doc));
            // Its row's key was given and is not given again.
            QCOMPARE(scalar(QStringLiteral("SELECT `AUTO_INCREMENT` - MAX(`dok_id`) FROM `information_schema`.`TABLES`, "
                                           "`dokument` WHERE `TABLE_SCHEMA` = DATABASE() AND `TABLE_NAME` = 'dokument'")),
                     QStringLiteral("2"));
        }
        const int docs = count(QStringLiteral("dokument"));
        auto second = invoice(numbering, QStringLiteral("PLN"), QStringLiteral("7.50"));
        store.AddDok(*second);
        QCOMPARE(count(QStringLiteral("dokument")), docs + 1);
        // Holds for the removed case too: InnoDB's counter does not step back when the last row is
        // deleted, so the freed key is not handed out again.
        QVERIFY(second->Dok()->ID() > first->Dok()->ID());
        QCOMPARE(keyInContent(second->Dok()->ID()), second->Dok()->ID());
        QCOMPARE(scalar(QStringLiteral("SELECT `guid` FROM `dokument` WHERE `dok_id` = %1").arg(second->Dok()->ID())),
                 second->Dok()->GUID());
    }

    // A content the server does not store whole (longer than its column holds) is refused,
    // whether the server cuts it with a warning or refuses the statement, and nothing of the
    // document stays; the server's answer to the insert tells, without reading the row back.
    // Lines of names that do not compress: the content is far beyond 64 KiB.
    std::unique_ptr<TDokLoader> bigInvoice(TNumbering& numbering)
    {
        auto big = invoice(numbering, QStringLiteral("PLN"), QStringLiteral("1.00"));
        // Each name carries two random UUIDs, 244 random bits or about 30 bytes. Over 2500 lines
        // that is some 76,000 bytes that no compression can remove, above the 65,535 a BLOB holds.
        for (int i = 0; i < 2500; ++i)
            big->Dok()->Towary().NewTowar(QStringLiteral("B%1").arg(i), QUuid::createUuid().toString() + QUuid::createUuid().toString(),
                                          QString(), QString(), QStringLiteral("ryza"), QString(), QString(), -1, 1,
                                          Money::parse(QStringLiteral("1.00")), false, false, 0,
                                          Money::parse(QStringLiteral("0.23")), Money(), 0, Money(), QString(), QString(),
                                          ZeroDate(), Money(), false);
        // QVERIFY expands to a bare return, which a function returning a pointer cannot contain,
        // hence the void lambda. A failure is recorded, but the invoice is still returned.
        [&] { QVERIFY(big->SaveToStream(false).size() > 70000); }();
        return big;
    }

    void contentCutOnTheWay_data()
    {
        QTest::addColumn<QString>("sqlMode");
        QTest::addColumn<QString>("message");
        QTest::newRow("cut with a warning") << "" << "Serwer bazy danych nie zapisał dokumentu bez zmian";
        // This word comes from the server's own error, which names the column that was too short;
        // the row above expects the program's text.
        QTest::newRow("refused by a strict server") << "STRICT_TRANS_TABLES" << "fileblob";
    }
    void contentCutOnTheWay()
    {
        QFETCH(QString, sqlMode);
        QFETCH(QString, message);
        TNumbering numbering(db());
        TDbDokServices services(f->DbMain(), nullptr, &numbering, db());
        TIssueOptions options;
        options.AutoAddTowar = false;
        TDokStore store(db(), numbering, services, 1, options);
        auto ordinary = invoice(numbering, QStringLiteral("PLN"), QStringLiteral("40.65"));
        // Issued first so that a numbering scheme exists and its `num_id` is known for the counter
        // query below.
        store.AddDok(*ordinary);
        // A column narrower than the content (as the content column was before it was widened).
        QSqlQuery narrow(db());
        // BLOB holds at most 65,535 bytes, so the contents already stored must be small.
        // largeContentIssued stores a longer one and therefore has to stay after this test.
        QVERIFY2(narrow.exec(QStringLiteral("ALTER TABLE `dokument` MODIFY `fileblob` BLOB")), qPrintable(narrow.lastError().text()));
        // A failed check returns from the function at once; the guard still restores the column,
        // without which later tests would issue into the narrow one.
        const auto widen = qScopeGuard([this] {
            QSqlQuery(db()).exec(QStringLiteral("ALTER TABLE `dokument` MODIFY `fileblob` LONGBLOB"));
        });
        auto big = bigInvoice(numbering);
        const QString counter = QStringLiteral("SELECT `numer` FROM `numer` WHERE `num_id` = %1").arg(ordinary->Dok()->NumerId);
        const QString counterBefore = scalar(counter);
        const int docs = count(QStringLiteral("dokument"));
        const int paid = count(QStringLiteral("payment"));
        QSqlQuery q(db());
        // The mode belongs to the session, and it reaches the store's insert because both use one
        // connection. An empty mode lets the server cut the value with a warning;
        // STRICT_TRANS_TABLES makes it refuse the statement.
        QVERIFY(q.exec(QStringLiteral("SET SESSION sql_mode = '%1'").arg(sqlMode)));
        QString error;
        try {
            store.AddDok(*big);
        } catch (const KvError& e) {
            error = e.message();
        }
        // Reset before the checks below, since one that fails would return and leave the mode set
        // for the following tests.
        QVERIFY(q.exec(QStringLiteral("SET SESSION sql_mode = DEFAULT")));
        QVERIFY2(error.startsWith(QStringLiteral("Wystąpił błąd podczas wprowadzania dokumentu do tabeli:")) &&
                     error.contains(message),
                 qPrintable(error));
        QVERIFY(!big->Dok()->Wystawiony());
        QCOMPARE(scalar(counter), counterBefore);
        QCOMPARE(count(QStringLiteral("dokument")), docs);
        QCOMPARE(count(QStringLiteral("payment")), paid);
        // The store goes on issuing, each content naming its key.
        auto next = invoice(numbering, QStringLiteral("PLN"), QStringLiteral("9.99"));
        // The column is still narrow here, but a one-line content fits it.
        store.AddDok(*next);
        QCOMPARE(keyInContent(next->Dok()->ID()), next->Dok()->ID());
    }

    // An invoice of a few thousand lines is issued on a server and its content comes back whole.
    void largeContentIssued()
    {
        TNumbering numbering(db());
        TDbDokServices services(f->DbMain(), nullptr, &numbering, db());
        TIssueOptions options;
        options.AutoAddTowar = false;
        TDokStore store(db(), numbering, services, 1, options);
        auto big = bigInvoice(numbering);
        store.AddDok(*big);
        QVERIFY(big->Dok()->Wystawiony());
        QCOMPARE(keyInContent(big->Dok()->ID()), big->Dok()->ID());
        // Measures the stored value, not the one in memory. Above 70000 bytes it could not have
        // fitted a BLOB, so it also shows that the column was widened again.
        QCOMPARE(LoadDocumentValue(db(), big->Dok()->ID()).size() > 70000, true);
    }
};

// Starts with a QCoreApplication, so the test runs without a display. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TstDokStoreServer)
#include "tst_dokstore_server.moc"
