#include <QTest>

#include "document/kverror.h"
#include "document/money.h"

Q_DECLARE_METATYPE(Money)

namespace {
Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}
} // namespace

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void roundToGrosz_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("half up positive") << "12.345" << "12.35";
        QTest::newRow("half down negative") << "-12.345" << "-12.35";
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
        QTest::newRow("tie to even down") << "0.0001" << "0.5" << "0.0000";
        QTest::newRow("tie to even up") << "0.0003" << "0.5" << "0.0002";
        QTest::newRow("negative tie") << "-0.0001" << "0.5" << "0.0000";
        QTest::newRow("ordinary") << "10.00" << "0.23" << "2.3000";
        QTest::newRow("four places") << "0.1234" << "3" << "0.3702";
        QTest::newRow("large") << "123456789.1234" << "2" << "246913578.2468";
    }
    void productsTiesToEven()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, product);
        QCOMPARE((Money::parse(a) * Money::parse(b)).toString(4), product);
    }

    void quotient()
    {
        QCOMPARE((m("12.30") / m("1.23")).toString(4), QStringLiteral("10.0000"));
        QCOMPARE((m("1") / m("3")).toString(4), QStringLiteral("0.3333"));
        QCOMPARE((m("2") / m("3")).toString(4), QStringLiteral("0.6667"));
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
        QTest::newRow("fifth decimal tie to even") << "0.00005" << true << 0LL;
        QTest::newRow("fifth decimal tie odd") << "0.00015" << true << 2LL;
        QTest::newRow("fifth decimal above tie") << "0.000051" << true << 1LL;
        QTest::newRow("exponent") << "1.5E2" << true << 1500000LL;
        QTest::newRow("no digits") << "." << false << 0LL;
        QTest::newRow("letters") << "12a" << false << 0LL;
        QTest::newRow("two separators") << "1.2.3" << false << 0LL;
        QTest::newRow("empty") << "" << false << 0LL;
        QTest::newRow("too large") << "99999999999999999999" << false << 0LL;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qlonglong, raw);
        bool parsed = false;
        const Money v = Money::fromString(text, &parsed);
        QCOMPARE(parsed, ok);
        QCOMPARE(static_cast<qlonglong>(v.raw()), raw);
        if (!ok)
            QVERIFY_THROWS_EXCEPTION(KvError, Money::parse(text));
    }

    void toStringDecimals()
    {
        QCOMPARE(m("10").toString(2, QLatin1Char(',')), QStringLiteral("10,00"));
        QCOMPARE(m("-0.125").toString(2), QStringLiteral("-0.13"));
        QCOMPARE(m("0.125").toString(0), QStringLiteral("0"));
        QCOMPARE(m("-1234.5678").toString(4), QStringLiteral("-1234.5678"));
    }

    void clampRate()
    {
        QCOMPARE(ClampRate(m("-1")), Money());
        QCOMPARE(ClampRate(m("10")), m("1"));
        QCOMPARE(ClampRate(m("0.23")), m("0.23"));
    }
};

QTEST_APPLESS_MAIN(TestMoney)
#include "tst_money.moc"
