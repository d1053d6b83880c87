/*
 * Takes documents through creation, issuing, storing again and correction, and checks both the
 * database rows and the object in memory. A loader builds the document, TDokStore writes it, and
 * plain SQL queries look at the tables afterwards. Failures are provoked with SQLite triggers or
 * with values the store refuses; the tests then ask that nothing was left behind and, in several
 * cases, that the same document can be stored on a second try. Warnings and questions arrive
 * through TIssueUi callbacks, which answer in place of a user.
 */
#include <QSqlQuery>
#include <QTest>

#include "document/currencyformat.h"
#include "document/dokcontainer.h"
#include "document/dokkorekta.h"
#include "storage/documentlist.h"
#include "storage/payments.h"
#include "document/dokleaves.h"
#include "document/dokloader.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/variablelist.h"
#include "document/xmlvalues.h"
#include "storage/dokservices.h"
#include "storage/dokstore.h"
#include "storage/numbering.h"
#include "storage/settingscatalogue.h"
#include "storage/sqlquery.h"
#include "support/storagetest.h"

namespace {

// Takes an ASCII literal such as "40.65", so the amounts in the tests enter as decimal text
// through Money::parse and no floating-point literal is involved.
Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}

// Settings of a seller who filled in the program settings.
class Settings : public TDokServices {
public:
    // Answers three names itself and hands the caller's fallback back for any other, so a name it
    // does not know shows up as a default and not as an error. The stores in these tests are given
    // this object; the loaders are built on other services.
    QString DbString(const QString& name, const QString& fallback) const override
    {
        if (name == QLatin1String("SprzedNazwa"))
            return QStringLiteral("Sklep");
        if (name == QLatin1String("SprzedAdres"))
            return QStringLiteral("Rynek 1, Kraków");
        if (name == QLatin1String("SprzedKodKraju"))
            return QStringLiteral("PL");
        return fallback;
    }
};

QString scalar(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

// Lists a document's payment rows in the order of their keys, each as amount, currency and state,
// for example "30.00 PLN confirmed". The amount goes through Money and is printed with two
// decimals, so a comparison does not depend on how the database writes the number. A row counts as
// confirmed as soon as `confirmed` is not NULL. A query that fails gives an empty list, the same
// as a document without payments.
QStringList payments(QSqlDatabase& db, int dokId)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT `amount`, `currency`, `confirmed` IS NOT NULL FROM `payment` WHERE `doc_id` = %1 "
                          "ORDER BY `paym_id`")
               .arg(dokId));
    QStringList out;
    while (q.next())
        out << QStringLiteral("%1 %2 %3")
                   .arg(Money::fromString(q.value(0).toString()).toString(2), q.value(1).toString(),
                        q.value(2).toBool() ? QStringLiteral("confirmed") : QStringLiteral("expected"));
    return out;
}

} // namespace

class TestDokStore : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
    Settings settings;
    // Plays a user who answers Yes to every question. Warnings are dropped without a trace, so a
    // test using it learns of a refusal only from the result of Issue.
    TIssueUi yes{[](const QString&) {}, [](const QString&) { return true; }};

    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

    // The loader's services of the open database: numbering schemes are created as in the program.
    std::shared_ptr<TDokServices> services()
    {
        // The numbering object is made on the current connection and passed on as a bare pointer,
        // so it is kept in a member and not in a local variable.
        m_numbering = std::make_unique<TNumbering>(db());
        return std::make_shared<TDbDokServices>(f->DbMain(), nullptr, m_numbering.get(), db());
    }
    // Declared after the fixture, so it is destroyed before the module whose connection it was
    // built on; cleanup() keeps the same order by hand.
    std::unique_ptr<TNumbering> m_numbering;

    // Builds an invoice that is not yet issued, with `paid` as the amount already paid. The total
    // follows from its single line: 2 x 40.65 = 81.30 net, and 81.30 x 1.23 = 99.999, rounded to
    // 100.00. Tests compare against that 100.00 and against numbers ending in /03/26, so a change
    // of price, quantity, rate or date here breaks them.
    std::unique_ptr<TDokLoader> invoice(const char* paid = "0")
    {
        auto loader = std::make_unique<TDokLoader>(services());
        loader->OpenNew(30);
        TDokSprzedazy& d = *loader->Dok();
        d.SetOdCenBrutto(false);
        // With the paid-in-full mark off, the amount set next decides what stays due: 30 paid
        // leaves 70.00 of 100.00.
        d.SetZaplaconoCalosc(false);
        d.SetZaplacono(m(paid));
        d.SetDataWyst(QDate(2026, 3, 10));
        d.SetFormaPl(1, QStringLiteral("przelew"));
        d.Sprzedawca().SetName(QStringLiteral("Sklep"));
        d.Sprzedawca().SetAddress(QStringLiteral("Rynek 1"));
        d.Sprzedawca().SetCountryCode(QStringLiteral("PL"));
        d.Nabywca().SetName(QStringLiteral("Klient"));
        d.Nabywca().SetAddress(QStringLiteral("Długa 2"));
        d.Nabywca().SetCountryCode(QStringLiteral("PL"));
        // The line starts without a goods record, so its TowID() is negative until the store finds
        // or adds one. masterDataStoredOnce and failureAtEveryStep rely on that.
        d.Towary().NewTowar(QStringLiteral("A1"), QStringLiteral("Papier"), QString(), QString(), QStringLiteral("ryza"),
                            QString(), QString(), -1, 2, m("40.65"), false, false, 0, m("0.23"), Money(), 0, Money(),
                            QString(), QString(), ZeroDate(), Money(), false);
        return loader;
    }

