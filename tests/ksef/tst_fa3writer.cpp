/*
 * Checks the FA(3) writer by building documents with TKsefDocs, writing them to XML and comparing
 * elements with the document's own figures. The main test runs each supported kind through the
 * official schema and then through the summary; the others cover corrections, field limits, the
 * exemption basis, refused kinds and the stored correction reason. The helpers at the top read
 * elements by local name, so namespaces play no part. Each test function creates its own database,
 * and only the folder for written files is shared.
 */
#include <QtTest>

#include <QXmlStreamReader>

#include "output/export/fa3writer.h"
#include "support/ksefdocs.h"

namespace {

// The texts of every element of that local name, in document order.
QStringList values(const QByteArray& xml, const QString& name)
{
    // Child texts are joined without a separator: a period of two dates reads as
    // "2026-02-012026-02-28". Malformed XML ends the loop early and gives a shorter list.
    QXmlStreamReader r(xml);
    QStringList out;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == name)
            out << r.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return out;
}

QStringList namesStarting(const QByteArray& xml, const QString& prefix)
{
    // Repeated names stay in the list, so a column written twice fails a comparison with the
    // expected ones.
    QXmlStreamReader r(xml);
    QStringList out;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name().startsWith(prefix))
            out << r.name().toString();
    return out;
}

Money sumOf(const QByteArray& xml, const QStringList& names)
{
    // A name that does not occur adds nothing, so callers can pass columns that a given kind
    // lacks.
    Money s;
    for (const QString& n : names)
        for (const QString& v : values(xml, n))
            s += Money::parse(v);
    return s;
}

} // namespace

class TstFa3Writer : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Without a KSeF number a correction is written as one whose original was outside the system.
    QByteArray write(const TDokSprzedazy& d, const QString& ksef = QString())
    {
        TFa3Context ctx;
        ctx.SellerEmail = QStringLiteral("biuro@pod-lipa.pl");
        ctx.SellerPhone = QStringLiteral("+48 12 345 67 89");
        ctx.CorrectedKsefNumber = ksef;
        ctx.SystemInfo = QStringLiteral("kalVERO 2");
        return TFa3Writer().Write(d, ctx);
    }

