/*
 * Checks how money amounts become text under the currency format in force, which is shared state
 * that ChangeLocales and SetCurrentCurrencyFormat replace and FormatAmount reads. One test runs a
 * table of amounts through that shared format, another hands FormatCurrency a format of its own,
 * and the last switches, restores and edits the shared one. Since tests change that state, each
 * run starts by putting PLN back in force.
 */
#include <QTest>

#include "document/currencyformat.h"
#include "document/dokument.h"
#include "document/xmlvalues.h"

class TestCurrencyFormat : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. Without it, the blank
    // separators that changeLocales() leaves in force could leak into a later test.
    void init() { ChangeLocales(QStringLiteral("PLN")); }

    void formatAmount_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("amount");
        // False keeps extra decimals but pads to two, so 1234.5 gives 1 234,50 and 0.125 stays
        // 0,125; true rounds to exactly two.
        QTest::addColumn<bool>("force2");
        QTest::addColumn<bool>("symbol");
        QTest::addColumn<QString>("out");
        QTest::newRow("PLN flexible 2") << "PLN" << "1234.5" << false << true << "1 234,50 zł";
        QTest::newRow("PLN flexible 3") << "PLN" << "0.125" << false << false << "0,125";
        QTest::newRow("PLN flexible 4") << "PLN" << "0.1234" << false << false << "0,1234";
        // A tie separates the rounding modes: half-to-even would give 0,12 here.
        QTest::newRow("PLN force2 rounds half away") << "PLN" << "0.125" << true << false << "0,13";
        QTest::newRow("PLN negative 8") << "PLN" << "-1234567.891" << true << true << "-1 234 567,89 zł";
        QTest::newRow("PLN negative no symbol") << "PLN" << "-5" << true << false << "-5,00";
        QTest::newRow("USD positive 0") << "USD" << "1234.5" << true << true << "$1'234.50";
        QTest::newRow("USD negative 0") << "USD" << "-1234.5" << true << true << "($1'234.50)";
        QTest::newRow("USD negative 0 no symbol") << "USD" << "-2" << true << false << "(2.00)";
        QTest::newRow("GBP negative 1") << "GBP" << "-3" << true << true << "-£3.00";
        QTest::newRow("CHF positive 2") << "CHF" << "3" << true << true << "fr. 3.00";
        QTest::newRow("CHF negative 2") << "CHF" << "-3" << true << true << "fr.-3.00";
        QTest::newRow("UAH positive 1") << "UAH" << "3" << true << true << "3,00₴";
        QTest::newRow("UAH negative 5") << "UAH" << "-3" << true << true << "-3,00₴";
        QTest::newRow("EUR thousands point") << "EUR" << "1234567" << true << true << "1.234.567,00 €";
        // The sign must follow the rounded value, or this would print -0,00.
        QTest::newRow("negative rounding to zero") << "PLN" << "-0.001" << true << false << "0,00";
    }
    void formatAmount()
    {
        QFETCH(QString, currency);
        QFETCH(QString, amount);
        QFETCH(bool, force2);
        QFETCH(bool, symbol);
        // An unknown code leaves the PLN from init() in force, so a mistyped currency in a row
        // shows up only as wrong output.
        ChangeLocales(currency);
        QTEST(FormatAmount(force2, symbol, false, Money::parse(amount)), "out");
    }

    void negativePatterns()
    {
        TCurrencyFormat f{QStringLiteral("X"), QString(), QStringLiteral("$"), 0, 0, QLatin1Char(','), QLatin1Char('.')};
        // The position in this list is the NegFormat code, so the order matters: code 5 expects
        // -1.00$.
        const QStringList want{"($1.00)", "-$1.00",  "$-1.00",  "$1.00-",  "(1.00$)", "-1.00$",  "1.00-$",  "1.00$-",
                               "-1.00 $", "-$ 1.00", "1.00 $-", "$ 1.00-", "$ -1.00", "1.00- $", "($ 1.00)", "(1.00 $)"};
        for (int code = 0; code < 16; ++code) {
            f.NegFormat = code;
            QCOMPARE(FormatCurrency(Money::fromUnits(-1), 2, true, f), want[code]);
        }
    }

    void changeLocales()
    {
        ChangeLocales(QStringLiteral("usd"));
        QCOMPARE(CurrentCurrencyFormat().Code, QStringLiteral("USD"));
        QCOMPARE(DecimalSeparator(), QLatin1Char('.'));
        ChangeLocales(QStringLiteral("XYZ")); // unknown: the format in force stays
        QCOMPARE(CurrentCurrencyFormat().Code, QStringLiteral("USD"));
        {
            // Leaving this block brings USD back, although PLN was put in force inside it.
            TLocaleGuard guard;
            ChangeLocales();
            QCOMPARE(CurrentCurrencyFormat().Code, QStringLiteral("PLN"));
        }
        QCOMPARE(CurrentCurrencyFormat().Code, QStringLiteral("USD"));
        // Empty separators print as spaces, also once put in force.
        TCurrencyFormat f = CurrentCurrencyFormat();
        f.DecimalSep = QChar();
        f.ThousandSep = QChar();
        // The first space replaces the thousands separator, the second the decimal one.
        QCOMPARE(FormatCurrency(Money::fromUnits(1005), 2, false, f), QStringLiteral("1 005 00"));
        SetCurrentCurrencyFormat(f);
        QCOMPARE(DecimalSeparator(), QLatin1Char(' '));
        QCOMPARE(FormatAmount(true, false, false, Money::fromUnits(1005)), QStringLiteral("1 005 00"));
        // With the third argument true, a zero amount gives empty text instead of a formatted
        // zero.
        QCOMPARE(FormatAmount(false, false, true, Money()), QString());
    }
};

QTEST_APPLESS_MAIN(TestCurrencyFormat)
#include "tst_currencyformat.moc"