private slots:
    void initTestCase()
    {
        // KV_SOURCE_DIR is a string macro that the compiler joins with the path, so the language
        // files come from the source tree whatever the working directory is. The folder has to be
        // set before the files are loaded.
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
    }
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // what another one stored. Tests rely on it when they expect a COUNT(*) of 0 or 1, or the key
    // 1 for the first document.
    void init()
    {
        ChangeLocales(QStringLiteral("PLN"));
        f = std::make_unique<TModuleFixture>();
        f->module->Startup();
        QVERIFY(f->module->MainADConnection().Connected());
    }
    void cleanup()
    {
        m_numbering.reset();
        f.reset();
    }

    // Reports the program's error text instead of an unhandled exception.
    void runGuarded(const std::function<void()>& body)
    {
        // Qt Test runs only slots without parameters, so this one is a helper although it stands
        // among the tests. A test macro that fails inside `body` leaves just the lambda and
        // control comes back here, which is why callers make runGuarded their last statement.
        try {
            body();
        } catch (const KvError& e) {
            // Line breaks in the message become slashes, so the failure stays on one line of the
            // test log.
            QFAIL(qPrintable(QString(e.message() + QStringLiteral(" | ") + e.detail()).replace(QStringLiteral("\r\n"), QStringLiteral(" / "))));
        }
    }

    // A new document's paid state follows its payment form: the dictionary's word where it has
    // one, else paid only for a form paid on the spot; its account is the form's, else the first.
    void newDocumentPaymentDefaults_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<int>("termDays");
        QTest::addColumn<QString>("account");
        // The one form the test itself adds to the dictionary, with account 8, 21 days and not
        // paid. The other rows expect the first account and 14 days. The account text is the
        // bank's name and the number joined by a line break.
        QTest::newRow("transfer in the dictionary") << "przelew" << false << 21 << "Bank B\n22 2222";
        QTest::newRow("transfer not in the dictionary") << "przelew bankowy" << false << 14 << "Bank A\n11 1111";
        QTest::newRow("cash") << QStringLiteral("gotówka") << true << 14 << "Bank A\n11 1111";
        QTest::newRow("no form: the setting") << "" << true << 14 << "Bank A\n11 1111";
    }
    void newDocumentPaymentDefaults()
    {
        QFETCH(QString, form);
        QFETCH(bool, paid);
        QFETCH(int, termDays);
        QFETCH(QString, account);
        QSqlQuery q(db());
        // The accounts are replaced by two known ones, so the first account can only be the one
        // with key 7.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM `bank`")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO `bank` (`bank_id`, `nazwa`, `bank`, `konto`) VALUES "
                                      "(7, 'A', 'Bank A', '11 1111'), (8, 'B', 'Bank B', '22 2222')")));
        QVERIFY(AddPaymentForm(db(), QStringLiteral("przelew"), 8, -1, QString(), false, 21, true) > 0);
        // Hides the member of the same name: the loader reads the default payment form from this
        // in-memory store and the dictionary and accounts from the open database.
        TMemorySettings settings;
        settings.SetStr(QStringLiteral("DokFormaPlatnosci"), form);
        TDokLoader loader(std::make_shared<TDbDokServices>(&settings, nullptr, nullptr, db()));
        loader.OpenNew(30);
        const TDokSprzedazy& d = *loader.Dok();
        QCOMPARE(d.ZaplaconoCalosc(), paid);
        QCOMPARE(d.TerminPl(), d.DataWyst().addDays(termDays));
        QCOMPARE(d.KontoBankowe(), account);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM `bank`")));
    }

    // A new document's seller and standing remark come from the database settings; a setting the
    // database lacks takes its catalogue default. Every VAT invoice kind carries the MP flag.
    void sellerFromSettings_data()
    {
        QTest::addColumn<int>("typ");
        QTest::newRow("VAT invoice") << 30;
        QTest::newRow("margin invoice") << 32;
        QTest::newRow("internal invoice") << 34;
    }
    void sellerFromSettings()
    {
        QFETCH(int, typ);
        // Hides the db() helper. The services get this store and no database connection, so
        // whatever is not set here has to come from the settings catalogue.
        TMemorySettings db;
        db.SetStr(QStringLiteral("SprzedNazwa"), QStringLiteral("Sklep"));
        db.SetBool(QStringLiteral("SprzedVATMP"), true);
        TDokLoader loader(std::make_shared<TDbDokServices>(&db, nullptr, nullptr));
        loader.OpenNew(typ);
        auto* d = dynamic_cast<TDokFakturaVAT*>(loader.Dok());
        QVERIFY(d);
        QCOMPARE(d->StalaUwaga(), FindSetting(TSettingStore::DbMain, QStringLiteral("DokStalaUwaga"))->Default.toString());
        // Without this the comparison above would also hold for two empty strings.
        QVERIFY(!d->StalaUwaga().isEmpty());
        QVERIFY(!d->IsMP()); // the seller is filled when the window shows the document
        FillSellerFromSettings(loader.Services(), *d);
        QVERIFY(d->IsMP());
        QCOMPARE(d->Sprzedawca().Name(), QStringLiteral("Sklep"));
        QCOMPARE(d->Sprzedawca().InfoText(), FindSetting(TSettingStore::DbMain, QStringLiteral("SprzedInfo"))->Default.toString());

        // A similar document fills its seller at once.
        loader.OpenSimilarTo(*d, 0);
        // Read from the loader again and not through d, which was the source of the new document.
        // FillSellerFromSettings is not called this time, so the flag has to be there as soon as
        // OpenSimilarTo returns.
        QVERIFY(dynamic_cast<TDokFakturaVAT*>(loader.Dok())->IsMP());
    }

    // Issuing itself keeps what the next document takes over, in the stores it is given: the
    // window and the command-line tool give theirs.
    void issueWritesRememberedSettings()
    {
        TNumbering numbering(db());
        TDokStore store(db(), numbering, settings, 1);
        // Two separate stores show which setting goes where: the place of issue and the issuer's
        // name to the first, the last numbering scheme and the reverse-charge switch to the
        // second.
        TMemorySettings dbMain;
        TMemorySettings regMain;
        store.SetRememberIn(&dbMain, &regMain);
        auto loader = invoice();
        TDokSprzedazy& d = *loader->Dok();
        // Quotes, an ampersand, a percent sign and an underscore must come back unchanged, which
        // they would not if the text were escaped twice or treated as a pattern on the way.
        d.SetMiejsceWyst(QStringLiteral("Łódź & \"Zdrój\""));
        d.SetWystawil(QStringLiteral("Anna_100%"));
        // The invoice has no OO line, so this brings up the question that questions() tests; `yes`
        // answers it and issuing goes on.
        d.SetReverseCharge(true);
        QCOMPARE(store.Issue(*loader, yes), TIssueResult::Issued);
        QCOMPARE(dbMain.GetStr(QStringLiteral("DokMiejsceWyst")), QStringLiteral("Łódź & \"Zdrój\""));
        QCOMPARE(dbMain.GetStr(QStringLiteral("SprzedWystawil")), QStringLiteral("Anna_100%"));
        QCOMPARE(regMain.GetInt(QStringLiteral("LastNumerId")), d.NumerId);
        // Shows that the key was really written, since a value read alone does not tell a stored
        // one from a default.
        QVERIFY(regMain.Find(QStringLiteral("ReverseCharge")));
        QCOMPARE(regMain.GetBool(QStringLiteral("ReverseCharge")), true);
    }

    // The body is a plain private method, which Qt Test does not run on its own; only this wrapper
    // is a test, and a KvError from the body becomes a readable failure. The next two slots follow
    // the same pattern.
    void issueStoresEverything()
    {
        runGuarded([this] { issueStoresEverythingBody(); });
    }
    void failedIssueLeavesNothing()
    {
        runGuarded([this] { failedIssueLeavesNothingBody(); });
    }
    void correctionAndNoPaymentTypes()
    {
        runGuarded([this] { correctionAndNoPaymentTypesBody(); });
    }