private slots:
    // Every kind in both currencies and both price modes: the file is valid against the
    // official schema and its rate columns and total are the document's summary.
    void filesAreValidAndMatchTheSummary_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<QString>("waluta");
        QTest::addColumn<bool>("gross");
        QTest::addColumn<QStringList>("columns");
        // One column per rate of the kind 30 lines: 23 %, 8 %, 5 %, domestic 0 %, exempt, not
        // subject and reverse charge.
        const QStringList vat{"P_13_1", "P_13_2", "P_13_3", "P_13_6_1", "P_13_7", "P_13_8", "P_13_10"};
        // Corrections expect the same columns as their base kind, because a removed line still
        // counts through its state before the correction.
        const QList<std::pair<int, QStringList>> kinds{
            {30, vat},           {31, {"P_13_6_2", "P_13_9"}}, {32, {"P_13_11"}}, {22, {"P_13_7"}},
            {35, {"P_13_5"}},    {230, vat},                   {231, {"P_13_6_2", "P_13_9"}},
            {232, {"P_13_11"}}, {233, {"P_13_7"}},            {235, {"P_13_5"}}};
        // Ten kinds, two currencies and two price modes give 40 rows, named like "30 EUR brutto".
        for (const auto& [typ, cols] : kinds)
            for (const QString& waluta : {QStringLiteral("PLN"), QStringLiteral("EUR")})
                for (bool gross : {false, true})
                    QTest::addRow("%d %s %s", typ, qPrintable(waluta), gross ? "brutto" : "netto")
                        << typ << waluta << gross << cols;
    }

    void filesAreValidAndMatchTheSummary()
    {
        QFETCH(int, typ);
        QFETCH(QString, waluta);
        QFETCH(bool, gross);
        QFETCH(QStringList, columns);
        // Declared before the loader so that the loader is destroyed first, while the database
        // still exists.
        TKsefDocs docs;
        QByteArray xml;
        std::unique_ptr<TDokLoader> loader;
        try {
            loader = docs.Make(typ, waluta, gross);
            xml = write(*loader->Dok());
        } catch (const KvError& e) {
            // Reports the message and the detail, which an uncaught exception would not show.
            QFAIL(qPrintable(e.message() + " | " + e.detail()));
        }
        TDokSprzedazy& d = *loader->Dok();
        // Kind, currency and mode make the name unique, for example fa3_30_EUR_1.xml, so a row
        // does not overwrite another's file.
        const QString file = m_dir.filePath(QStringLiteral("fa3_%1_%2_%3.xml").arg(typ).arg(waluta).arg(gross));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(xml);
        // Closing flushes the data before xmllint opens the file.
        out.close();
        const QString errors = Fa3SchemaErrors(file);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));

        // The columns of the kind, and no others.
        QStringList present = namesStarting(xml, "P_13_");
        // Both lists are sorted, as only the set of columns matters here and the schema already
        // checks their order.
        present.sort();
        columns.sort();
        QCOMPARE(present, columns);
        // Per rate of the summary (a correction's before lines included): the net (gross for a
        // margin), VAT and PLN VAT.
        Money net, vat, vatPln;
        for (d.FirstStawka(); !d.EndOfSummary(); d.NextStawka()) {
            const Money r = d.CurrentStawka();
            // The summary also yields a total entry, which would count the amounts twice.
            if (r == VatCode::AllRates)
                continue;
            const Money v = d.KwotaVat(r);
            // A margin invoice reports gross amounts. In gross mode the net is what remains after
            // VAT: 81.30 gross with 15.20 VAT leaves 66.10. In net mode the summary's net is taken
            // directly.
            net += typ == 32 || typ == 232 ? d.ObrotBrutto(r) : gross ? d.ObrotBrutto(r) - v : d.ObrotNetto(r);
            vat += v;
            vatPln += d.ToPLN(v);
        }
        QCOMPARE(sumOf(xml, columns), RoundToGrosz(net));
        // Absent columns count as zero, so one list serves the kinds with and without VAT.
        QCOMPARE(sumOf(xml, {"P_14_1", "P_14_2", "P_14_3", "P_14_4", "P_14_5"}), RoundToGrosz(vat));
        QCOMPARE(values(xml, "P_15"), QStringList{RoundToGrosz(d.ObrotBrutto(VatCode::AllRates)).toString(2)});
        if (typ == 30) {
            QCOMPARE(values(xml, "P_13_1").value(0), RoundToGrosz(gross ? d.ObrotBrutto(TKsefDocs::m("0.23")) - d.KwotaVat(TKsefDocs::m("0.23"))
                                                                  : d.ObrotNetto(TKsefDocs::m("0.23"))).toString(2));
            QCOMPARE(values(xml, "P_14_2").value(0), d.KwotaVat(TKsefDocs::m("0.08")).toString(2));
            // The codes follow the order of the lines, so 5 comes before 8, unlike in the columns.
            QCOMPARE(values(xml, "P_12"), (QStringList{"23", "5", "8", "0 KR", "zw", "np I", "oo"}));
            QCOMPARE(values(xml, "GTU"), QStringList{"GTU_01"});
        }
        // VAT in PLN is compared only for a foreign currency and when there is VAT at all. Kinds
        // 35 and 235 are left out because their tax is in P_14_5, which has no counterpart in this
        // list.
        if (waluta == QLatin1String("EUR") && !vat.isZero() && typ != 35 && typ != 235)
            QCOMPARE(sumOf(xml, {"P_14_1W", "P_14_2W", "P_14_3W", "P_14_4W"}), RoundToGrosz(vatPln));
        QCOMPARE(values(xml, "KodWaluty"), QStringList{waluta});
        // Names keep their Polish letters, "&" and quotes; the line break became a space.
        if (typ != 31 && typ != 231 && typ != 35 && typ != 235)
            QCOMPARE(values(xml, "Nazwa").value(1), QStringLiteral("Kowalski & Syn \"Żółw\" Sp. z o.o."));
        if (typ >= 230) {
            QCOMPARE(values(xml, "RodzajFaktury"), QStringList{"KOR"});
            // The reason was entered with a line feed, which the file shows as a space.
            QCOMPARE(values(xml, "PrzyczynaKorekty"), QStringList{"Zwrot towaru & błędna ilość „reklamacja”"});
            // Flags an original without a KSeF number, since write() was given none.
            QCOMPARE(values(xml, "NrKSeFN"), QStringList{"1"});
            // One entry is expected for each line as it stood before the correction, including the
            // removed one.
            QCOMPARE(values(xml, "StanPrzed").size(), static_cast<TDokKorekta&>(d).TowaryBylo().Count());
        }
        if (typ == 31) {
            // Goods at 0 % are the intra-EU supply; services at 0 % or not taxed are supplied
            // where the buyer is.
            QCOMPARE(values(xml, "P_13_6_2"), QStringList{"1000.00"});
            // The service at 0 % and the untaxed one together: 200 + 150.
            QCOMPARE(values(xml, "P_13_9"), QStringList{"350.00"});
            QCOMPARE(values(xml, "P_12"), (QStringList{"0 WDT", "np II", "np II"}));
            QCOMPARE(values(xml, "KodUE"), QStringList{"DE"});
            // DE123456789 is split into the country code above and the remaining digits.
            QCOMPARE(values(xml, "NrVatUE"), QStringList{"123456789"});
        }
        if (typ == 30) {
            // The recipient as the third party, in the role of recipient.
            QCOMPARE(values(xml, "Rola"), QStringList{"2"});
            // Names come in the order seller, buyer, recipient, so the recipient has index 2.
            QCOMPARE(values(xml, "Nazwa").value(2), QStringLiteral("Oddział \"Północ\" & Co."));
        }
        if (typ == 35)
            QCOMPARE(values(xml, "BrakID"), QStringList{"1"}); // a consumer
        // values() joins the start and end dates of the period without a gap.
        if (typ == 22)
            QCOMPARE(values(xml, "OkresFa"), QStringList{"2026-02-012026-02-28"});
        // Payment data is checked on invoices only. Make marks gross ones as paid, so they have no
        // due date, and net ones as unpaid, so they have one.
        if (typ < 230) {
            QCOMPARE(values(xml, "Zaplacono"), gross ? QStringList{"1"} : QStringList{});
            QCOMPARE(values(xml, "Termin"), gross ? QStringList{} : QStringList{"2026-03-24"});
            // The account was entered with spaces, which must be gone in the file.
            QCOMPARE(values(xml, "NrRB"), QStringList{"PL61109010140000071219812874"});
            QCOMPARE(values(xml, "FormaPlatnosci"), QStringList{"6"});
        }
        // Make sets the procedure only on the invoice, so for 232 this also shows that the copy
        // carried it over.
        if (typ == 32 || typ == 232)
            QCOMPARE(values(xml, "P_PMarzy_3_1"), QStringList{"1"});
        if (typ == 22 || typ == 233)
            QCOMPARE(values(xml, "P_19").size(), 1);
    }

    void correctionNamesTheCorrectedKsefNumber()
    {
        TKsefDocs docs;
        auto kor = docs.Make(230, QStringLiteral("PLN"), false);
        const QString nr = QStringLiteral("5260001246-20260310-0100001AF629-AF");
        const QByteArray xml = write(*kor->Dok(), nr);
        // The number and its flag replace NrKSeFN; the two forms must not appear together.
        QCOMPARE(values(xml, "NrKSeFFaKorygowanej"), QStringList{nr});
        QCOMPARE(values(xml, "NrKSeF"), QStringList{"1"});
        QVERIFY(values(xml, "NrKSeFN").isEmpty());
        // Text that does not have the form of a KSeF number is refused instead of being written.
        QVERIFY_THROWS_EXCEPTION(KvError, write(*kor->Dok(), QStringLiteral("nie-numer")));
    }

    // Values beyond the schema's limits are refused with the field named.
    void limitsAreCheckedWithTheFieldNamed_data()
    {
        // Each row names a field to spoil and the part of the message that has to identify it.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        QTest::newRow("buyer name") << "buyer" << "nazwa (nabywca)";
        QTest::newRow("line name") << "line" << "pozycja 1";
        QTest::newRow("seller NIP") << "nip" << "NIP sprzedawcy";
        QTest::newRow("EU VAT number") << "vatue" << "numer VAT UE";
        QTest::newRow("bank account") << "bank" << "rachunek bankowy";
    }

    void limitsAreCheckedWithTheFieldNamed()
    {
        QFETCH(QString, what);
        QFETCH(QString, expected);
        TKsefDocs docs;
        // The EU VAT number is tested on kind 31, the other fields on kind 30.
        auto loader = docs.newDok(what == "vatue" ? 31 : 30, QStringLiteral("PLN"), false);
        TDokSprzedazy& d = *loader->Dok();
        TKsefDocs::line(d, QStringLiteral("Papier"), 1, "10", TKsefDocs::m("0.23"));
        // The document is not issued, so the number is set by hand; the spoiled field should be
        // the only reason for refusal.
        d.SetNumer(QStringLiteral("FV 1/2026"));
        // 513 characters are one more than the 512 the schema allows for a name.
        if (what == "buyer")
            d.Nabywca().SetName(QString(513, QChar(u'ż')));
        else if (what == "line")
            d.Towary().Item(0)->SetNazwa(1, QString(600, QLatin1Char('x')));
        else if (what == "nip")
            d.Sprzedawca().SetNIP(QStringLiteral("123"));
        else if (what == "vatue")
            d.Nabywca().SetNIP(QStringLiteral("DE1234567890123"));
        else if (what == "bank")
            d.SetKontoBankowe(QStringLiteral("12 34"));
        QString err;
        try {
            write(d);
        } catch (const KvError& e) {
            err = e.message();
        }
        // Without an exception err stays empty and the check fails, so a silently accepted value
        // is caught too.
        QVERIFY2(err.contains(expected), qPrintable(err));
    }

    // Exempt lines carry the basis of the exemption: the seller's setting, else the act's
    // general exemption.
    void exemptionBasis()
    {
        TKsefDocs docs;
        auto loader = docs.newDok(30, QStringLiteral("PLN"), false);
        TDokSprzedazy& d = *loader->Dok();
        TKsefDocs::line(d, QStringLiteral("Lekcja"), 1, "50", VatCode::Exempt, 0, true);
        d.SetNumer(QStringLiteral("FV 2/2026"));
        TFa3Context ctx;
        // The context has no basis yet, so the general wording is expected.
        QCOMPARE(values(TFa3Writer().Write(d, ctx), "P_19A"), QStringList{"art. 43 ust. 1 ustawy o VAT"});
        ctx.ExemptionBasis = QStringLiteral("art. 43 ust. 1 pkt 29 lit. a ustawy");
        QCOMPARE(values(TFa3Writer().Write(d, ctx), "P_19A"), QStringList{ctx.ExemptionBasis});
        // A line break and a double space must each come out as a single space.
        ctx.ExemptionBasis = QStringLiteral("art. 43\nust. 1  pkt 26");
        QCOMPARE(values(TFa3Writer().Write(d, ctx), "P_19A"), QStringList{"art. 43 ust. 1 pkt 26"});
    }

    // Kinds that do not go to the system are refused with a message.
    void otherKindsAreRefused_data()
    {
        QTest::addColumn<int>("typ");
        for (int t : {10, 20, 2, 1, 40, 42, 34, 50, 60, 199})
            QTest::addRow("%d", t) << t;
    }

    void otherKindsAreRefused()
    {
        QFETCH(int, typ);
        // The predicate and the writer have to agree: what it denies must also be refused by Write
        // below.
        QVERIFY(!TFa3Writer::IsKsefType(typ));
        TKsefDocs docs;
        auto loader = docs.newDok(typ, QStringLiteral("PLN"), false);
        QString err;
        try {
            write(*loader->Dok());
        } catch (const KvError& e) {
            err = e.message();
        }
        // The document has neither lines nor a number, so checking the text shows that it was
        // refused for its kind and not for missing data.
        QVERIFY2(err.contains("nie jest fakturą przesyłaną do KSeF"), qPrintable(err));
    }

    // The reason is kept in the document file; an older file without it reads as none.
    void reasonIsKeptInTheDocumentFile()
    {
        TKsefDocs docs;
        auto kor = docs.Make(230, QStringLiteral("PLN"), false);
        const QString file = kor->Dok()->SaveToString();
        QVERIFY(file.contains("<PrzyczynaKorekty>"));
        // A second loader reads the text back, so the value compared comes from the file and not
        // from the first document.
        TDokLoader again(docs.services);
        again.OpenXml(file.toUtf8());
        // Unlike in the e-invoice, the line feed survives in the document file.
        QCOMPARE(static_cast<TDokKorekta*>(again.Dok())->PrzyczynaKorekty(),
                 QStringLiteral("Zwrot towaru & błędna ilość\n„reklamacja”"));
        // An empty reason leaves the element out, which gives the same content as a file from
        // before the field existed.
        static_cast<TDokKorekta*>(kor->Dok())->SetPrzyczynaKorekty(QString());
        const QString older = kor->Dok()->SaveToString();
        QVERIFY(!older.contains("PrzyczynaKorekty"));
        TDokLoader old(docs.services);
        old.OpenXml(older.toUtf8());
        QCOMPARE(static_cast<TDokKorekta*>(old.Dok())->PrzyczynaKorekty(), QString());
        // The absence carries through to the e-invoice: no empty element is written.
        QVERIFY(values(write(*old.Dok()), "PrzyczynaKorekty").isEmpty());
    }
};

// Creates a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TstFa3Writer)
#include "tst_fa3writer.moc"
