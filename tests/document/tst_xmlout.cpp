#include <QTest>

#include <limits>

#include "document/money.h"
#include "document/xmlout.h"
#include "document/xmlvalues.h"

// The byte writer of the document file against the QString forms it stands in for: every value
// must come out as those forms encoded by QString::toUtf8, byte for byte.
class TstXmlOut : public QObject {
    Q_OBJECT

private slots:
    void text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << QStringLiteral("Sklep 1, Rynek");
        QTest::newRow("every escape") << QStringLiteral("a&b<c>d\"e'f&amp;");
        QTest::newRow("polish letters") << QStringLiteral("Zażółć gęślą jaźń ŻÓŁW „cudzysłów” – 100%_");
        QTest::newRow("three-byte and control") << QStringLiteral("€ ™ \r\n\t\x01 ﻿");
        QTest::newRow("surrogate pair") << QString::fromUtf8("faktura 😀 𝄞 koniec");
        QTest::newRow("lone high at end") << QStringView(u"ab\xD83D").toString();
        QTest::newRow("lone low") << QStringView(u"a\xDE00" u"b").toString();
        QTest::newRow("high then ascii") << QStringView(u"\xD83D" u"a&").toString();
        QTest::newRow("pair reversed") << QStringView(u"x\xDE00\xD83Dy").toString();
        QTest::newRow("two highs then low") << QStringView(u"\xD83D\xD83D\xDE00<").toString();
    }
    void text()
    {
        QFETCH(QString, text);
        // Appended after bytes already there, as the writer does.
        const QByteArray head("<x>");
        QByteArray out = head;
        XmlOut::Escaped(out, text);
        QCOMPARE(out, head + XmlEscape(text).toUtf8());
        out = head;
        XmlOut::EscapedNoQuotes(out, text);
        QCOMPARE(out, head + XmlEscapeNoQuotes(text).toUtf8());
        out = head;
        XmlOut::Text(out, text);
        QCOMPARE(out, head + text.toUtf8());
    }

    void numbers_data()
    {
        QTest::addColumn<qint64>("raw");
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        constexpr qint64 min = std::numeric_limits<qint64>::min();
        for (const qint64 raw : {qint64(0), qint64(1), qint64(-1), qint64(49), qint64(-49), qint64(50), qint64(-50),
                                 qint64(5000), qint64(-5000), qint64(12345678), qint64(-12345678), qint64(99995),
                                 qint64(-99995), max, min, max - 4999, min + 4999})
            QTest::newRow(qPrintable(QString::number(raw))) << raw;
    }
    void numbers()
    {
        QFETCH(qint64, raw);
        const Money v = Money::fromRaw(raw);
        const QChar previous = DecimalSeparator();
        for (const QChar sep : {QChar(u','), QChar(u'.'), QChar(u'·')}) {
            SetDecimalSeparator(sep);
            for (int places = 0; places <= 4; ++places) {
                QByteArray out;
                XmlOut::MoneyValue(out, v, places);
                QCOMPARE(out, MoneyToXml(v, places).toUtf8());
                out.clear();
                XmlOut::Double(out, double(raw) / 7.0, places);
                QCOMPARE(out, DoubleToXml(double(raw) / 7.0, places).toUtf8());
            }
        }
        SetDecimalSeparator(previous);
        QByteArray out;
        XmlOut::Int(out, raw);
        QCOMPARE(out, QByteArray::number(raw));
    }

    void dates_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::newRow("ordinary") << QDate(2026, 1, 19);
        QTest::newRow("end of year") << QDate(1999, 12, 31);
        QTest::newRow("null is the zero date") << QDate();
        QTest::newRow("zero date") << QDate(1899, 12, 30);
        QTest::newRow("year 999") << QDate(999, 3, 4);
        QTest::newRow("year 10000") << QDate(10000, 1, 1);
        QTest::newRow("year 9999") << QDate(9999, 12, 31);
    }
    void dates()
    {
        QFETCH(QDate, date);
        QByteArray out;
        XmlOut::Date(out, date);
        QCOMPARE(out, DateToXml(date).toUtf8());
    }
};

QTEST_GUILESS_MAIN(TstXmlOut)
#include "tst_xmlout.moc"