private:
    // Follows one invoice through its life in the database: issued with 30 of 100 paid, read back
    // from the stored content, paid off, then stored again with a new remark. The steps share one
    // row and one loader, so each depends on those before it.
    void issueStoresEverythingBody()
    {
        TNumbering numbering(db());
        TDokStore store(db(), numbering, settings, 1);
        auto loader = invoice("30");
        TDokStore::TRemembered remembered;
        // The hook reports what the next document should take over. Its argument is copied, so the
        // scheme can be compared after Issue has returned.
        store.OnRemember = [&](const TDokStore::TRemembered& r) { remembered = r; };
        // Issuing gives the document a new GUID, so the one it had while being prepared is kept
        // here for comparison.
        const QString oldGuid = loader->Dok()->GUID();
        QCOMPARE(store.Issue(*loader, yes), TIssueResult::Issued);
        TDokSprzedazy& d = *loader->Dok();
        QVERIFY(d.Wystawiony());
        QVERIFY(d.GUID() != oldGuid);
        QVERIFY(!d.Modified());
        QVERIFY(d.NumerId >= 0);
        QCOMPARE(remembered.LastNumerId, d.NumerId);
        const int id = d.ID();
        QCOMPARE(scalar(db(), QStringLiteral("SELECT `numer` FROM `dokument` WHERE `dok_id` = %1").arg(id)), d.Numer());
        // `dozaplaty` stays at the full 100.00 whatever was paid, while `pozdozapl` holds what is
        // left after the 30.
        QCOMPARE(Money::fromString(scalar(db(), QStringLiteral("SELECT `dozaplaty` FROM `dokument` WHERE `dok_id` = %1").arg(id))),
                 m("100.00"));
        QCOMPARE(Money::fromString(scalar(db(), QStringLiteral("SELECT `pozdozapl` FROM `dokument` WHERE `dok_id` = %1").arg(id))),
                 m("70.00"));
        // Paid 30 of 100: a confirmed row and an expected one.
        QCOMPARE(payments(db(), id), (QStringList{QStringLiteral("30.00 PLN confirmed"), QStringLiteral("70.00 PLN expected")}));
        // Master data: the goods, the customer, the unit and the payment form were added.
        QVERIFY(d.Towary().Item(0)->TowID() > 0);
        QVERIFY(d.Nabywca().ID > 0);
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `jm` WHERE `tekst` = 'ryza'")), QStringLiteral("1"));
        // The stored XML reads back as the same document.
        QSqlQuery q(db());
        q.exec(QStringLiteral("SELECT `fileblob` FROM `dokument` WHERE `dok_id` = %1").arg(id));
        QVERIFY(q.next());
        // Reading stored content takes only its bytes, so this loader is made without services.
        TDokLoader back;
        back.OpenFromStream(q.value(0).toByteArray());
        QCOMPARE(back.Dok()->GUID(), d.GUID());
        QCOMPARE(back.Dok()->ID(), id);
        QCOMPARE(back.Dok()->Numer(), d.Numer());
        QCOMPARE(back.Dok()->DoZaplaty(), m("100.00"));

        // Paying a confirmed rest and recomputing.
        q.exec(QStringLiteral("UPDATE `payment` SET `confirmed` = '2026-03-11' WHERE `doc_id` = %1").arg(id));
        // Both rows now have a confirmation date, so 30 + 70 covers the 100 due and nothing
        // remains. The update above went past the store, so `pozdozapl` is stale until it is
        // computed again.
        store.RecomputeRemaining(id);
        QCOMPARE(Money::fromString(scalar(db(), QStringLiteral("SELECT `pozdozapl` FROM `dokument` WHERE `dok_id` = %1").arg(id))),
                 Money());

        // Stored again under the same row.
        d.SetUwagi(QStringLiteral("poprawka"));
        // The document already has its row, so the same call now gives Updated and the table still
        // holds one document.
        QCOMPARE(store.Issue(*loader, yes), TIssueResult::Updated);
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `dokument`")), QStringLiteral("1"));
        q.exec(QStringLiteral("SELECT `fileblob` FROM `dokument` WHERE `dok_id` = %1").arg(id));
        QVERIFY(q.next());
        back.OpenFromStream(q.value(0).toByteArray());
        QCOMPARE(back.Dok()->Uwagi(), QStringLiteral("poprawka"));
    }

    // Compares the state before and after a failed attempt on two sides: counter and row counts in
    // the database, issued mark and goods key in the document object. Both must return to what
    // they were for the retry at the end to get the right number.
    void failedIssueLeavesNothingBody()
    {
        TNumbering numbering(db());
        TDokStore store(db(), numbering, settings, 1);
        auto first = invoice();
        QCOMPARE(store.Issue(*first, yes), TIssueResult::Issued);
        // Read for the scheme that numbered the first invoice. The second one has the same type,
        // so a number lost to the failure would show here.
        const QString counterBefore = scalar(db(), QStringLiteral("SELECT `numer` FROM `numer` WHERE `num_id` = %1").arg(first->Dok()->NumerId));
        const QString docsBefore = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `dokument`"));
        const QString goodsBefore = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `towar`"));
        const QString paymentsBefore = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `payment`"));

        // A document whose GUID is already stored fails after numbering and master data.
        auto second = invoice();
        second->Dok()->SetGUID(first->Dok()->GUID());
        const int towIdBefore = second->Dok()->Towary().Item(0)->TowID();
        try {
            // AddDok is called directly because Issue gives the document a new GUID, and the
            // copied one would then no longer collide.
            store.AddDok(*second);
            QFAIL("no error");
        } catch (const KvError& e) {
            QCOMPARE(e.message(), QStringLiteral("Wystąpił błąd podczas wprowadzania dokumentu do tabeli:\r\n"
                                                 "Dokument o takim GUID już istnieje w bazie danych."));
        }
        QVERIFY(!second->Dok()->Wystawiony());
        QCOMPARE(second->Dok()->Towary().Item(0)->TowID(), towIdBefore);
        QCOMPARE(scalar(db(), QStringLiteral("SELECT `numer` FROM `numer` WHERE `num_id` = %1").arg(first->Dok()->NumerId)),
                 counterBefore);
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `dokument`")), docsBefore);
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `towar`")), goodsBefore);
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `payment`")), paymentsBefore);
        // The window keeps the document for another try, which succeeds with the next number.
        second->Dok()->SetGUID(TDokument::NewGUID());
        store.AddDok(*second);
        QVERIFY(second->Dok()->Wystawiony());
        // Exactly one above the first invoice: the failed attempt has used up no number.
        QCOMPARE(second->Dok()->Num_num, first->Dok()->Num_num + 1);
    }

