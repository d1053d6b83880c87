/*
 * Saves, changes and deletes rows of the dictionary tables and checks that the currency formats
 * and VAT rates used by documents follow them. The slots share one database and run in declaration
 * order: the seed rows are counted first, and the slot that deletes a unit and a payment form
 * comes last. InstallDictionaryServices replaces services shared by the whole process, so the
 * slots that call it set the default currency formats again at their end.
 */
#include <QSqlQuery>
#include <QTest>

#include "document/kverror.h"
#include "document/lang.h"
#include "masterdata/doklists.h"
#include "document/currencyformat.h"
#include "document/vatrates.h"
#include "masterdata/dictionaries.h"
#include "support/storagetest.h"

Q_DECLARE_METATYPE(TDictKind)

// The small dictionaries as their windows change them, on a new SQLite database with its seed rows.
class TstDictionaries : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

    // A failed statement or an empty result gives -1, which no COUNT(*) returns, so it cannot pass
    // for a count of 0.
    int count(const QString& sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<TModuleFixture>();
        f->module->Startup();
        QVERIFY(f->module->MainADConnection().Connected());
    }
    void cleanupTestCase() { f.reset(); }

    void seedRowsInOrder()
    {
        const QList<TDictRow> vat = LoadDictRows(db(), TDictKind::Vat);
        // Holds only before servicesFollowTheTables, which leaves an extra rate of 0.12 in the
        // table.
        QCOMPARE(vat.size(), 11);
        QCOMPARE(vat.first().key.toDouble(), -4.0); // by rate ascending
        // Rates below 0, such as the -4 sorted first, are special entries that cannot be changed;
        // the highest rate can.
        QVERIFY(!DictRowChangeable(TDictKind::Vat, vat.first()));
        QVERIFY(DictRowChangeable(TDictKind::Vat, vat.last()));
        QCOMPARE(LoadDictRows(db(), TDictKind::Waluta).first().values.first().toString(), QStringLiteral("BYN")); // by code
    }

    void rowsRefused_data()
    {
        QTest::addColumn<TDictKind>("kind");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("message");
        // Values stand in the order of the dictionary's fields; for a rate these are the value,
        // the enabled flag, the short label and the description. The upper bound is excluded, so 1
        // itself is refused.
        QTest::newRow("rate of 1") << TDictKind::Vat << QVariantList{"1", true, "100%", "sto"}
                                   << "W polu wartość należy wpisać liczbę dziesiętną pomiędzy 0 a 1.";
        QTest::newRow("negative rate") << TDictKind::Vat << QVariantList{"-0,1", true, "x", "x"}
                                       << "W polu wartość należy wpisać liczbę dziesiętną pomiędzy 0 a 1.";
        QTest::newRow("rate without a label") << TDictKind::Vat << QVariantList{"0,19", true, " ", "19%"}
                                              << "Należy wpisać \"Skrótowy opis stawki\".";
        QTest::newRow("account without a number") << TDictKind::Bank << QVariantList{"Główne", "Bank", ""}
                                                   << "Musisz podać nazwę konta oraz numer rachunku.";
        QTest::newRow("currency code with a quote") << TDictKind::Waluta << QVariantList{"E'R", "x", "x", 0, 0, " ", ","}
                                                     << "Oznaczenie waluty to trzy wielkie litery kodu ISO, np. EUR.";
    }
    void rowsRefused()
    {
        QFETCH(TDictKind, kind);
        QFETCH(QVariantList, values);
        QFETCH(QString, message);
        // An empty key asks for a new row. The rows are counted on both sides of the call, so one
        // stored in spite of the error would be noticed.
        const int before = LoadDictRows(db(), kind).size();
        try {
            SaveDictRow(db(), kind, QVariant(), values);
            QFAIL("stored");
        } catch (const KvError& e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(LoadDictRows(db(), kind).size(), before);
    }

    void addChangeDelete()
    {
        // The decimal comma is accepted, and the key of the saved row is returned for later calls.
        // The row is looked up between 0.194 and 0.196, since a stored fraction need not equal
        // 0.195 exactly.
        const QVariant rate = SaveDictRow(db(), TDictKind::Vat, QVariant(), {"0,195", true, "19,5%", "19,5 % test"});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM vat WHERE stawka > 0.194 AND stawka < 0.196")), 1);
        DeleteDictRow(db(), TDictKind::Vat, rate);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM vat WHERE stawka > 0.194 AND stawka < 0.196")), 0);

        const QVariant id = SaveDictRow(db(), TDictKind::Bank, QVariant(), {"Główne \"PLN\" & 100%", "Bank_1", "PL 12 3456"});
        // With the key of the first call the same row is changed: the account number turns from PL
        // 12 3456 into PL 99, while the quotes, ampersand and percent sign come back untouched.
        SaveDictRow(db(), TDictKind::Bank, id, {"Główne \"PLN\" & 100%", "Bank_1", "PL 99"});
        const QList<TDictRow> banks = LoadDictRows(db(), TDictKind::Bank);
        QCOMPARE(banks.last().values, (QVariantList{"Główne \"PLN\" & 100%", "Bank_1", "PL 99"}));

        // The last argument files the remark under 2: it is listed for 2 and not for 1. Without
        // that argument the list is empty after the deletion.
        const QVariant remark = SaveDictRow(db(), TDictKind::Uwaga, QVariant(), {QVariant(), "S1", "Treść"}, 2);
        QCOMPARE(LoadDictRows(db(), TDictKind::Uwaga, 2).size(), 1);
        QCOMPARE(LoadDictRows(db(), TDictKind::Uwaga, 1).size(), 0);
        DeleteDictRow(db(), TDictKind::Uwaga, remark);
        QCOMPARE(LoadDictRows(db(), TDictKind::Uwaga).size(), 0);
    }

    // What a user changes in the tables is what documents see.
    void servicesFollowTheTables()
    {
        QSqlQuery q(db());
        // A doubled ampersand in the table stands for one in the symbol.
        QVERIFY(q.exec(QStringLiteral("UPDATE waluta SET symbol = 'E&&', decimalsep = '', format = 1 WHERE oznaczenie = 'EUR'")));
        SaveDictRow(db(), TDictKind::Vat, QVariant(), {"0,12", true, "12%", "dwanaście"});
        InstallDictionaryServices(db());
        const std::optional<TCurrencyFormat> eur = CurrencyFormats()->Find(QStringLiteral("eur"));
        QVERIFY(eur);
        QCOMPARE(eur->Symbol, QStringLiteral("E&"));
        QCOMPARE(eur->Format, 1);
        QCOMPARE(eur->DecimalSep, QLatin1Char(' ')); // empty separator: a space
        QVERIFY(!CurrencyFormats()->Find(QStringLiteral("XYZ")));
        // Money keeps four decimal places in its raw number, so 1200 is the rate 0.12.
        QCOMPARE(VatRates().GetSkrot(Money::fromRaw(1200)), QStringLiteral("12%"));
        QVERIFY(VatRates().Find(Money::fromRaw(1200))->Enabled);
        SetVatRates(std::make_shared<TDefaultVatRates>());
        SetCurrencyFormats(std::make_shared<TDefaultCurrencyFormats>());
    }

    // The format in force follows its currency's row when the dictionaries are installed again.
    void formatInForceFollowsItsRow()
    {
        InstallDictionaryServices(db());
        // GBP is chosen before its row changes and is not chosen again afterwards: the second
        // install alone must bring the new symbol and separator into the format in force.
        ChangeLocales(QStringLiteral("GBP"));
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("UPDATE waluta SET symbol = 'GB', decimalsep = ';' WHERE oznaczenie = 'GBP'")));
        InstallDictionaryServices(db());
        QCOMPARE(CurrentCurrencyFormat().Symbol, QStringLiteral("GB"));
        // Raw 15000 is 1.5, shown with two places and the new separator as 1;50.
        QCOMPARE(FormatCurrency(Money::fromRaw(15000), 2, false), QStringLiteral("1;50"));
        ChangeLocales(QStringLiteral("PLN"));
        SetCurrencyFormats(std::make_shared<TDefaultCurrencyFormats>());
    }

    // A currency typed in a dialog joins the table once, only as a three-letter code and only
    // while the user lets the program add it.
    void currencyAdded_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("autoAdd");
        QTest::addColumn<bool>("added");
        // The spaces around the code are trimmed, but lower case is not raised to capitals: huf
        // below is refused.
        QTest::newRow("new code") << " NOK " << true << true;
        QTest::newRow("code in the table") << "EUR" << true << false;
        QTest::newRow("adding switched off") << "DKK" << false << false;
        QTest::newRow("lower case") << "huf" << true << false;
        QTest::newRow("quote and percent") << "E'%" << true << false;
        QTest::newRow("empty") << "  " << true << false;
    }
    void currencyAdded()
    {
        QFETCH(QString, typed);
        QFETCH(bool, autoAdd);
        QFETCH(bool, added);
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM waluta"));
        QCOMPARE(AddWal(db(), typed, autoAdd), added);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM waluta")), before + (added ? 1 : 0));
        if (!added)
            return;
        const QString code = typed.trimmed();
        // The new currency has its code for a name too, so the entry reads NOK (NOK).
        QVERIFY(GetAllWal(db()).contains(code + QStringLiteral(" (") + code + QLatin1Char(')')));
        InstallDictionaryServices(db());
        const std::optional<TCurrencyFormat> f = CurrencyFormats()->Find(code);
        QVERIFY(f);
        QCOMPARE(f->Symbol, code);
        QCOMPARE(FormatCurrency(Money::fromRaw(-12345000), 2, true, *f).contains(code), true);
        SetCurrencyFormats(std::make_shared<TDefaultCurrencyFormats>());
    }

    // Units join the table without regard to letter case, Polish letters included; a document
    // language sets or adds the unit's translation.
    void unitAdded_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("autoAdd");
        QTest::addColumn<int>("newUnits");
        QTest::addColumn<QString>("translation"); // the unit's row for the language afterwards
        // The unit is found despite the capitals, so no row joins the table and only its
        // translation for the language is set.
        QTest::newRow("known unit, other case, English") << "SZTUKA" << 4 << true << 0 << "pcs.";
        QTest::newRow("known unit without that language") << "KG" << 4 << true << 0 << "kilogram";
        QTest::newRow("new unit, German") << "łokieć" << 2 << true << 1 << "Elle";
        // Depends on the row before, which added the unit in small letters; it is found again and
        // no second one appears. With language 0 no translation is looked up afterwards.
        QTest::newRow("same unit in capitals") << "ŁOKIEĆ" << 0 << true << 0 << "";
        QTest::newRow("adding switched off") << "sążeń" << 0 << false << 0 << "";
    }
    void unitAdded()
    {
        QFETCH(QString, unit);
        QFETCH(int, language);
        QFETCH(bool, autoAdd);
        QFETCH(int, newUnits);
        QFETCH(QString, translation);
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM jm"));
        AddJM(db(), unit, translation, language, autoAdd);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jm")), before + newUnits);
        if (language > 0)
            QCOMPARE(UnitTranslation(db(), unit, LangCode(language)), translation);
    }

    void specialRatesStay()
    {
        // Both a deletion and a change to otherwise valid values are refused for the key -1, and
        // the four rates below 0 remain.
        QVERIFY_THROWS_EXCEPTION(KvError, DeleteDictRow(db(), TDictKind::Vat, -1.0));
        QVERIFY_THROWS_EXCEPTION(KvError, SaveDictRow(db(), TDictKind::Vat, -1.0, {"0,1", true, "x", "x"}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM vat WHERE stawka < 0")), 4);
    }

    void deletingTakesTranslations_data()
    {
        QTest::addColumn<TDictKind>("kind");
        QTest::addColumn<QString>("translations");
        QTest::newRow("unit") << TDictKind::Jm << "jml";
        QTest::newRow("payment form") << TDictKind::FormaPlatn << "formatplatnl";
    }
    void deletingTakesTranslations()
    {
        QFETCH(TDictKind, kind);
        QFETCH(QString, translations);
        const TDictDesc& d = DictDesc(kind);
        const QVariant key = LoadDictRows(db(), kind).first().key;
        // The translation table has the same key column as the dictionary. The key goes into the
        // statement unquoted, so this works for numeric keys only.
        const QString own = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(translations, d.keyColumn, key.toString());
        const int all = count(QStringLiteral("SELECT COUNT(*) FROM ") + translations);
        const int mine = count(own);
        // Without translations of its own the deleted row would prove nothing.
        QVERIFY(mine > 0);
        DeleteDictRow(db(), kind, key);
        QCOMPARE(count(own), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ") + translations), all - mine);
        // For both kinds, saving such a new row through SaveDictRow raises an error.
        QVERIFY_THROWS_EXCEPTION(KvError, SaveDictRow(db(), kind, QVariant(), {QVariant(), "x"}));
    }
};

QTEST_GUILESS_MAIN(TstDictionaries)
#include "tst_dictionaries.moc"
