/*
 * Checks the document type catalogue: which numeric codes exist, which codes carry each trait, and
 * whether the VAT-payer trait agrees with VatVariant. The trait test is table driven: a row gives
 * the name of a DokTypTraits field and its expected codes, and traitNamed turns the name into a
 * pointer to member, so one loop serves all the flags. Both scans walk the codes upwards from -5
 * to 999, so the expected lists must be in ascending order to compare equal.
 */
#include <QTest>

#include "document/doktypes.h"

namespace {

// Every code of the catalogue; the enum names each of them.
const QList<int> kCatalogue{0,  1,  2,  3,  10, 11,  20,  22,  30,  31,  32,  34,  35,
                            40, 41, 42, 50, 60, 100, 199, 220, 230, 231, 232, 233, 235};

// Keeps the ascending order of kCatalogue, which traitSets needs because QList comparison depends
// on order. A code in left that the catalogue lacks has no effect and raises no error.
QList<int> allExcept(const QList<int>& left)
{
    QList<int> out;
    for (int c : kCatalogue)
        if (!left.contains(c))
            out << c;
    return out;
}

bool DokTypTraits::*traitNamed(const QString& name)
{
    // The values select a field, not a flag's state, so the table is built once and applied to the
    // traits of any code. The keys must match the strings in traitSets_data letter for letter.
    static const QHash<QString, bool DokTypTraits::*> traits{
        {"hasPayments", &DokTypTraits::hasPayments},
        {"needsBuyer", &DokTypTraits::needsBuyer},
        {"reducesStock", &DokTypTraits::reducesStock},
        {"correctable", &DokTypTraits::correctable},
        {"vatPayerOnly", &DokTypTraits::vatPayerOnly},
        {"reverseChargeAllowed", &DokTypTraits::reverseChargeAllowed},
        {"newTakesReverseCharge", &DokTypTraits::newTakesReverseCharge},
        {"buyerCountryStartsEmpty", &DokTypTraits::buyerCountryStartsEmpty},
        {"intraEu", &DokTypTraits::intraEu},
        {"moss", &DokTypTraits::moss},
        {"vatLayout", &DokTypTraits::vatLayout},
        {"printsSaleDate", &DokTypTraits::printsSaleDate},
        {"printsThreeParties", &DokTypTraits::printsThreeParties},
        {"receiptMayOmitBuyer", &DokTypTraits::receiptMayOmitBuyer},
        {"swapsPartyColumns", &DokTypTraits::swapsPartyColumns},
        {"symbolSaysNoVat", &DokTypTraits::symbolSaysNoVat},
        {"toJpkFa", &DokTypTraits::toJpkFa},
        {"toJpkV7", &DokTypTraits::toJpkV7},
        {"toKsef", &DokTypTraits::toKsef},
        {"leftOutOfExports", &DokTypTraits::leftOutOfExports},
    };
    // An unlisted name gives a null pointer to member, which traitSets tests before using it.
    return traits.value(name, nullptr);
}

} // namespace

class TestDokTypes : public QObject {
    Q_OBJECT

private slots:
    void enumNamesTheCatalogue()
    {
        QList<int> known;
        // The range runs past both ends of the catalogue, 0 and 235, so a code accepted by
        // mistake, such as -1 or 21, appears as an extra entry and breaks the comparison.
        for (int c = -5; c < 1000; ++c)
            if (IsDokTypKnown(c))
                known << c;
        QCOMPARE(known, kCatalogue);
        QVERIFY(IsDokTypKnown(static_cast<int>(DokTyp::FakturaVATUE)));
        QCOMPARE(DokTypName(static_cast<int>(DokTyp::FakturaVATUE)), QStringLiteral("Faktura UE"));
        QCOMPARE(DokTypName(static_cast<int>(DokTyp::TymWZ)), QStringLiteral("WZ"));
        QCOMPARE(DokTypName(static_cast<int>(DokTyp::FakturaMOSSKor)), QStringLiteral("Faktura korygująca"));
    }