private slots:
    // The database fails at each write of the issuing transaction in turn: afterwards it holds the
    // whole document or nothing of it, and the document stays ready for another try.
    // The row goes in with its content made for the key it is expected to get; when the last
    // document was removed (a key is never given twice) it gets another, and its content is made
    // again and written over.
    void failureAtEveryStep_data()
    {
        // `trigger` is the event part of a CREATE TRIGGER statement and so names the write that is
        // to fail. `lastRemoved` makes the new row get a key other than the expected one.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("lastRemoved");
        QTest::newRow("numbering scheme") << "BEFORE UPDATE ON `numer`" << false;
        QTest::newRow("goods record") << "BEFORE INSERT ON `towar`" << false;
        QTest::newRow("goods price") << "BEFORE INSERT ON `tow_cena`" << false;
        QTest::newRow("customer") << "BEFORE INSERT ON `kontrahent`" << false;
        QTest::newRow("unit") << "BEFORE INSERT ON `jm`" << false;
        QTest::newRow("document row") << "BEFORE INSERT ON `dokument`" << false;
        // Needs a removed document: only then is the content written a second time, and without
        // that UPDATE the trigger would not fire.
        QTest::newRow("document text written again under the key given") << "BEFORE UPDATE ON `dokument`" << true;
        QTest::newRow("payment row") << "BEFORE INSERT ON `payment`" << false;
        QTest::newRow("payment row, after a removed document") << "BEFORE INSERT ON `payment`" << true;
    }
    void failureAtEveryStep()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, lastRemoved);
        runGuarded([&] {
            TNumbering numbering(db());
            TDokStore store(db(), numbering, settings, 1);
            // Storing a document and deleting it with plain SQL leaves the document and payment
            // tables empty while key 1 is used up. Its goods, customer and unit stay behind, so
            // the counts taken below do not all start from zero.
            if (lastRemoved) {
                auto removed = invoice();
                store.AddDok(*removed);
                QSqlQuery del(db());
                QVERIFY(del.exec(QStringLiteral("DELETE FROM `payment`")));
                QVERIFY(del.exec(QStringLiteral("DELETE FROM `dokument`")));
            }
            auto loader = invoice("10");
            const QStringList tables{"dokument", "payment", "towar", "tow_cena", "kontrahent", "jm", "formaplatn"};
            auto counts = [&] {
                QStringList c;
                for (const QString& t : tables)
                    c << scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(t));
                // The counters of all schemes are part of the snapshot, because a number taken and
                // not given back would leave every row count as it was.
                c << scalar(db(), QStringLiteral("SELECT group_concat(`numer`) FROM `numer`"));
                return c;
            };
            const QStringList before = counts();
            QSqlQuery q(db());
            // RAISE(ABORT) undoes just the statement that fired the trigger and leaves the
            // transaction open, so the earlier writes disappear only if the store rolls them back
            // itself.
            QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER `kv_fail` %1 BEGIN SELECT RAISE(ABORT, 'awaria'); END").arg(trigger)));
            bool failed = false;
            try {
                store.AddDok(*loader);
            } catch (const KvError& e) {
                failed = true;
                // The same heading is expected whichever write failed, numbering and master data
                // included.
                QVERIFY(e.message().startsWith(QStringLiteral("Wystąpił błąd podczas wprowadzania dokumentu do tabeli:")));
            }
            QVERIFY(failed);
            QVERIFY(!loader->Dok()->Wystawiony());
            // Keys found or given during the attempt must be taken off the objects again. One left
            // behind could name a goods or customer row that the rollback removed, and the next
            // try would refer to it.
            QCOMPARE(loader->Dok()->Towary().Item(0)->TowID(), -1);
            QCOMPARE(loader->Dok()->Nabywca().ID, -1);
            QCOMPARE(counts(), before);
            QVERIFY(q.exec(QStringLiteral("DROP TRIGGER `kv_fail`")));
            store.AddDok(*loader);
            QVERIFY(loader->Dok()->Wystawiony());
            QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `dokument`")), QStringLiteral("1"));
            // 10 paid of 100 gives one confirmed row and one expected row.
            QCOMPARE(payments(db(), loader->Dok()->ID()).size(), 2);
            // The stored content names the key of its row, and the row is the one the document has.
            QSqlQuery row(db());
            QVERIFY(row.exec(QStringLiteral("SELECT `dok_id`, `fileblob` FROM `dokument`")) && row.next());
            QCOMPARE(row.value(0).toInt(), loader->Dok()->ID());
            // Key 1 went to the removed document, so the new row gets 2. It is 2 and not 3 even
            // after the failed attempt, because SQLite's key counter is rolled back along with the
            // row.
            QCOMPARE(row.value(0).toInt(), lastRemoved ? 2 : 1);
            TDokLoader stored;
            stored.OpenFromStream(row.value(1).toByteArray());
            QCOMPARE(stored.Dok()->ID(), row.value(0).toInt());
            // The stored text must be the one made for the key finally given, not a first version
            // that names the expected key.
            QCOMPARE(DokContainer::DecompressDbValue(row.value(1).toByteArray()), loader->XmlBytes(false));
        });
    }

    // SQLite gives no answer saying that a value arrived whole, so the row's content is read back
    // in place and compared byte for byte with what was sent: a row whose content the database
    // changed on the way (here a trigger) is not issued and leaves nothing behind, whether the
    // content went in with the row or was written again under the key the row got.
    void readBackCheck_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("lastRemoved");
        // A properly compressed text, but another one, written as an SQL blob literal. It unpacks
        // without an error, so only a comparison with what was sent can tell the difference.
        const QString other = QStringLiteral("X'%1'").arg(
            QString::fromLatin1(DokContainer::CompressDbValue("<?xml version=\"1.0\"?><x/>").toHex()));
        // Drops the last byte: a value of 500 bytes would be left with 499.
        const QString cut = QStringLiteral("substr(NEW.`fileblob`, 1, length(NEW.`fileblob`) - 1)");
        QTest::newRow("cut short, with the row") << cut << false;
        QTest::newRow("another text, with the row") << other << false;
        QTest::newRow("cut short, written again") << cut << true;
        // Three bytes that were never compressed, so the check also has to cope with content that
        // cannot be unpacked.
        QTest::newRow("not compressed, written again") << "X'010203'" << true;
    }
    void readBackCheck()
    {
        QFETCH(QString, damage);
        QFETCH(bool, lastRemoved);
        runGuarded([&] {
            TNumbering numbering(db());
            TDokStore store(db(), numbering, settings, 1);
            QSqlQuery q(db());
            if (lastRemoved) {
                auto removed = invoice();
                store.AddDok(*removed);
                QVERIFY(q.exec(QStringLiteral("DELETE FROM `payment`")));
                QVERIFY(q.exec(QStringLiteral("DELETE FROM `dokument`")));
            }
            // After a removed document the trigger below waits for the UPDATE, so the content that
            // goes in with the row stays whole and only the second write is damaged. The trigger's
            // own UPDATE does not set it off again, since SQLite triggers do not recurse by
            // default. Its condition on `fileblob` limits it to a row that still holds what was
            // just sent.
            auto loader = invoice("10");
            // The content written with the row, or only the one written again, is damaged.
            QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER `kv_damage` AFTER %1 ON `dokument` BEGIN "
                                          "UPDATE `dokument` SET `fileblob` = %2 WHERE `dok_id` = NEW.`dok_id` "
                                          "AND `fileblob` = NEW.`fileblob`; END")
                               .arg(lastRemoved ? QStringLiteral("UPDATE OF `fileblob`") : QStringLiteral("INSERT"),
                                    damage)));
            // Stays empty if AddDok raises nothing, and then the check of its ending fails.
            QString error;
            try {
                store.AddDok(*loader);
            } catch (const KvError& e) {
                error = e.message();
            }
            // Only the ending is compared, which leaves room for the general heading that AddDok
            // puts before its errors.
            QVERIFY2(error.endsWith(QStringLiteral("Błąd. Dokument nieprawidłowo zapisany. Zapisana treść różni się od "
                                                   "dokumentu.")),
                     qPrintable(error));
            QVERIFY(!loader->Dok()->Wystawiony());
            QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `dokument`")), QStringLiteral("0"));
            QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `payment`")), QStringLiteral("0"));
            QVERIFY(q.exec(QStringLiteral("DROP TRIGGER `kv_damage`")));
            // With the trigger gone the same loader is stored as it is, without being prepared
            // again.
            store.AddDok(*loader);
            QVERIFY(loader->Dok()->Wystawiony());
            QSqlQuery row(db());
            QVERIFY(row.exec(QStringLiteral("SELECT `fileblob` FROM `dokument`")) && row.next());
            QCOMPARE(DokContainer::DecompressDbValue(row.value(0).toByteArray()), loader->XmlBytes(false));
        });
    }

    // Kept statements: the same text asked for while its statement is still being read gets one
    // of its own; a connection closed and opened again prepares afresh; failures are the driver's
    // text under the given message.
    void cachedStatements()
    {
        runGuarded([&] {
            QSqlQuery q(db());
            // An ordinary table, not a temporary one: it must still be there after the connection
            // is closed and opened again below.
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE `t` (`a` INTEGER)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO `t` VALUES (1), (2)")));
            const QString sql = QStringLiteral("SELECT `a` FROM `t` WHERE `a` >= ? ORDER BY `a`");
            QStringList pairs;
            {
                // The outer query is in the middle of its rows when the inner one asks for the
                // same text. A shared statement would be bound to the new value and lose the outer
                // position. With separate ones, outer 1 meets 1 and 2, and outer 2 meets only 2,
                // which gives "11", "12" and "22".
                TCachedQuery outer(db(), sql, {1});
                while (outer->next()) {
                    TCachedQuery inner(db(), sql, {outer->value(0)});
                    while (inner->next())
                        pairs << outer->value(0).toString() + inner->value(0).toString();
                }
            }
            QCOMPARE(pairs, QStringList({"11", "12", "22"}));
            {
                // The same text again, now with nobody reading it: it has to take the new value 2
                // and start from its first row, whatever the loops above left behind.
                TCachedQuery again(db(), sql, {2});
                QVERIFY(again->next());
                QCOMPARE(again->value(0).toInt(), 2);
            }
            TAnyDacModule& module = *f->module;
            // The blocks above have ended the life of their queries before the connection closes.
            // A statement prepared on the old connection cannot serve the new one, and the query
            // that follows would fail if it were handed out again.
            module.CloseDatabase(module.MainADConnection());
            module.OpenDatabase(module.MainADConnection(), QString());
            {
                TCachedQuery reopened(db(), sql, {0});
                QVERIFY(reopened->next());
                QCOMPARE(reopened->value(0).toInt(), 1);
            }
            QString error;
            try {
                // The driver's text takes the place of %1, so the message has to begin with the
                // given words and also name the column that does not exist.
                TCachedQuery bad(db(), QStringLiteral("SELECT `nope` FROM `t`"), {}, QStringLiteral("Nie można odczytać: %1"));
            } catch (const KvError& e) {
                error = e.message();
            }
            QVERIFY2(error.startsWith(QStringLiteral("Nie można odczytać: ")) && error.contains(QStringLiteral("nope")),
                     qPrintable(error));
        });
    }

    // Every refusal, question and storing guard of issuing, with its message: a warning refuses,
    // a question answered No stops, a guard of storing again raises the error.
    void checks_data()
    {
        // Each row describes one document. `situation` says what is done to the database or the
        // document beforehand, and an empty `message` means the check has to pass without a
        // warning or a question.
        QTest::addColumn<int>("typ");
        QTest::addColumn<QString>("buyerCC");
        QTest::addColumn<QString>("buyerNip");
        QTest::addColumn<QString>("formaPl");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("reverseCharge");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        // One message covers two cases, a buyer outside the Union and a buyer in the seller's own
        // country; the rows below try both.
        const QString eu = QStringLiteral("Kod kraju nabywcy spoza Unii Europejskiej lub taki sam jak kod kraju sprzedawcy. "
                                          "Dokument nie może być wystawiony.");
        // Heading of errors raised while a stored row is being updated, with the reason after it.
        // A document that was never issued is refused with the reason alone.
        const QString update = QStringLiteral("Wystąpił błąd podczas wprowadzania dokumentu do tabeli. Treść błędu:\r\n");
        QTest::newRow("no payment form") << 30 << "PL" << "" << "" << "0.23" << false << ""
                                         << "Nie podano formy płatności. Dokument nie może być wystawiony.";
        QTest::newRow("receipt needs no form") << 10 << "PL" << "" << "" << "0.23" << false << "" << "";
        QTest::newRow("no buyer country") << 30 << "" << "" << "przelew" << "0.23" << false << ""
                                          << "Nie podano kraju kontrahenta. Dokument nie może być wystawiony.";
        QTest::newRow("EU invoice to Poland") << 31 << "PL" << "PL1234563218" << "przelew" << "0" << false << "" << eu;
        QTest::newRow("EU invoice, VAT number of another country") << 31 << "DE" << "FR12345678901" << "przelew" << "0"
                                                                   << false << ""
                                                                   << "Kod kraju nabywcy nie odpowiada krajowi numeru VAT. Dokument nie może być wystawiony.";
        // Greek VAT numbers begin with EL while the country code is GR, so a plain comparison of
        // the two would refuse a correct invoice.
        QTest::newRow("EU invoice to Greece with an EL number") << 31 << "GR" << "EL123456789" << "przelew" << "0" << false
                                                                << "" << "";
        // Country and VAT number agree here, which leaves the rate as the only reason to refuse.
        // The other EU invoice rows use a rate of 0, so that this message cannot get in their way.
        QTest::newRow("EU invoice charging VAT") << 31 << "DE" << "DE123456789" << "przelew" << "0.23" << false << ""
                                                 << "Faktura UE (WDT) nie powinna naliczać podatku VAT.";
        QTest::newRow("MOSS outside the EU") << 35 << "US" << "" << "przelew" << "0.23" << false << "" << eu;
        QTest::newRow("MOSS buyer in the seller's country") << 35 << "PL" << "" << "przelew" << "0.23" << false << "" << eu;
        QTest::newRow("MOSS buyer in another EU country") << 35 << "DE" << "" << "przelew" << "0.23" << false << "" << "";
        QTest::newRow("duplicate number") << 30 << "PL" << "" << "przelew" << "0.23" << false << "duplicate"
                                          << "Dokument o takim samym numerze był już wystawiony. Czy chcesz mimo tego "
                                             "dodać dokument do bazy danych z jednakowym numerem?";
        // The stored invoice has type 30 and this document type 34, so the equal number raises no
        // question: a number counts as taken only within its type.
        QTest::newRow("same number, other type") << 34 << "PL" << "" << "przelew" << "0.23" << false << "duplicate" << "";
        QTest::newRow("reverse charge without an OO line") << 30 << "PL" << "" << "przelew" << "0.23" << true << ""
                                                           << "Dokument ma włączoną informację \"Odwrotne obciążenie\", lecz nie "
                                                              "zawiera żadnej pozycji towarowej ze stawką \"OO\". Czy chcesz "
                                                              "mimo tego dodać dokument do bazy danych?";
        QTest::newRow("OO line with reverse charge") << 30 << "PL" << "" << "przelew" << "OO" << true << "" << "";
        QTest::newRow("storing a document never issued") << 30 << "PL" << "" << "przelew" << "0.23" << false << "not issued"
                                                         << "Nie można modyfikować dokumentu. Brak takiego dokumentu w bazie.";
        QTest::newRow("storing a document whose row is gone") << 30 << "PL" << "" << "przelew" << "0.23" << false
                                                              << "row gone"
                                                              << update + "Nie można modyfikować dokumentu. Brak takiego "
                                                                          "dokumentu w bazie.";
        QTest::newRow("storing a document of another database") << 30 << "PL" << "" << "przelew" << "0.23" << false
                                                                << "other guid"
                                                                << update + "Nie można modyfikować dokumentu. Bieżący dokument "
                                                                            "pochodzi z innej bazy danych niż dokument w "
                                                                            "Twojej bazie.";
    }
    void checks()
    {
        QFETCH(int, typ);
        QFETCH(QString, buyerCC);
        QFETCH(QString, buyerNip);
        QFETCH(QString, formaPl);
        QFETCH(QString, rate);
        QFETCH(bool, reverseCharge);
        QFETCH(QString, situation);
        QFETCH(QString, message);
        runGuarded([&] {
            TNumbering numbering(db());
            TDokStore store(db(), numbering, settings, 1);
            TDokLoader loader(services());
            loader.OpenNew(typ);
            TDokSprzedazy& d = *loader.Dok();
            d.Sprzedawca().SetName(QStringLiteral("Sklep"));
            d.Sprzedawca().SetAddress(QStringLiteral("Rynek 1"));
            d.Sprzedawca().SetCountryCode(QStringLiteral("PL"));
            d.Nabywca().SetName(QStringLiteral("Klient"));
            d.Nabywca().SetAddress(QStringLiteral("Adres"));
            d.Nabywca().SetCountryCode(buyerCC);
            d.Nabywca().SetNIP(buyerNip);
            d.SetFormaPl(1, formaPl);
            // OO is not a number, so it goes in as the special Money value that stands in the
            // place of a rate; the other rates are parsed from their text.
            const Money vat = rate == QLatin1String("OO") ? VatCode::ReverseCharge : m(rate.toLatin1().constData());
            d.Towary().NewTowar(QString(), QStringLiteral("X"), QString(), QString(), QStringLiteral("szt."), QString(),
                                QString(), -1, 1, m("10"), false, false, 0, vat, Money(), 0, Money(), QString(), QString(),
                                ZeroDate(), Money(), false);
            d.SetReverseCharge(reverseCharge);
            if (situation == QLatin1String("duplicate")) {
                // An invoice stored earlier under the number this document shows.
                QSqlQuery q(db());
                // A bare row is enough to clash. It gets a GUID of its own, so the number is what
                // the check has to notice and not a repeated GUID.
                q.prepare(QStringLiteral("INSERT INTO `dokument` (`dok_typ`, `numer`, `num_rok_mies`, `guid`) "
                                         "VALUES (30, ?, 202603, ?)"));
                q.addBindValue(d.Numer());
                q.addBindValue(TDokument::NewGUID());
                QVERIFY(q.exec());
            }
            QString said;
            // Warnings and questions end up in one string. A question is noted only if nothing was
            // said before it, and it is answered No, so a document that raises one must not pass.
            TIssueUi ui{[&](const QString& w) { said = w; }, [&](const QString& question) {
                            if (said.isEmpty())
                                said = question;
                            return false;
                        }};
            // The situations about storing again begin with "not", "row" and "other"; "duplicate"
            // and the empty one go on to the plain check below.
            if (situation.startsWith(QLatin1String("not")) || situation.startsWith(QLatin1String("row")) ||
                situation.startsWith(QLatin1String("other"))) {
                // The document has to be acceptable in itself, so that the error caught below
                // comes from storing and not from a mistake in the test data.
                QVERIFY(store.CheckForIssue(d, ui));
                // Without AddDok the document has no row at all. In the other two cases it is
                // stored first, and then either its row is deleted or its GUID is changed, so that
                // it no longer matches the row under its key.
                if (situation != QLatin1String("not issued"))
                    store.AddDok(loader);
                if (situation == QLatin1String("row gone"))
                    QVERIFY(QSqlQuery(db()).exec(QStringLiteral("DELETE FROM `dokument`")));
                if (situation == QLatin1String("other guid"))
                    d.SetGUID(TDokument::NewGUID());
                try {
                    store.UpdateDok(loader);
                } catch (const KvError& e) {
                    said = e.message();
                }
                QCOMPARE(said, message);
                return;
            }
            const bool ok = store.CheckForIssue(d, ui);
            QCOMPARE(said, message);
            // The answer and the message have to agree: silence goes with acceptance, and any
            // warning or question answered No goes with a refusal.
            QCOMPARE(ok, message.isEmpty());
        });
    }

    // A No has two outcomes: given to the final confirmation it makes Issue return Cancelled,
    // given to a doubt raised by the checks it makes it return Refused. In both cases the document
    // stays unissued.
    void questions()
    {
        TNumbering numbering(db());
        TDokStore store(db(), numbering, settings, 1);
        auto loader = invoice();
        QStringList asked;
        TIssueUi no{[](const QString&) {}, [&](const QString& q) {
                        asked << q;
                        return false;
                    }};
        QCOMPARE(store.Issue(*loader, no), TIssueResult::Cancelled);
        // Exactly one question is expected, so the checks that come before the confirmation have
        // nothing to ask about this invoice.
        QCOMPARE(asked, QStringList{QStringLiteral("Czy dokument jest już na pewno przygotowany i chcesz go teraz wystawić?")});
        QVERIFY(!loader->Dok()->Wystawiony());
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `dokument`")), QStringLiteral("0"));
        // Reverse charge without an OO line.
        loader->Dok()->SetReverseCharge(true);
        asked.clear();
        // The doubt about the missing OO line is raised before the final confirmation, so it is
        // the first question recorded, and the No already ends the attempt there.
        QCOMPARE(store.Issue(*loader, no), TIssueResult::Refused);
        QVERIFY(asked.first().startsWith(QStringLiteral("Dokument ma włączoną informację \"Odwrotne obciążenie\"")));
    }

    // A document file names the scheme of the database it came from, here one of margin invoices.
    // Opening it adds no scheme; issuing numbers it in a scheme of its own type.
    void fileNamingAnotherScheme_data()
    {
        QTest::addColumn<QString>("named");
        QTest::newRow("scheme of another type") << "margin";
        QTest::newRow("no scheme") << "none";
        QTest::newRow("unknown scheme") << "unknown";
    }
    void fileNamingAnotherScheme()
    {
        QFETCH(QString, named);
        runGuarded([&] {
            // Made before the schemes are deleted, because opening a new document may create one,
            // and the test later expects the margin scheme to be the only row.
            auto loader = invoice();
            QSqlQuery q(db());
            QVERIFY(q.exec(QStringLiteral("DELETE FROM `numer`")));
            TNumbering numbering(db());
            // A scheme of type 32 with its counter at 2, in the same month as the invoice. If the
            // invoice were numbered in it, the counter would move on and the new number would
            // begin with FM; both are checked at the end.
            TNumerRow margin;
            margin.symbol = QStringLiteral("Marża");
            margin.dok_typ = 32;
            margin.prefix = QStringLiteral("FM");
            margin.numer = 2;
            margin.sufix = QStringLiteral("/%m/%r");
            margin.last_month = 3;
            margin.last_year = 2026;
            numbering.Insert(margin);
            // The key is known once Insert has returned. Adding 100 gives a key that does not
            // exist, since this scheme is the only row in the table.
            loader->Dok()->NumerId = named == QLatin1String("margin") ? margin.num_id
                                     : named == QLatin1String("none") ? -1
                                                                      : margin.num_id + 100;
            loader->Dok()->SetNumer(QStringLiteral("FM0002/03/26"));
            const QString file = f->dir.filePath(QStringLiteral("faktura.kv2"));
            QVERIFY(loader->SaveToFile(file, false));

            TDokLoader opened(services());
            opened.OpenFromFile(file);
            QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `numer`")), QStringLiteral("1"));

            TDokStore store(db(), numbering, settings, 1);
            QCOMPARE(store.Issue(opened, yes), TIssueResult::Issued);
            // The first number of a new scheme of type 30, with month 03 and year 26 taken from
            // the invoice's date. The FM number saved in the file is given up.
            QCOMPARE(opened.Dok()->Numer(), QStringLiteral("F0001/03/26"));
            QCOMPARE(scalar(db(), QStringLiteral("SELECT `numer` FROM `numer` WHERE `num_id` = %1").arg(margin.num_id)),
                     QStringLiteral("2"));
            QCOMPARE(scalar(db(), QStringLiteral("SELECT `dok_typ` FROM `numer` WHERE `num_id` = %1").arg(opened.Dok()->NumerId)),
                     QStringLiteral("30"));
        });
    }

    // Values the columns of the document row cannot hold are refused before anything is stored,
    // the same on every database (SQLite would keep them as they are).
    void unstorableValues_data()
    {
        QTest::addColumn<QString>("waluta");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        const QString range = QStringLiteral("Przekroczenie zakresu wartości kwoty.");
        // Covers codes of the wrong length, with a digit, in lower case or empty; the rows that
        // pass use three capital letters.
        const QString currency = QStringLiteral("Nieprawidłowy kod waluty dokumentu");
        QTest::newRow("ordinary") << "EUR" << "40.65" << "";
        QTest::newRow("code of 33 characters") << QString(33, QLatin1Char('X')) << "40.65" << currency;
        QTest::newRow("code of two letters") << "EU" << "40.65" << currency;
        QTest::newRow("code with a digit") << "EU1" << "40.65" << currency;
        QTest::newRow("lower-case code") << "eur" << "40.65" << currency;
        QTest::newRow("empty code") << "" << "40.65" << currency;
        // Two pieces at 23 %: the amount due has 11 digits, the row holds 10.
        QTest::newRow("amount due beyond its column") << "PLN" << "4100000000" << range;
        // The amount due fits (9 digits) but its payment row holds 8.
        QTest::newRow("payment beyond its column") << "PLN" << "41000000" << range;
        // 2 x 40650406.50 = 81300813.00 net, and with 23 % added 99999999.99, the highest amount
        // with eight digits before the point. By the same sum 41000000 gives 100860000.00, with
        // nine digits, and 4100000000 gives 10086000000.00, with eleven.
        QTest::newRow("largest payment that fits") << "PLN" << "40650406.50" << "";
    }
    void unstorableValues()
    {
        QFETCH(QString, waluta);
        QFETCH(QString, price);
        QFETCH(QString, message);
        TNumbering numbering(db());
        TDokStore store(db(), numbering, settings, 1);
        auto loader = invoice();
        loader->Dok()->SetWaluta(waluta);
        loader->Dok()->Towary().Item(0)->SetCena(m(price.toLatin1().constData()));
        QString error;
        try {
            store.AddDok(*loader);
        } catch (const KvError& e) {
            error = e.message();
        }
        if (message.isEmpty()) {
            QCOMPARE(error, QString());
            QVERIFY(loader->Dok()->Wystawiony());
            // Stored again: the same check passes for the row it wrote.
            store.UpdateDok(*loader);
            return;
        }
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(error.size() < 300);
        QVERIFY(!loader->Dok()->Wystawiony());
        // Goods and customers are counted too, since a refused document must not leave its master
        // data behind.
        for (const char* table : {"dokument", "payment", "towar", "kontrahent"})
            QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(QLatin1String(table))),
                     QStringLiteral("0"));
    }

    // Units and payment forms are looked up regardless of the case of Polish letters: two
    // documents spelling one differently add one row.
    void dictionariesIgnorePolishCase_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // SQLite's own case folding covers only ASCII letters, so Ó and ó count as different
        // there. Both pairs contain such a letter, and a lookup left to the database alone would
        // add a second row.
        QTest::newRow("payment form") << "formaplatn" << "GOTÓWKA" << "gotówka";
        QTest::newRow("unit") << "jm" << "MIESIĄC" << "miesiąc";
    }
    void dictionariesIgnorePolishCase()
    {
        QFETCH(QString, table);
        QFETCH(QString, first);
        QFETCH(QString, second);
        runGuarded([&] {
            TNumbering numbering(db());
            TDokStore store(db(), numbering, settings, 1);
            // Asks for both spellings at once, so the result is 1 whichever of them was stored,
            // and 2 if the second document added its own.
            const QString count = QStringLiteral("SELECT COUNT(*) FROM `%1` WHERE `tekst` IN ('%2', '%3')").arg(table, first, second);
            for (const QString& text : {first, second}) {
                auto loader = invoice();
                if (table == QLatin1String("jm"))
                    loader->Dok()->Towary().Item(0)->SetJM(1, text);
                else
                    loader->Dok()->SetFormaPl(1, text);
                QCOMPARE(store.Issue(*loader, yes), TIssueResult::Issued);
            }
            QCOMPARE(scalar(db(), count), QStringLiteral("1"));
            QCOMPARE(store.FindPaymentForm(QStringLiteral("przelew")), store.FindPaymentForm(QStringLiteral("PRZELEW")));
        });
    }

    // Issuing the same lines and buyer again (the same file twice) stores each goods item and the
    // customer once; a line that differs only in case is another item.
    void masterDataStoredOnce()
    {
        runGuarded([&] {
            TNumbering numbering(db());
            TDokStore store(db(), numbering, settings, 1);
            QList<int> towIds;
            QList<int> buyerIds;
            for (int i = 0; i < 2; ++i) {
                auto loader = invoice();
                // Each pass starts from a new document whose line has no key, so equal keys after
                // both passes can only come from the store finding the existing record.
                QVERIFY(loader->Dok()->Towary().Item(0)->TowID() < 0);
                QCOMPARE(store.Issue(*loader, yes), TIssueResult::Issued);
                towIds << loader->Dok()->Towary().Item(0)->TowID();
                buyerIds << loader->Dok()->Nabywca().ID;
            }
            QCOMPARE(towIds.at(1), towIds.at(0));
            QCOMPARE(buyerIds.at(1), buyerIds.at(0));
            QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `kontrahent`")), QStringLiteral("1"));
            const QString goods = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `towar`"));
            auto loader = invoice();
            TTowar& line = *loader->Dok()->Towary().Item(0);
            // "Papier" becomes "PAPIER". Units and payment forms ignore case but goods do not, so
            // this line gets a record of its own and the count grows by one.
            line.SetNazwa(1, line.Nazwa1().toUpper());
            QCOMPARE(store.Issue(*loader, yes), TIssueResult::Issued);
            QVERIFY(line.TowID() != towIds.at(0));
            QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `towar`")).toInt(), goods.toInt() + 1);
        });
    }

    // A payment form records the bank account, the term and "paid in full" of the document last
    // issued with it; a buyer with a term of its own leaves the form's term as it was.
    void paymentFormRecorded_data()
    {
        // The first four columns describe the second issue; the first one uses account 3, 14 days,
        // not paid in full and no term of the buyer's own. `stored` is the form's record
        // afterwards, as account, term and paid mark.
        QTest::addColumn<int>("bank");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("paidInFull");
        QTest::addColumn<int>("buyerTerm");
        QTest::addColumn<QString>("stored");
        QTest::newRow("issued again as it stands") << 3 << 14 << false << 0 << "3 14 0";
        QTest::newRow("another bank account") << 5 << 14 << false << 0 << "5 14 0";
        // An account of -1 means none and is stored as NULL, replacing the 3 recorded before.
        QTest::newRow("no bank account") << -1 << 14 << false << 0 << "<null> 14 0";
        QTest::newRow("paid in full") << 3 << 14 << true << 0 << "3 14 1";
        QTest::newRow("another term") << 3 << 30 << false << 0 << "3 30 0";
        // Account 5 replaces 3, but the document's 30 days are not taken over: with a buyer's term
        // of 21 set, the form keeps its 14.
        QTest::newRow("buyer's own term") << 5 << 30 << false << 21 << "5 14 0";
    }
    void paymentFormRecorded()
    {
        QFETCH(int, bank);
        QFETCH(int, days);
        QFETCH(bool, paidInFull);
        QFETCH(int, buyerTerm);
        QFETCH(QString, stored);
        runGuarded([&] {
            TNumbering numbering(db());
            TDokStore store(db(), numbering, settings, 1);
            // The term is given in days and turned into a date counted from the day of issue, so
            // 14 days after 2026-03-10 becomes 2026-03-24.
            auto issue = [&](int bankId, int term, bool full, int ownTerm) {
                auto loader = invoice();
                TDokSprzedazy& d = *loader->Dok();
                d.KontoBankoweId = bankId;
                d.SetTerminPlatnosci(d.DataWyst().addDays(term));
                d.SetZaplaconoCalosc(full);
                d.Nabywca().Termin = ownTerm;
                QCOMPARE(store.Issue(*loader, yes), TIssueResult::Issued);
            };
            // Joining anything with NULL gives NULL, so COALESCE is needed to keep a missing
            // account from blanking the whole text.
            const QString form = QStringLiteral(
                "SELECT COALESCE(CAST(`bank_id` AS CHAR), '<null>') || ' ' || `termin` || ' ' || `zapl_cal` "
                "FROM `formaplatn` WHERE `tekst` = 'przelew'");
            issue(3, 14, false, 0);
            // Confirms the starting state, so that what is read after the second issue can be put
            // down to that issue alone.
            QCOMPARE(scalar(db(), form), QStringLiteral("3 14 0"));
            issue(bank, days, paidInFull, buyerTerm);
            QCOMPARE(scalar(db(), form), stored);
        });
    }

    // A bilingual document keeps the form's translation in its language, rewritten when it changes.
    void paymentFormTranslation()
    {
        runGuarded([&] {
            TNumbering numbering(db());
            TDokStore store(db(), numbering, settings, 1);
            // GROUP_CONCAT joins all rows of the language, so a translation added beside the old
            // one, and not written over it, would show up as two entries.
            const QString translation = QStringLiteral(
                "SELECT GROUP_CONCAT(`jezyk` || ':' || `tekst`) FROM `formatplatnl` WHERE `forma_id` = "
                "(SELECT `forma_id` FROM `formaplatn` WHERE `tekst` = 'przelew') AND `jezyk` = '%1'")
                                            .arg(LangCode(1));
            // The three passes cover a new translation, the same one again, and a changed one.
            for (const QString& text : {QStringLiteral("Überweisung"), QStringLiteral("Überweisung"),
                                        QStringLiteral("Banküberweisung")}) {
                auto loader = invoice();
                loader->Dok()->SetJezyk(1);
                // Text 1 is still the "przelew" set by invoice(), under which the query finds the
                // form; text 2 holds the translation.
                loader->Dok()->SetFormaPl(2, text);
                QCOMPARE(store.Issue(*loader, yes), TIssueResult::Issued);
                QCOMPARE(scalar(db(), translation), LangCode(1) + QLatin1Char(':') + text);
            }
        });
    }

    // An issued document stored again is checked the same way.
    void unstorableCurrencyOnUpdate()
    {
        TNumbering numbering(db());
        TDokStore store(db(), numbering, settings, 1);
        auto loader = invoice();
        store.AddDok(*loader);
        loader->Dok()->SetWaluta(QString(33, QLatin1Char('X')));
        // The document was stored once without trouble, so the refusal has to come from UpdateDok
        // itself. The row must keep the PLN it was issued with.
        QVERIFY_THROWS_EXCEPTION(KvError, store.UpdateDok(*loader));
        QCOMPARE(scalar(db(), QStringLiteral("SELECT `waluta` FROM `dokument`")), QStringLiteral("PLN"));
    }

