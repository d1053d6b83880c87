/*
 * Checks the arithmetic of Money, an amount held as a 64-bit count of ten-thousandths, and the
 * texts it is read from and written to. Products and quotients settle ties to the even fourth
 * place, whereas RoundToGrosz settles them away from zero, and a line value can pass through both
 * roundings in turn. Results out of range have to raise KvError, which errorOf turns into a
 * message for comparison. Expected amounts are given as text or raw counts, so no binary fraction
 * blurs a comparison.
 */
#include <QTest>

#include <limits>

#include "document/documentlink.h"
#include "document/kverror.h"
#include "document/money.h"
#include "document/towar.h"
#include "document/xmlvalues.h"

// Has to stand at global scope, outside the unnamed namespace below, and after the definition of
// Money.
Q_DECLARE_METATYPE(Money)

namespace {
Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}

// The raw limits stand for 922337203685477.5807 and -922337203685477.5808. The negative one has no
// positive counterpart, so negating it is a range error.
const Money kMax = Money::fromRaw(std::numeric_limits<std::int64_t>::max());
const Money kMin = Money::fromRaw(std::numeric_limits<std::int64_t>::min());

// A document that only answers the discount mode.
class ModeOwner : public TDocumentLink {
public:
    explicit ModeOwner(int mode) : m_mode(mode) {}
    void Changed() override {}
    int GetTypRabatu() const override { return m_mode; }

private:
    int m_mode;
};

// Compared in full, so a range test also fails when a KvError with another text is raised.
const QString kRange = QStringLiteral("Przekroczenie zakresu wartości kwoty.");