    // Each trait stands for a list of codes that the rules used to spell out; the rows are those
    // lists, so an edit of the table that changes a rule shows up here.
    void traitSets_data()
    {
        QTest::addColumn<QString>("trait");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("payment form and rows")
            << QStringLiteral("hasPayments") << allExcept({1, 2, 3, 10, 11, 34, 50, 199});
        QTest::newRow("buyer required at issue")
            << QStringLiteral("needsBuyer") << allExcept({1, 2, 3, 10, 11});
        QTest::newRow("stock reduced at issue")
            << QStringLiteral("reducesStock") << allExcept({1, 2, 3, 34, 40, 41, 42, 50, 60, 199});
        QTest::newRow("correction offered")
            << QStringLiteral("correctable") << QList<int>{20, 22, 30, 31, 32};
        // The same set is checked a second way by vatPayerOnlyFollowsVatVariant, so a change here
        // has to go together with one in VatVariant.
        QTest::newRow("VAT payers only")
            << QStringLiteral("vatPayerOnly") << QList<int>{10, 30, 31, 32, 34, 35, 40, 42};
        QTest::newRow("reverse charge remembered")
            << QStringLiteral("reverseChargeAllowed") << QList<int>{30, 31, 230, 231};
        // Not the same set as the one remembered: a new intra-EU correction starts without it.
        QTest::newRow("reverse charge taken by a new document")
            << QStringLiteral("newTakesReverseCharge") << QList<int>{30, 31, 230};
        QTest::newRow("buyer country starts empty")
            << QStringLiteral("buyerCountryStartsEmpty") << QList<int>{31, 35, 231, 235};
        QTest::newRow("intra-EU supply") << QStringLiteral("intraEu") << QList<int>{31, 231};
        QTest::newRow("MOSS") << QStringLiteral("moss") << QList<int>{35, 235};
        // The twelve codes left out of the 26 leave 0, 1, 2, 10, 30, 31, 34, 35, 40, 50, 100, 230,
        // 231 and 235.
        QTest::newRow("VAT print layout")
            << QStringLiteral("vatLayout") << allExcept({3, 11, 20, 22, 32, 41, 42, 60, 199, 220, 232, 233});
        QTest::newRow("sale date printed")
            << QStringLiteral("printsSaleDate") << allExcept({1, 2, 3, 40, 41, 42, 50, 60});
        QTest::newRow("receiver printed")
            << QStringLiteral("printsThreeParties") << QList<int>{20, 22, 30, 32};
        QTest::newRow("receipt without buyer") << QStringLiteral("receiptMayOmitBuyer") << QList<int>{10, 11};
        QTest::newRow("party columns swapped") << QStringLiteral("swapsPartyColumns") << QList<int>{34, 60};
        QTest::newRow("numbering symbol without VAT")
            << QStringLiteral("symbolSaysNoVat") << QList<int>{11, 22, 233};
        QTest::newRow("JPK_FA invoices")
            << QStringLiteral("toJpkFa") << QList<int>{20, 22, 30, 31, 32, 34, 220, 230, 231, 232, 233};
        QTest::newRow("JPK_V7 sales register")
            << QStringLiteral("toJpkV7") << QList<int>{10, 30, 31, 32, 230, 231, 232};
        QTest::newRow("sent to the e-invoice system")
            << QStringLiteral("toKsef") << QList<int>{22, 30, 31, 32, 230, 231, 232, 233};
        QTest::newRow("no sale for the exports")
            << QStringLiteral("leftOutOfExports") << QList<int>{1, 2, 3, 40, 42, 50, 60};
    }

    void traitSets()
    {
        QFETCH(QString, trait);
        QFETCH(QList<int>, codes);
        bool DokTypTraits::*member = traitNamed(trait);
        // Applying a null pointer to member is undefined behaviour, so a misspelt trait name has
        // to end the row here, with the name in the message.
        QVERIFY2(member, qPrintable(trait));
        QList<int> set;
        for (int c = -5; c < 1000; ++c) {
            // TraitsOf is also called with codes outside the catalogue, such as -5, and must
            // answer with every flag off.
            if (TraitsOf(c).*member) {
                QVERIFY2(IsDokTypKnown(c), qPrintable(QString::number(c))); // unknown codes have no traits
                set << c;
            }
        }
        QCOMPARE(set, codes);
    }

    // The same-type similar document is offered by the same rule that turns a type into another
    // for a seller who is not a VAT payer.
    void vatPayerOnlyFollowsVatVariant()
    {
        for (int c : kCatalogue)
            QCOMPARE(TraitsOf(c).vatPayerOnly, VatVariant(c, false) != c);
    }
};

// This main creates no application object. The include after it supplies the moc code for a
// Q_OBJECT class defined in a .cpp file; without it the test does not link.
QTEST_APPLESS_MAIN(TestDokTypes)
#include "tst_doktypes.moc"