private:
    // Issues an invoice, a correction of it and a receipt, in that order: the correction copies
    // the invoice and moves the stock of its goods, and the receipt borrows the invoice's seller
    // and lines.
    void correctionAndNoPaymentTypesBody()
    {
        TNumbering numbering(db());
        TDokStore store(db(), numbering, settings, 1);
        auto inv = invoice();
        QCOMPARE(store.Issue(*inv, yes), TIssueResult::Issued);
        // Stock of the goods record now known: give it a quantity and correct the invoice.
        QSqlQuery q(db());
        const int towId = inv->Dok()->Towary().Item(0)->TowID();
        // The stock is set only after the invoice has been issued, so the later figure shows the
        // correction's effect alone: 10 + 1 = 11.
        q.exec(QStringLiteral("UPDATE `towar` SET `ilosc` = 10 WHERE `towar_id` = %1").arg(towId));
        TDokLoader kor(services());
        kor.OpenNew(230);
        // The correction begins as a copy of the invoice and then states how the line should have
        // been: the quantity set next is the corrected one, not the difference.
        kor.Dok()->Assign(inv->Dok());
        kor.Dok()->Towary().Item(0)->SetIlosc(1); // 2 -> 1: one piece comes back
        QCOMPARE(store.Issue(kor, yes), TIssueResult::Issued);
        // Compared as a number, so the result does not depend on how many decimals the database
        // prints.
        QCOMPARE(scalar(db(), QStringLiteral("SELECT `ilosc` FROM `towar` WHERE `towar_id` = %1").arg(towId)).toDouble(), 11.0);
        // The corrected line is worth 1 x 40.65 x 1.23 = 49.9995, rounded to 50.00, against 100.00
        // on the invoice. The difference of -50.00 is stored as a payment still expected.
        QCOMPARE(payments(db(), kor.Dok()->ID()), QStringList{QStringLiteral("-50.00 PLN expected")});

        // The corrected invoice is no longer stored again: the correction refers to what was issued.
        QString warned;
        // Says Yes to every question as `yes` does, but keeps the warning. The refusal below can
        // therefore not come from an unanswered doubt, and its text can be checked.
        TIssueUi warn{[&](const QString& m) { warned = m; }, [](const QString&) { return true; }};
        inv->Dok()->SetUwagi(QStringLiteral("zmiana po korekcie"));
        // Issuing a stored document again gives Updated as a rule, as it does for the correction
        // further down; here the existing correction stands in the way, and the warning has to
        // name its number.
        QCOMPARE(store.Issue(*inv, warn), TIssueResult::Refused);
        QVERIFY2(warned.startsWith(QStringLiteral("Do tej faktury wystawiono korektę ") + kor.Dok()->Numer()),
                 qPrintable(warned));
        TDokLoader stored;
        // The refused remark is still in the object in memory, so the stored content is loaded
        // into a separate document to see that the row was left alone.
        stored.OpenFromStream(LoadDocumentValue(db(), inv->Dok()->ID()));
        QVERIFY(stored.Dok()->Uwagi() != QStringLiteral("zmiana po korekcie"));
        // The correction itself may still be stored again.
        kor.Dok()->SetUwagi(QStringLiteral("poprawiona korekta"));
        QCOMPARE(store.Issue(kor, yes), TIssueResult::Updated);

        TDokLoader receipt(services());
        // No payment form is set on this document; the checks ask for one on an invoice but let a
        // receipt of type 10 pass without it.
        receipt.OpenNew(10);
        receipt.Dok()->Sprzedawca().Assign(&inv->Dok()->Sprzedawca());
        receipt.Dok()->Nabywca().SetCountryCode(QStringLiteral("PL"));
        receipt.Dok()->Towary().Assign(&inv->Dok()->Towary());
        QCOMPARE(store.Issue(receipt, yes), TIssueResult::Issued);
        // The receipt is issued but gets no payment rows, unlike the invoice and the correction.
        QCOMPARE(payments(db(), receipt.Dok()->ID()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDokStore)
#include "tst_dokstore.moc"