// Returns the message of a KvError, or an empty string when f throws nothing, so a missing error
// fails a comparison with kRange. Exceptions of other types pass through. The expression under
// test must stay inside the lambda, or it would throw before the try block is entered.
template <typename F>
QString errorOf(F f)
{
    try {
        f();
    } catch (const KvError& e) {
        return e.message();
    }
    return QString();
}
} // namespace

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void roundToGrosz_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // 12.345 is 1234.5 grosze and goes to 1235, while 12.3449 is 1234.49 and goes to 1234.
        // Negative amounts mirror this, so -12.345 gives -12.35 and not -12.34.
        QTest::newRow("half away from zero, positive") << "12.345" << "12.35";
        QTest::newRow("half away from zero, negative") << "-12.345" << "-12.35";
        QTest::newRow("below half") << "12.3449" << "12.34";
        QTest::newRow("negative below half") << "-12.3449" << "-12.34";
        QTest::newRow("exact") << "7.10" << "7.10";
        QTest::newRow("tiny half") << "0.005" << "0.01";
        QTest::newRow("tiny negative half") << "-0.005" << "-0.01";
        QTest::newRow("just under half") << "0.0049" << "0.00";
    }
    void roundToGrosz()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(RoundToGrosz(Money::parse(in)).toString(2), out);
    }

    // Products and quotients come back to four places, ties to even.
    void productsTiesToEven_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("product");
        // In raw counts 1 × 5000 / 10000 = 0.5 goes to 0, and in the next row 3 × 5000 / 10000 =
        // 1.5 goes to 2. Rounding halves up would give 1 in the first case.
        QTest::newRow("tie from 0.00005 down to even 0") << "0.0001" << "0.5" << "0.0000";
        QTest::newRow("tie from 0.00015 up to even 0.0002") << "0.0003" << "0.5" << "0.0002";
        // A negative result that rounds to zero is written without a minus sign.
        QTest::newRow("negative tie to even 0") << "-0.0001" << "0.5" << "0.0000";
        QTest::newRow("exact, no rounding") << "10.00" << "0.23" << "2.3000";
        QTest::newRow("four places, no rounding") << "0.1234" << "3" << "0.3702";
        QTest::newRow("large, no rounding") << "123456789.1234" << "2" << "246913578.2468";
        // 0.0650 × 1.23 = 0.079950 exactly; as binary fractions it came out just below the tie
        QTest::newRow("gross of 0.0650 at 23 %, tie up to even") << "0.0650" << "1.23" << "0.0800";
        // 550 × 12300 / 10000 = 676.5 stops at the even 676, where the row above goes from 799.5
        // up to 800.
        QTest::newRow("0.0550 × 1.23, tie down to even") << "0.0550" << "1.23" << "0.0676";
        QTest::newRow("operands beyond 64-bit product") << "900000000000" << "0.0001" << "90000000.0000";
    }
    void productsTiesToEven()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, product);
        QCOMPARE((Money::parse(a) * Money::parse(b)).toString(4), product);
    }

    // Quantities are doubles; their exact binary value times the price, rounded once.
    void productWithQuantity_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<double>("q");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("quotient");
        // 10099 × 0.5 = 5049.5 goes up to the even 5050; in the next row 10097 × 0.5 = 5048.5 goes
        // down to 5048. Quantities such as 0.5, 1.5 and 0.25 are exact in binary, so these are
        // true ties.
        QTest::newRow("1.0099 × 0.5 ties up to even") << "1.0099" << 0.5 << "0.5050" << "2.0198";
        QTest::newRow("1.0097 × 0.5 ties down to even") << "1.0097" << 0.5 << "0.5048" << "2.0194";
        QTest::newRow("0.2033 × 1.5 ties up to even") << "0.2033" << 1.5 << "0.3050" << "0.1355";
        QTest::newRow("negative quantity tie") << "1.0099" << -0.5 << "-0.5050" << "-2.0198";
        QTest::newRow("0.0002 × 0.25 ties to 0") << "0.0002" << 0.25 << "0.0000" << "0.0008";
        QTest::newRow("quotient tie 1.0099 / 2") << "1.0099" << 2.0 << "2.0198" << "0.5050";
        QTest::newRow("thirds") << "1" << 3.0 << "3.0000" << "0.3333";
        // The product rounds to zero, but dividing by so small a quantity leaves the range, hence
        // the empty last column. The next row is the reverse.
        QTest::newRow("tiny quantity") << "1" << 1e-300 << "0.0000" << "";
        QTest::newRow("huge quantity") << "1" << 1e300 << "" << "0.0000";
        // This raw count needs 63 bits and a double holds 53, so converting the amount to a double
        // would round it to 2^63 and miss the expected result.
        QTest::newRow("largest amount times one") << "922337203685477.5807" << 1.0 << "922337203685477.5807"
                                                   << "922337203685477.5807";
        // Halving the raw count 9223372036854775807 gives 4611686018427387903.5, a tie that goes
        // to the even 4611686018427387904.
        QTest::newRow("largest amount times two") << "922337203685477.5807" << 2.0 << ""
                                                  << "461168601842738.7904";
    }
    void productWithQuantity()
    {
        QFETCH(QString, a);
        QFETCH(double, q);
        QFETCH(QString, product);
        QFETCH(QString, quotient);
        const Money v = Money::parse(a);
        // an empty expectation: the result is out of range
        if (product.isEmpty())
            QCOMPARE(errorOf([&] { (void)(v * q); }), kRange);
        else
            QCOMPARE((v * q).toString(4), product);
        if (quotient.isEmpty())
            QCOMPARE(errorOf([&] { (void)(v / q); }), kRange);
        else
            QCOMPARE((v / q).toString(4), quotient);
    }

    // The line arithmetic at exact ties at the fourth place, where the result shows in grosze.
    void lineFiguresAtTies_data()
    {
        // In these rows typRabatu 0 takes the discount off the line value and 1 takes it off the
        // unit price. So 46.5 % leaves the net price at 0.5700 and shows in the line as 0.31,
        // while 19.5 % lowers the net price itself to 0.4800. The gross price of that row is
        // 0.5800 although 0.4800 × 1.23 = 0.5904, so it does not follow from the rounded net
        // price.
        QTest::addColumn<QString>("cena");
        QTest::addColumn<double>("ilosc");
        QTest::addColumn<QString>("rabat");
        QTest::addColumn<int>("typRabatu");
        QTest::addColumn<QString>("cenaNetto");
        QTest::addColumn<QString>("cenaBrutto");
        QTest::addColumn<QString>("netto");
        QTest::newRow("gross unit price of 0.0650 at 23 %") << "0.0650" << 1.0 << "0" << 0 << "0.0650" << "0.0800"
                                                           << "0.07";
        // The product is a tie at the fourth place and becomes 0.5050, which is again a tie and
        // rounds away from zero to 0.51. If the first step gave 0.5049, the line would show 0.50.
        QTest::newRow("1.0099 × 0.5 gives 0.51") << "1.0099" << 0.5 << "0" << 0 << "1.0099" << "1.2422" << "0.51";
        QTest::newRow("0.2033 × 1.5 gives 0.31") << "0.2033" << 1.5 << "0" << 0 << "0.2033" << "0.2501" << "0.31";
        // 0.59 × (1 - 19.5/100) = 0.47495
        QTest::newRow("unit-price discount 19.5 % of 0.59") << "0.59" << 1.0 << "19.5" << 1 << "0.4800" << "0.5800"
                                                          << "0.48";
        // 0.57 × (1 - 46.5/100) = 0.30495
        QTest::newRow("value discount 46.5 % of 0.57") << "0.57" << 1.0 << "46.5" << 0 << "0.5700" << "0.7000"
                                                      << "0.31";
    }
    void lineFiguresAtTies()
    {
        QFETCH(QString, cena);
        QFETCH(double, ilosc);
        QFETCH(QString, rabat);
        QFETCH(int, typRabatu);
        QFETCH(QString, cenaNetto);
        QFETCH(QString, cenaBrutto);
        QFETCH(QString, netto);
        // Declared before the list, which is given its address, so that it is destroyed after the
        // list.
        ModeOwner owner(typRabatu);
        TTowary list(&owner);
        TTowar* t = list.NewTowar(QString(), QStringLiteral("Towar"), QString(), QString(), QStringLiteral("szt."),
                                  QString(), QString(), -1, ilosc, Money::parse(cena), false, false, 0, m("0.23"),
                                  Money::parse(rabat), 0, Money(), QString(), QString(), ZeroDate(), Money(), false);
        QCOMPARE(t->CenaNetto().toString(4), cenaNetto);
        QCOMPARE(t->CenaBrutto().toString(4), cenaBrutto);
        QCOMPARE(t->WartoscNetto(false).toString(2), netto);
    }

    // Sums and products never wrap around; they raise the range error.
    void overflowIsRangeError()
    {
        // This is below the limit of about 9.22e14, but its sum with itself, its double and its
        // quotient by 0.5 are 1.2e15 and are not.
        const Money big = m("600000000000000");
        QCOMPARE(errorOf([&] { (void)(big + big); }), kRange);
        QCOMPARE(errorOf([&] { (void)(-big - big); }), kRange);
        QCOMPARE(errorOf([&] {
                     Money sum = big;
                     sum += big;
                 }),
                 kRange);
        QCOMPARE(errorOf([&] { (void)(-kMin); }), kRange);
        QCOMPARE(errorOf([&] { (void)(big * m("2")); }), kRange);
        QCOMPARE(errorOf([&] { (void)(big / m("0.5")); }), kRange);
        // The raw limits end in 5807 and 5808, so both round towards zero at the grosz and stay in
        // range.
        QCOMPARE(RoundToGrosz(kMax).toString(4), QStringLiteral("922337203685477.5800"));
        QCOMPARE(RoundToGrosz(kMin).toString(4), QStringLiteral("-922337203685477.5800"));
        // The argument fits in 64 bits; the count of ten-thousandths, 1e19, does not.
        QCOMPARE(errorOf([&] { (void)Money::fromUnits(1000000000000000LL); }), kRange);
        // The subtraction has to come first, since adding to kMax would raise the range error.
        QCOMPARE((kMax - Money::fromRaw(1) + Money::fromRaw(1)), kMax);
        QCOMPARE(kMax.toString(2), QStringLiteral("922337203685477.58"));
        // The magnitude of kMin does not fit in a signed 64-bit count, yet it has to be written
        // out without an error.
        QCOMPARE(kMin.toString(2), QStringLiteral("-922337203685477.58"));

        // two lines of 6e14 each: the total is refused, not negative
        TTowary list;
        for (int i = 0; i < 2; ++i)
            list.NewTowar(QString(), QStringLiteral("Towar"), QString(), QString(), QStringLiteral("szt."), QString(),
                          QString(), -1, 1.0, big, false, false, 0, m("0"), Money(), 0, Money(), QString(), QString(),
                          ZeroDate(), Money(), false);
        QCOMPARE(errorOf([&] { (void)list.ObrotBrutto(VatCode::AllRates, false, false, false); }), kRange);
    }

    void quotient()
    {
        QCOMPARE((m("12.30") / m("1.23")).toString(4), QStringLiteral("10.0000"));
        QCOMPARE((m("1") / m("3")).toString(4), QStringLiteral("0.3333"));
        QCOMPARE((m("2") / m("3")).toString(4), QStringLiteral("0.6667"));
        // A default amount is zero, and division by zero raises KvError.
        QVERIFY_THROWS_EXCEPTION(KvError, m("1") / Money());
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qlonglong>("raw");
        QTest::newRow("point") << "4.3210" << true << 43210LL;
        QTest::newRow("comma") << "4,3210" << true << 43210LL;
        QTest::newRow("blanks and sign") << "  -0,5 " << true << -5000LL;
        // Half a ten-thousandth goes to the even 0, and 0.00015 goes to 2. In 0.000051 the sixth
        // decimal lifts the value past the half, so it gives 1; cutting the text after five
        // decimals would lose that.
        QTest::newRow("fifth decimal tie down to even") << "0.00005" << true << 0LL;
        QTest::newRow("fifth decimal tie up to even") << "0.00015" << true << 2LL;
        QTest::newRow("fifth decimal above tie") << "0.000051" << true << 1LL;
        QTest::newRow("exponent") << "1.5E2" << true << 1500000LL;
        QTest::newRow("no digits") << "." << false << 0LL;
        QTest::newRow("letters") << "12a" << false << 0LL;
        QTest::newRow("two separators") << "1.2.3" << false << 0LL;
        QTest::newRow("empty") << "" << false << 0LL;
        QTest::newRow("too large") << "99999999999999999999" << false << 0LL;
        QTest::newRow("largest") << "922337203685477.5807" << true << std::numeric_limits<qlonglong>::max();
        // The text is a tie just past the largest raw count. Going to even means going up by one,
        // which no longer fits, so it is refused.
        QTest::newRow("rounds beyond the largest") << "922337203685477.58075" << false << 0LL;
        // Too large an exponent is a failure, but the tiny one in the next row is a valid number
        // that rounds to zero.
        QTest::newRow("huge exponent") << "1e999999999" << false << 0LL;
        QTest::newRow("tiny exponent") << "5e-999999999" << true << 0LL;
        QTest::newRow("many leading zeros") << QString(300, QLatin1Char('0')) + "1.5" << true << 15000LL;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qlonglong, raw);
        bool parsed = false;
        const Money v = Money::fromString(text, &parsed);
        QCOMPARE(parsed, ok);
        // A refused text must also leave the amount at zero. The cast gives both sides the same
        // type, whatever std::int64_t is on the platform.
        QCOMPARE(static_cast<qlonglong>(v.raw()), raw);
        // The same texts that fromString refuses through its flag make parse throw.
        if (!ok)
            QVERIFY_THROWS_EXCEPTION(KvError, Money::parse(text));
    }

    // What a user types: blanks may group the thousands, nothing else is let through.
    void fromInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qlonglong>("raw");
        QTest::newRow("grouped comma") << "1 234,56" << true << 12345600LL;
        QTest::newRow("plain point") << "1234.56" << true << 12345600LL;
        QTest::newRow("one decimal") << "1234,5" << true << 12345000LL;
        // U+00A0 groups digits just as an ordinary blank does.
        QTest::newRow("no-break blank, sign") << QString::fromUtf8("-12\u00A0345") << true << -123450000LL;
        QTest::newRow("two groups") << "1 234 567" << true << 12345670000LL;
        // A blank must be followed by a full group of three digits, so this is refused and not
        // read as 123,5. The next row shows that decimals may not be grouped.
        QTest::newRow("short group") << "1 23,5" << false << 0LL;
        QTest::newRow("blank in decimals") << "1,2 3" << false << 0LL;
        QTest::newRow("letters") << "12 zł" << false << 0LL;
    }
    void fromInput()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qlonglong, raw);
        // Starts as the opposite of the expected flag, so the test would fail if fromInput left it
        // untouched.
        bool parsed = !ok;
        const Money v = Money::fromInput(text, &parsed);
        QCOMPARE(parsed, ok);
        QCOMPARE(static_cast<qlonglong>(v.raw()), raw);
    }

    // The message is Polish and quotes only the start of what was read.
    void parseErrorMessage()
    {
        // With 500 digits read, a message under 80 characters shows that the quoted text is cut.
        const QString digits(500, QLatin1Char('9'));
        const QString msg = errorOf([&] { Money::parse(digits); });
        QVERIFY2(msg.startsWith(QStringLiteral("Nieprawidłowa wartość liczbowa: \"999")), qPrintable(msg));
        QVERIFY2(msg.size() < 80, qPrintable(msg));
        QCOMPARE(errorOf([] { Money::parse(QStringLiteral("12a")); }),
                 QStringLiteral("Nieprawidłowa wartość liczbowa: \"12a\"."));
        // The text is well formed but beyond the range of a double, about 1.8e308, and gets the
        // same message as malformed text.
        QCOMPARE(errorOf([&] { XmlToDouble(QStringLiteral("1e400")); }),
                 QStringLiteral("Nieprawidłowa wartość liczbowa: \"1e400\"."));
        QVERIFY(errorOf([&] { XmlToInt(digits); }).size() < 80);
    }

    void toStringDecimals()
    {
        QCOMPARE(m("10").toString(2, QLatin1Char(',')), QStringLiteral("10,00"));
        // Writing fewer places rounds half away from zero, as RoundToGrosz does. With no places,
        // as in the next line, the separator is dropped too.
        QCOMPARE(m("-0.125").toString(2), QStringLiteral("-0.13"));
        QCOMPARE(m("0.125").toString(0), QStringLiteral("0"));
        QCOMPARE(m("-1234.5678").toString(4), QStringLiteral("-1234.5678"));
    }

    void clampRate()
    {
        // Rates are fractions kept between 0 and 1: -1 becomes 0, 10 becomes 1, and 0.23 passes
        // unchanged.
        QCOMPARE(ClampRate(m("-1")), Money());
        QCOMPARE(ClampRate(m("10")), m("1"));
        QCOMPARE(ClampRate(m("0.23")), m("0.23"));
    }
};

// No application object is created, so code reached from these tests must not depend on one.
QTEST_APPLESS_MAIN(TestMoney)
#include "tst_money.moc"
