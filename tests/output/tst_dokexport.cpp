/*
 * Issues a fixed set of documents into a fresh database and checks what the exports make of them:
 * JPK_FA and JPK_V7 XML, CSV sheets, the dental laboratory XML and the command-line tool. Before
 * each test or data row init() opens the module, creates numbering and services and calls
 * buildDocuments(); cleanup() tears them down in reverse. A test then runs an export into the
 * shared temporary folder, reads the bytes back and picks values out with the small XML and CSV
 * readers at the top. XML files are also checked against the official schemas through xmllint when
 * the schema folder exists. The expected amounts follow from the lines in buildDocuments() and
 * buildDentalDocuments(), so changing a document there changes figures in many tests.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "document/currencyformat.h"
#include "document/dokkorekta.h"
#include "document/dokleaves.h"
#include "document/dokloader.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/textutils.h"
#include "document/towar.h"
#include "output/dentalexport.h"
#include "ksef/ksefjpk.h"
#include "ksef/ksefstore.h"
#include "output/dokexport.h"
#include "storage/dokservices.h"
#include "storage/dokstore.h"
#include "storage/numbering.h"
#include "support/storagetest.h"

namespace {

// Amounts are given as text so that they are parsed as decimals and never pass through a double.
// fromLatin1 limits the literals to plain ASCII.
Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}

// The path is fixed at compile time; validate() skips the schema check when the folder is not
// there.
const QString kSchemas = QStringLiteral(KV_SCHEMAS);

// The texts of every element of that local name, in document order.
QStringList values(const QByteArray& xml, const QString& name)
{
    QXmlStreamReader r(xml);
    QStringList out;
    while (!r.atEnd()) {
        r.readNext();
        // name() is the local name, so "P_2A" matches <tns:P_2A>. Reading the text moves past the
        // end tag, so a nested element of the same name adds to the outer text and gives no entry
        // of its own. Broken XML ends the loop early and the list comes out short, without an
        // error.
        if (r.isStartElement() && r.name() == name)
            out << r.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return out;
}

// The elements of the n-th record of that name as "Name=value" lines.
QStringList record(const QByteArray& xml, const QString& recordName, int n)
{
    QXmlStreamReader r(xml);
    QStringList out;
    // Records count from 0. An n of -1, as indexOf returns for a number it did not find, never
    // matches because the first record raises this to 0; the result is then an empty list.
    int seen = -1;
    bool inside = false;
    while (!r.atEnd()) {
        r.readNext();
        // Each child is read with its whole content, so only direct children become lines and the
        // next start tag seen is a sibling. A child with nested elements gives their texts run
        // together.
        if (r.isStartElement() && r.name() == recordName)
            inside = ++seen == n;
        else if (inside && r.isStartElement())
            out << r.name().toString() + QLatin1Char('=') + r.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (r.isEndElement() && r.name() == recordName)
            inside = false;
    }
    return out;
}

// Records of a CSV text: quoted fields may hold the separator, doubled quotes and line breaks.
QList<QStringList> parseCsv(const QString& text, QChar sep)
{
    // A small state machine: inside quotes only a quote is special, outside them the separator and
    // CR LF are. With ";" the text a;"b;""c""" followed by CR LF gives the two fields a and b;"c".
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote must be tested before the single one, or the first half of the
            // pair would end the field.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == sep) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            // Only CR LF outside quotes closes a record. A text whose last record lacks it loses
            // that record, so row counts also prove the final line break.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// Used to recompute control totals from the exported rows, in Money so that no binary rounding
// creeps in.
Money sum(const QStringList& texts)
{
    Money s;
    for (const QString& t : texts)
        s += Money::parse(t);
    return s;
}

// A file that cannot be opened reads as empty, so the caller fails on its content check and not
// here.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// QtTest calls init() and cleanup() around every test function and around every row of a
// data-driven one, so rows cannot influence each other through the database. Only the temporary
// folder carries over between them.
class TestDokExport : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
    // The services are given a raw pointer to this object, so it has to outlive them.
    std::unique_ptr<TNumbering> numbering;
    // Shared because each loader is constructed with it too.
    std::shared_ptr<TDokServices> services;
    // Lives as long as the test object, so files from earlier tests are still there. A test that
    // asserts a file's absence needs a name of its own or has to remove the file first.
    QTemporaryDir out;
    // Answers every question of the issuing code with yes and prints its warnings. The "%s" keeps
    // percent signs in a message from being read as format codes.
    TIssueUi yes{[](const QString& w) { qWarning("%s", qPrintable(w)); }, [](const QString&) { return true; }};

    // The connection belongs to the module inside f, so the reference must not be used after
    // cleanup().
    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

    // Gives an unsaved document with seller, buyer, dates and net pricing; callers add lines,
    // adjust fields and then call issue(). Names and addresses mix LF with CR LF and contain "&"
    // and quotes on purpose, because several tests check how line breaks and escaping come out.
    std::unique_ptr<TDokLoader> newDok(int typ, const QString& waluta = QStringLiteral("PLN"))
    {
        auto loader = std::make_unique<TDokLoader>(services);
        loader->OpenNew(typ);
        TDokSprzedazy& d = *loader->Dok();
        d.SetOdCenBrutto(false);
        d.SetDataWyst(QDate(2026, 3, 10));
        d.SetDataSprz(QDate(2026, 3, 9));
        d.SetFormaPl(1, QStringLiteral("przelew"));
        d.SetWaluta(waluta);
        // The rate 4.3125 is behind all PLN figures of EUR invoices, for example 100.05 × 4.3125 =
        // 431.47.
        if (waluta != QLatin1String("PLN"))
            d.SetKurs(m("4.3125"));
        d.Sprzedawca().SetName(QStringLiteral("Sklep \"Pod Lipą\""));
        d.Sprzedawca().SetAddress(QStringLiteral("Rynek 1\r\n30-001 Kraków"));
        d.Sprzedawca().SetCountryCode(QStringLiteral("PL"));
        // Spelled with prefix and hyphens, while the settings hold 5260001246. The exports must
        // treat both as the same seller or they would leave out every document.
        d.Sprzedawca().SetNIP(QStringLiteral("PL 526-000-12-46"));
        d.Nabywca().SetName(QStringLiteral("Kowalski & Syn\nSp. z o.o."));
        d.Nabywca().SetAddress(QStringLiteral("Długa 2\n00-950 Warszawa"));
        d.Nabywca().SetCountryCode(QStringLiteral("PL"));
        d.Nabywca().SetNIP(QStringLiteral("5260250274"));
        return loader;
    }
    // Fixes the parameters that do not matter here. The rate is either a fraction such as 0.23 or
    // one of the VatCode values for lines without a percentage.
    static void line(TDokSprzedazy& d, const QString& name, double qty, const char* price, Money rate, int gtu = 0,
                     bool service = false)
    {
        d.Towary().NewTowar(QString(), name, QString(), QString(), QStringLiteral("szt."), QString(), QString(), -1, qty,
                            m(price), false, service, gtu, rate, Money(), 0, Money(), QString(), QString(), ZeroDate(),
                            Money(), false);
    }
    // Stores the document as the program does when it is issued. A failed QCOMPARE returns from
    // this helper only, so the calling code still runs on.
    void issue(TDokLoader& loader)
    {
        TDokStore store(db(), *numbering, *services, 1);
        QCOMPARE(store.Issue(loader, yes), TIssueResult::Issued);
    }

    // The fixture of every test: invoices in PLN and EUR at every rate and code, a correction,
    // a bill, an intra-EU invoice, a margin invoice and a receipt.
    void buildDocuments()
    {
        // Eight lines, one per rate or code: net 81.30 + 30.00 + 12.50 + 3.33 + 100 + 50 + 70 +
        // 100 = 447.13, VAT 18.70 + 1.50 + 1.00 + 0.13 = 21.33, gross 468.46. The price 3.333
        // makes the line total need rounding.
        auto inv = newDok(30);
        line(*inv->Dok(), QStringLiteral("Papier"), 2, "40.65", m("0.23"), 1);
        line(*inv->Dok(), QStringLiteral("Książka"), 3, "10.00", m("0.05"));
        line(*inv->Dok(), QStringLiteral("Chleb"), 1, "12.50", m("0.08"));
        line(*inv->Dok(), QStringLiteral("Mleko"), 1, "3.333", m("0.04"));
        line(*inv->Dok(), QStringLiteral("Eksport"), 1, "100", m("0"));
        line(*inv->Dok(), QStringLiteral("Lekcja"), 1, "50", VatCode::Exempt, 0, true);
        line(*inv->Dok(), QStringLiteral("Usługa za granicą"), 1, "70", VatCode::NotSubject, 0, true);
        line(*inv->Dok(), QStringLiteral("Złom"), 4, "25", VatCode::ReverseCharge);
        issue(*inv);
        // Read after issue(); tests use the number to find this document in the exported files.
        invoice = inv->Dok()->Numer();

        auto eur = newDok(30, QStringLiteral("EUR"));
        // These two flags feed the EE, WSTO_EE and MPP markers checked in jpkV7().
        eur->Dok()->SetUslugiElektronicz(true);
        eur->Dok()->SetMechPodzielPlatn(true);
        line(*eur->Dok(), QStringLiteral("Konsultacja"), 1, "100.05", m("0.23"), 0, true);
        issue(*eur);

        TDokLoader kor(services);
        kor.OpenNew(230);
        // Assign copies the invoice's content, so the only change is the first quantity, from 2 to
        // 1. The difference is -40.65 net and -9.35 VAT.
        kor.Dok()->Assign(inv->Dok());
        kor.Dok()->SetDataWyst(QDate(2026, 3, 20));
        kor.Dok()->Towary().Item(0)->SetIlosc(1);
        issue(kor);
        correction = kor.Dok()->Numer();

        auto bill = newDok(20);
        // Without a buyer NIP the export has to leave the buyer's number fields out.
        bill->Dok()->Nabywca().SetNIP(QString());
        line(*bill->Dok(), QStringLiteral("Naprawa"), 1, "120", VatCode::Exempt, 0, true);
        issue(*bill);

        auto eu = newDok(31);
        eu->Dok()->Nabywca().SetName(QStringLiteral("Müller GmbH"));
        eu->Dok()->Nabywca().SetCountryCode(QStringLiteral("DE"));
        eu->Dok()->Nabywca().SetNIP(QStringLiteral("DE123456789"));
        // One line of goods and one service at rate 0, because the register puts them into
        // different fields: 1000 in K_21, 200 in K_11 and K_12.
        line(*eu->Dok(), QStringLiteral("Maszyna"), 1, "1000", m("0"));
        line(*eu->Dok(), QStringLiteral("Montaż"), 1, "200", m("0"), 0, true);
        issue(*eu);

        auto margin = newDok(32);
        // The cast relies on OpenNew(32) creating a TDokFakturaMarza; another type number in
        // newDok would make it invalid.
        static_cast<TDokFakturaMarza*>(margin->Dok())->SetProceduraMarzy(1);
        line(*margin->Dok(), QStringLiteral("Rower używany"), 1, "300", VatCode::NoSettlement);
        issue(*margin);

        auto receipt = newDok(10);
        // A receipt has no known buyer, which the VAT register must show as "brak".
        receipt->Dok()->Nabywca().SetName(QString());
        receipt->Dok()->Nabywca().SetAddress(QString());
        receipt->Dok()->Nabywca().SetNIP(QString());
        line(*receipt->Dok(), QStringLiteral("Kawa"), 2, "8.13", m("0.23"));
        issue(*receipt);
    }

    // Writes the seller data that the exports read for their headers. The nip parameter lets a
    // test pretend that the stored documents belong to somebody else. The quotes and the line
    // break in the name are there for the escaping checks.
    void setSettings(const QString& nip = QStringLiteral("5260001246"))
    {
        TVariableList* s = f->DbMain();
        s->SetStr(QStringLiteral("SprzedNIP"), nip);
        s->SetStr(QStringLiteral("SprzedNazwa"), QStringLiteral("Sklep \"Pod Lipą\"\r\nS.C."));
        s->SetStr(QStringLiteral("SprzedKodKraju"), QStringLiteral("PL"));
        s->SetStr(QStringLiteral("SprzedWojewodztwo"), QStringLiteral("małopolskie"));
        s->SetStr(QStringLiteral("SprzedPowiat"), QStringLiteral("Kraków"));
        s->SetStr(QStringLiteral("SprzedGmina"), QStringLiteral("Kraków"));
        s->SetStr(QStringLiteral("SprzedUlica"), QStringLiteral("Rynek"));
        s->SetStr(QStringLiteral("SprzedNrDomu"), QStringLiteral("1"));
        s->SetStr(QStringLiteral("SprzedMiejscowosc"), QStringLiteral("Kraków"));
        s->SetStr(QStringLiteral("SprzedKodPocztowy"), QStringLiteral("30-001"));
        s->SetInt(QStringLiteral("SprzedUrzadSkarbowy"), 1206);
    }

    // Exports March 2026, the month of all the documents. The name is built from the parameters
    // alone, so a second call with the same type and currency replaces the earlier file. Since
    // path is filled in after Run, it stays untouched when the export throws.
    QByteArray exportFile(TExportFileType type, const QString& currency, QString* path = nullptr, TExportUi ui = {})
    {
        TExportParams p;
        p.FileType = type;
        p.FromDate = QDate(2026, 3, 1);
        p.ToDate = QDate(2026, 3, 31);
        p.DokCurrency = currency;
        const QString file = out.filePath(ExportFileName(p));
        TDokExport(db(), services).Run(p, file, ui);
        if (path)
            *path = file;
        return readAll(file);
    }

    // Hands the file to xmllint, which returns 0 only for a document that fits the schema; its
    // error output becomes the failure message.
    void validate(const QString& file, const QString& xsd)
    {
        if (!QDir(kSchemas).exists())
            QSKIP("The folder of the official schemas (tests/data/schemas) is absent: schema checks skipped.");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With --nonet nothing is fetched, so the catalog maps the addresses that the schemas
        // import to files on disk.
        env.insert(QStringLiteral("XML_CATALOG_FILES"), kSchemas + QStringLiteral("/catalog.xml"));
        p.setProcessEnvironment(env);
        // "V7K(3)" is a marker used in the data rows, not a file name; it asks for the schema
        // built by quarterly3Schema().
        const QString schema = xsd == QLatin1String("V7K(3)") ? quarterly3Schema() : kSchemas + QLatin1Char('/') + xsd;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"),
                                            schema, file});
        // Also false when xmllint cannot be started, so a machine with the schemas but without the
        // tool fails here.
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, qPrintable(QString::fromUtf8(p.readAllStandardError())));
    }

    // No copy of the JPK_V7K(3) schema is at hand. The two forms of a variant share their
    // definitions and differ in the namespace, the form codes and the declaration part (which
    // these files do not carry), so the quarterly file is checked against the monthly schema
    // with its namespace and the header's form code exchanged for the quarterly ones.
    QString quarterly3Schema()
    {
        QByteArray xsd = readAll(kSchemas + QStringLiteral("/jpk_v7_3/JPK_V7M_3.xsd"));
        // Both replacements are needed: a schema with the monthly namespace or the monthly fixed
        // form code would reject the quarterly file.
        xsd.replace("http://crd.gov.pl/wzor/2025/12/19/14090/", "http://crd.gov.pl/wzor/2025/12/19/14089/");
        xsd.replace("fixed=\"JPK_V7M (3)\"", "fixed=\"JPK_V7K (3)\"");
        const QString path = out.filePath(QStringLiteral("JPK_V7K_3_z_V7M_3.xsd"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(xsd);
        return path;
    }

    // Document numbers set by buildDocuments() anew for each test.
    QString invoice, correction;

    // The dental laboratory's documents: an invoice at 19 % and 7 % with a discount line, its
    // correction and a EUR invoice. Texts hold "&", line breaks and run past their limits with
    // an entity at the cut.
    QList<int> buildDentalDocuments()
    {
        // Returns the ids in the order invoice, correction, EUR invoice, and dental_data() refers
        // to them by that index. These documents are added to those init() has already issued.
        QList<int> ids;
        auto inv = newDok(30);
        TDokSprzedazy& d = *inv->Dok();
        d.Sprzedawca().SetName(QStringLiteral("Zahntechnik & Söhne\r\nSp. z o.o."));
        // 49 letters and "&" fill the limit of 50 exactly. Cutting after escaping would split
        // "&amp;", cutting before it keeps the entity whole.
        d.SetMiejsceWyst(QString(49, QLatin1Char('K')) + QStringLiteral("&Kraków"));
        // The leading word and the trailing space must vanish from the proposed order number.
        d.SetNumerZamow(QStringLiteral("Auftragsnummer: 123456-P1-ZE-A1-1-7 "));
        // The two NEM remarks are the source of the proposed price and units, which the file shows
        // as 1250 and 50.
        d.SetUwagi(QStringLiteral("Lieferung\nNEM Einzelpreis: 12,50 EUR\nNEM Abrechnungseinheiten: 0,5 Std."));
        line(d, QStringLiteral("Krone <Zirkon> & \"Gold\"\nvollanatomisch"), 2, "150.25", m("0.19"));
        // The expected position carries this second name and not the first one, cut at 50
        // characters.
        d.Towary().Item(0)->SetNazwa(2, QString(49, QLatin1Char('z')) + QStringLiteral("&rest"));
        line(d, QStringLiteral("Modell"), 1.5, "20", m("0.07"));
        // A negative price marks a discount; it is expected as a position of kind RBT with a
        // positive price and a negative quantity.
        line(d, QStringLiteral("Rabatt"), 1, "-10", m("0.19"));
        issue(*inv);
        ids << inv->Dok()->ID();

        TDokLoader kor(services);
        kor.OpenNew(230);
        kor.Dok()->Assign(inv->Dok());
        kor.Dok()->SetDataWyst(QDate(2026, 3, 21));
        kor.Dok()->Towary().Item(0)->SetIlosc(1);
        // A quantity of 0 removes the line, so the corrected invoice should export neither the
        // position nor its 7 % group.
        kor.Dok()->Towary().Item(1)->SetIlosc(0);
        issue(kor);
        ids << kor.Dok()->ID();

        auto eur = newDok(30, QStringLiteral("EUR"));
        line(*eur->Dok(), QStringLiteral("Brücke"), 1, "1234.56", m("0.19"));
        line(*eur->Dok(), QStringLiteral("Versand"), 1, "5", VatCode::Exempt);
        issue(*eur);
        ids << eur->Dok()->ID();
        return ids;
    }

    // Reads a document back from the database as the exports do. An unknown id gives null; a
    // stored file whose GUID differs from the row's throws KvError.
    std::unique_ptr<TDokLoader> stored(int id)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT `guid` FROM `dokument` WHERE `dok_id` = ?"));
        q.addBindValue(id);
        if (!q.exec() || !q.next())
            return nullptr;
        return ReadStoredDocument(db(), services, id, q.value(0).toString());
    }

    // The attributes of every element of that name, in document order.
    static QList<QXmlStreamAttributes> elements(const QByteArray& xml, const QString& name)
    {
        // Counterpart of values() for the dental format, which keeps its data in attributes.
        QXmlStreamReader r(xml);
        QList<QXmlStreamAttributes> out;
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name)
                out << r.attributes();
        return out;
    }

private slots:
    // The language files serve the whole run, so they are loaded once and not in init(). The
    // folder must be set before loading.
    void initTestCase()
    {
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
    }
    // The order matters: numbering and services are built on db(), which exists only once
    // Startup() has opened the connection, and buildDocuments() needs the services and the seller
    // settings.
    void init()
    {
        ChangeLocales(QStringLiteral("PLN"));
        f = std::make_unique<TModuleFixture>();
        f->module->Startup();
        QVERIFY(f->module->MainADConnection().Connected());
        numbering = std::make_unique<TNumbering>(db());
        services = std::make_shared<TDbDokServices>(f->DbMain(), nullptr, numbering.get(), db());
        setSettings();
        // QtTest does not expect exceptions from a slot, so an issuing error is turned into a
        // failure that shows message and detail.
        try {
            buildDocuments();
        } catch (const KvError& e) {
            QFAIL(qPrintable(e.message() + QStringLiteral(" | ") + e.detail()));
        }
    }
    // Reverse order of creation: the services point to numbering, and both work on the connection
    // owned by f. commandLine() calls this early; the second call by QtTest then finds empty
    // pointers and does nothing.
    void cleanup()
    {
        services.reset();
        numbering.reset();
        f.reset();
    }

    // The PLN file holds every PLN invoice kind (not the receipt), validates against the
    // official schema, and its control totals are the sums of its rows.
    void jpkFaPln()
    {
        QString path;
        const QByteArray xml = exportFile(TExportFileType::JpkFa, QStringLiteral("PLN"), &path);
        // Checked on the raw bytes, since the reader would swallow the byte order mark and the
        // line ends.
        QVERIFY(xml.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
        // A blank line must be CR LF CR LF, so two bare LF in a row would mean that an unconverted
        // line break got through.
        QVERIFY(!xml.contains("\n\n") && xml.contains("\r\n\r\n<tns:Faktura>\r\n  <tns:KodWaluty>PLN</tns:KodWaluty>"));
        validate(path, QStringLiteral("jpk_fa4/Schemat_JPK_FA(4)_v1-0.xsd"));

        const QStringList numbers = values(xml, QStringLiteral("P_2A"));
        QCOMPARE(numbers.size(), 5); // invoice, correction, bill, intra-EU, margin
        QVERIFY(numbers.contains(invoice) && numbers.contains(correction));
        QCOMPARE(values(xml, QStringLiteral("LiczbaFaktur")), QStringList{QStringLiteral("5")});
        QCOMPARE(Money::parse(values(xml, QStringLiteral("WartoscFaktur")).value(0)), sum(values(xml, QStringLiteral("P_15"))));
        // P_2B holds the invoice number of each row, so the number of its occurrences is the
        // number of rows.
        QCOMPARE(values(xml, QStringLiteral("LiczbaWierszyFaktur")).value(0).toInt(), values(xml, QStringLiteral("P_2B")).size());
        QCOMPARE(Money::parse(values(xml, QStringLiteral("WartoscWierszyFaktur")).value(0)), sum(values(xml, QStringLiteral("P_11"))));

        // The invoice at every rate: the VAT summary as printed, to the grosz.
        const QStringList first = record(xml, QStringLiteral("Faktura"), numbers.indexOf(invoice));
        // Net and VAT per rate as computed in buildDocuments(). P_13_4 combines the 4 % line and
        // the reverse charge line, 3.33 + 100 = 103.33, with the VAT of the first alone, 3.33 ×
        // 0.04 = 0.13.
        for (const char* expected :
             {"P_3A=Kowalski & Syn\nSp. z o.o.", "P_4A=PL", "P_4B=5260001246", "P_5A=PL", "P_5B=5260250274",
              "P_6=2026-03-09", "P_13_1=81.30", "P_14_1=18.70", "P_13_2=12.50", "P_14_2=1.00", "P_13_3=30.00",
              "P_14_3=1.50", "P_13_4=103.33", "P_14_4=0.13", "P_13_5=70.00", "P_14_5=0.00", "P_13_6=100.00",
              "P_13_7=50.00", "P_15=468.46", "P_18=true", "P_19=false", "RodzajFaktury=VAT"})
            QVERIFY2(first.contains(QString::fromUtf8(expected)), expected);
        // The VAT amount in PLN belongs to foreign currency invoices only; jpkFaEur() checks that
        // it appears there.
        QVERIFY(!first.join(QLatin1Char(' ')).contains(QStringLiteral("P_14_1W")));
        // The seller's name from the settings, a double quote escaped once.
        QVERIFY(xml.contains("<tns:PelnaNazwa>Sklep &quot;Pod Lipą&quot;\r\nS.C.</tns:PelnaNazwa>"));
        // The file holds CR LF, while the list above expects LF, because an XML parser normalises
        // line ends when reading.
        QVERIFY(xml.contains("<tns:P_3A>Kowalski &amp; Syn\r\nSp. z o.o.</tns:P_3A>"));

        // The correction: old lines negated first, then the new ones.
        const QStringList kor = record(xml, QStringLiteral("Faktura"), numbers.indexOf(correction));
        QVERIFY(kor.contains(QStringLiteral("RodzajFaktury=KOREKTA")));
        // Without a reason given, the text such files have always carried.
        QVERIFY(kor.contains(QStringLiteral("PrzyczynaKorekty=/nie określono lub podano w polu uwag/")));
        // Only the difference counts here: one pack of paper less, -40.65 net and -9.35 VAT.
        QVERIFY(kor.contains(QStringLiteral("P_13_1=-40.65")) && kor.contains(QStringLiteral("P_14_1=-9.35")));
        QVERIFY(kor.filter(QStringLiteral("NrFaKorygowanej=")).value(0).contains(invoice));
        const QStringList rows = values(xml, QStringLiteral("P_2B"));
        const int k = rows.indexOf(correction);
        // The correction's first row is the old paper line, 2 × 40.65 = 81.30 negated. Row amounts
        // are written without trailing zeros, hence -81.3.
        QCOMPARE(record(xml, QStringLiteral("FakturaWiersz"), k).filter(QStringLiteral("P_11=")),
                 QStringList{QStringLiteral("P_11=-81.3")});
        // Eight old lines and eight new ones, including those that did not change. So the new
        // paper line, now one piece, sits at k + 8.
        QCOMPARE(rows.count(correction), 16);
        QCOMPARE(record(xml, QStringLiteral("FakturaWiersz"), k + 8).filter(QStringLiteral("P_11=")),
                 QStringList{QStringLiteral("P_11=40.65")});

        // Bill, intra-EU supply and margin invoice.
        const QStringList bill = record(xml, QStringLiteral("Faktura"), 0);
        // The records come in the order bill, invoice, intra-EU, margin, correction, so fixed
        // positions can be used here.
        QVERIFY(bill.contains(QStringLiteral("P_19A=Art. 113 ust. 1 i 9 ustawy")));
        // Matches P_5A and P_5B together; neither may appear for a buyer without a NIP.
        QVERIFY(bill.filter(QStringLiteral("P_5")).isEmpty());
        const QStringList eu = record(xml, QStringLiteral("Faktura"), 2);
        QVERIFY(eu.contains(QStringLiteral("P_19A=Art. 41 ust. 3 ustawy")) && eu.contains(QStringLiteral("P_5A=DE")));
        const QStringList margin = record(xml, QStringLiteral("Faktura"), 3);
        // This text belongs to the margin procedure 1 set in buildDocuments().
        QVERIFY(margin.contains(QStringLiteral("P_106E_3A=procedura marży - towary używane")));
        QVERIFY(margin.contains(QStringLiteral("P_15=300.00")));

        // The log lies beside the export under the same base name, with "_log.txt" in place of the
        // extension.
        const QByteArray log = readAll(QFileInfo(path).absolutePath() + QLatin1Char('/') + QFileInfo(path).completeBaseName()
                                       + QStringLiteral("_log.txt"));
        QVERIFY(log.contains("Eksportowanie zakończone."));
        // Each field written is logged with its value.
        QVERIFY(log.contains("]: MakeJPKFADokRow\r\n") && log.contains("]: MakeJPKFADokRowsTotal\r\n"));
        QVERIFY(log.contains("]: ......................... Pole: P_15: 468.46\r\n"));
        QVERIFY(log.contains("]: ......................... Pole: P_3A: Kowalski & Syn\r\nSp. z o.o.\r\n"));
    }

    // A EUR invoice: amounts in EUR, the VAT also in PLN at the document's rate.
    void jpkFaEur()
    {
        QString path;
        const QByteArray xml = exportFile(TExportFileType::JpkFa, QStringLiteral("EUR"), &path);
        validate(path, QStringLiteral("jpk_fa4/Schemat_JPK_FA(4)_v1-0.xsd"));
        const QStringList r = record(xml, QStringLiteral("Faktura"), 0);
        QCOMPARE(values(xml, QStringLiteral("LiczbaFaktur")), QStringList{QStringLiteral("1")});
        // VAT 100.05 × 0.23 = 23.01, and in PLN 23.01 × 4.3125 = 99.23. The PLN amount is taken
        // from the rounded VAT.
        for (const char* expected : {"KodWaluty=EUR", "P_13_1=100.05", "P_14_1=23.01", "P_14_1W=99.23", "P_15=123.06"})
            QVERIFY2(r.contains(QString::fromLatin1(expected)), expected);
    }

    // A correction's reason reaches JPK_FA as it was typed, line breaks as spaces.
    void jpkFaCorrectionReason()
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT `dok_id` FROM `dokument` WHERE `numer` = ?"));
        q.addBindValue(invoice);
        QVERIFY(q.exec() && q.next());
        // The invoice is read back from the database to serve as the source, since the loader from
        // buildDocuments() is gone by now.
        auto inv = stored(q.value(0).toInt());
        QVERIFY(inv);
        TDokLoader kor(services);
        kor.OpenNew(230);
        kor.Dok()->Assign(inv->Dok());
        kor.Dok()->SetDataWyst(QDate(2026, 3, 25));
        // Some line has to change for a meaningful correction; here the books go from 3 to 1.
        kor.Dok()->Towary().Item(1)->SetIlosc(1);
        // The cast is valid because type 230 opens a TDokKorekta. CR LF must become a single
        // space, while "&" and the quotes come back unchanged after parsing.
        static_cast<TDokKorekta*>(kor.Dok())->SetPrzyczynaKorekty(QStringLiteral("Rabat posprzedażowy & \"zwrot\"\r\n50%"));
        issue(kor);
        QString path;
        const QByteArray xml = exportFile(TExportFileType::JpkFa, QStringLiteral("PLN"), &path);
        validate(path, QStringLiteral("jpk_fa4/Schemat_JPK_FA(4)_v1-0.xsd"));
        const QStringList numbers = values(xml, QStringLiteral("P_2A"));
        const QStringList r = record(xml, QStringLiteral("Faktura"), numbers.indexOf(kor.Dok()->Numer()));
        QVERIFY(r.contains(QStringLiteral("PrzyczynaKorekty=Rabat posprzedażowy & \"zwrot\" 50%")));
    }

    // Variant 0 leaves the choice to the period, which for March 2026 gives 3. The monthly and
    // quarterly form of a variant have different namespaces, so ns and code catch a header taken
    // from the wrong form.
    void jpkV7_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("xsd");
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QString>("code");
        // Inside this function m is the monthly type and hides the helper m() that parses amounts.
        const int m = int(TExportFileType::JpkV7M), k = int(TExportFileType::JpkV7K);
        QTest::newRow("monthly 1") << m << 1 << QStringLiteral("jpk_v7_1/Schemat_JPK_V7M(1)_v1-2E.xsd")
                                   << QStringLiteral("http://crd.gov.pl/wzor/2020/05/08/9393/") << QStringLiteral("JPK_V7M (1)");
        QTest::newRow("quarterly 1, its own namespace")
            << k << 1 << QStringLiteral("jpk_v7_1/Schemat_JPK_V7K(1)_v1-2E.xsd")
            << QStringLiteral("http://crd.gov.pl/wzor/2020/05/08/9394/") << QStringLiteral("JPK_V7K (1)");
        QTest::newRow("monthly 2") << m << 2 << QStringLiteral("jpk_v7_2/Schemat_JPK_V7M(2)_v1-0.xsd")
                                   << QStringLiteral("http://crd.gov.pl/wzor/2021/12/27/11148/") << QStringLiteral("JPK_V7M (2)");
        QTest::newRow("quarterly 2") << k << 2 << QStringLiteral("jpk_v7_2/Schemat_JPK_V7K(2)_v1-0.xsd")
                                     << QStringLiteral("http://crd.gov.pl/wzor/2021/07/08/07082/") << QStringLiteral("JPK_V7K (2)");
        QTest::newRow("monthly 3 of the period") << m << 0 << QStringLiteral("jpk_v7_3/JPK_V7M_3.xsd")
                                                 << QStringLiteral("http://crd.gov.pl/wzor/2025/12/19/14090/")
                                                 << QStringLiteral("JPK_V7M (3)");
        QTest::newRow("quarterly 3 of the period") << k << 0 << QStringLiteral("V7K(3)")
                                                   << QStringLiteral("http://crd.gov.pl/wzor/2025/12/19/14089/")
                                                   << QStringLiteral("JPK_V7K (3)");
    }
    // A VAT register file names one month (the quarterly form also takes a calendar quarter);
    // any other period is refused before anything is written.
    void jpkV7Periods_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("accepted");
        const int m = int(TExportFileType::JpkV7M);
        const int k = int(TExportFileType::JpkV7K);
        QTest::newRow("V7M: March") << m << QDate(2026, 3, 1) << QDate(2026, 3, 31) << true;
        QTest::newRow("V7M: February of a leap year") << m << QDate(2028, 2, 1) << QDate(2028, 2, 29) << true;
        QTest::newRow("V7M: 0001-01-01 to 9999-12-31") << m << QDate(1, 1, 1) << QDate(9999, 12, 31) << false;
        QTest::newRow("V7M: January to June") << m << QDate(2026, 1, 1) << QDate(2026, 6, 30) << false;
        QTest::newRow("V7M: part of a month") << m << QDate(2026, 3, 1) << QDate(2026, 3, 30) << false;
        // As long as a month but not starting on the 1st, so checking the length alone would not
        // be enough.
        QTest::newRow("V7M: a month from the 15th") << m << QDate(2026, 3, 15) << QDate(2026, 4, 14) << false;
        QTest::newRow("V7M: a quarter") << m << QDate(2026, 1, 1) << QDate(2026, 3, 31) << false;
        QTest::newRow("V7K: a month") << k << QDate(2026, 3, 1) << QDate(2026, 3, 31) << true;
        QTest::newRow("V7K: the second quarter") << k << QDate(2026, 4, 1) << QDate(2026, 6, 30) << true;
        // Three whole months that straddle two quarters; the period must also start with a
        // calendar quarter.
        QTest::newRow("V7K: three months across quarters") << k << QDate(2026, 2, 1) << QDate(2026, 4, 30) << false;
        QTest::newRow("V7K: half a year") << k << QDate(2026, 1, 1) << QDate(2026, 6, 30) << false;
        // JPK_FA has no such limit, so even a period that starts and ends within a month passes.
        QTest::newRow("JPK_FA: any period") << int(TExportFileType::JpkFa) << QDate(2026, 1, 5) << QDate(2026, 6, 3) << true;
    }
    void jpkV7Periods()
    {
        QFETCH(int, type);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, accepted);
        TExportParams p;
        p.FileType = TExportFileType(type);
        p.FromDate = from;
        p.ToDate = to;
        // An empty text means the period is accepted. Accepted rows stop below without exporting,
        // as other tests write such files.
        const QString err = ExportPeriodError(p);
        QCOMPARE(err.isEmpty(), accepted);
        if (accepted)
            return;
        QVERIFY2(err.startsWith(QStringLiteral("Plik JPK_V7")), qPrintable(err));
        // No other test uses this name, so its absence after the refusal shows that the export
        // wrote nothing. The folder outlives single tests, which would make a common name
        // misleading.
        const QString path = out.filePath(QStringLiteral("okres.xml"));
        QVERIFY_THROWS_EXCEPTION(KvError, TDokExport(db(), services).Run(p, path));
        QVERIFY(!QFile::exists(path));
    }


    // The VAT register in each variant: receipts in, bills out, every currency in PLN, the same
    // figures; the VAT control total is the sum of the documents' VAT in PLN; each file valid
    // against its form's schema.
    void jpkV7()
    {
        QFETCH(int, type);
        QFETCH(int, variant);
        QFETCH(QString, xsd);
        QFETCH(QString, ns);
        QFETCH(QString, code);
        TExportParams p;
        p.FileType = TExportFileType(type);
        p.FromDate = QDate(2026, 3, 1);
        p.ToDate = QDate(2026, 3, 31);
        p.JpkVariant = variant;
        const QString path = out.filePath(ExportFileName(p));
        TDokExport(db(), services).Run(p, path);
        const QByteArray xml = readAll(path);
        validate(path, xsd);
        QVERIFY(xml.contains(("xmlns:tns=\"" + ns + "\"").toUtf8()));
        QCOMPARE(elements(xml, QStringLiteral("KodFormularza")).value(0).value(QStringLiteral("kodSystemowy")).toString(), code);
        // Position 9 of a code such as "JPK_V7M (1)" is the variant digit.
        QCOMPARE(values(xml, QStringLiteral("WariantFormularza")), QStringList{code.mid(9, 1)});
        // Receipt, invoice, EUR invoice, intra-EU, margin invoice and correction; the bill is left
        // out.
        QCOMPARE(values(xml, QStringLiteral("LiczbaWierszySprzedazy")), QStringList{QStringLiteral("6")});
        QCOMPARE(values(xml, QStringLiteral("Miesiac")), QStringList{QStringLiteral("3")});
        // The fixture sets no e-mail, so the export's placeholder is expected.
        QCOMPARE(values(xml, QStringLiteral("Email")), QStringList{QStringLiteral("nie.podano@adresu.email")});
        // Row 0 is the receipt, row 1 the invoice. K_10 is 50 + 70 = 120, the exempt and the
        // not-subject line together; zero rate and reverse charge have K_13 and K_31.
        const QStringList inv = record(xml, QStringLiteral("SprzedazWiersz"), 1);
        for (const char* expected : {"NrKontrahenta=5260250274", "KodKrajuNadaniaTIN=PL", "GTU_01=1", "K_10=120.00",
                                     "K_13=100.00", "K_15=30.00", "K_16=1.50", "K_17=12.50", "K_18=1.00", "K_19=81.30",
                                     "K_20=18.70", "K_31=100.00", "K_32=0.00"})
            QVERIFY2(inv.contains(QString::fromLatin1(expected)), expected);
        const QStringList eur = record(xml, QStringLiteral("SprzedazWiersz"), 2);
        // Amounts in PLN at the rate 4.3125: 431.47 net and 99.23 VAT, the same VAT that JPK_FA
        // shows for this invoice.
        QVERIFY(eur.contains(QStringLiteral("K_19=431.47")) && eur.contains(QStringLiteral("K_20=99.23")));
        // Electronic services and split payment: two markers in variant 1, one after it.
        const QString eurFlags = eur.filter(QRegularExpression(QStringLiteral("^(SW|EE|WSTO_EE|MPP)="))).join(QLatin1Char(' '));
        QCOMPARE(eurFlags, code.endsWith(QLatin1String("(1)")) ? QStringLiteral("EE=1 MPP=1") : QStringLiteral("WSTO_EE=1"));
        const QStringList eu = record(xml, QStringLiteral("SprzedazWiersz"), 3);
        QVERIFY(eu.contains(QStringLiteral("K_11=200.00")) && eu.contains(QStringLiteral("K_12=200.00"))
                && eu.contains(QStringLiteral("K_21=1000.00")));
        const QStringList margin = record(xml, QStringLiteral("SprzedazWiersz"), 4);
        // A margin sale is reported by its gross value of 300, with the marker beside it.
        QVERIFY(margin.contains(QStringLiteral("MR_UZ=1")) && margin.contains(QStringLiteral("SprzedazVAT_Marza=300.00")));
        const QStringList receipt = record(xml, QStringLiteral("SprzedazWiersz"), 0);
        QVERIFY(receipt.contains(QStringLiteral("NrKontrahenta=brak")) && receipt.filter(QStringLiteral("KodKraju")).isEmpty());
        // Variant 3 alone marks each row; without e-invoice states the invoices were issued
        // outside the system and the receipt is a document other than an invoice.
        const QStringList marks = values(xml, QStringLiteral("BFK")) + values(xml, QStringLiteral("DI"));
        // Six rows with exactly one mark each, one DI for the receipt and five BFK.
        QCOMPARE(marks.size(), code.endsWith(QLatin1String("(3)")) ? 6 : 0);
        QCOMPARE(values(xml, QStringLiteral("DI")).size(), code.endsWith(QLatin1String("(3)")) ? 1 : 0);
        Money vat;
        for (const QString& field : {QStringLiteral("K_16"), QStringLiteral("K_18"), QStringLiteral("K_20")})
            vat += sum(values(xml, field));
        // The 0.13 is the VAT of the invoice's 4 % line, which the total includes and the three
        // summed fields do not. The correction leaves that line unchanged and so adds nothing to
        // it.
        QCOMPARE(Money::parse(values(xml, QStringLiteral("PodatekNalezny")).value(0)), vat + m("0.13"));
    }

    // Variant 3 with the e-invoice states of the database: accepted with its number, offline,
    // sent and not yet answered, refused, never sent; the receipt is DI whatever the table says.
    // The seller's e-mail from the settings replaces the placeholder.
    void jpkV7KsefMarks()
    {
        // Set before the export, so that the placeholder checked in jpkV7() gives way to this
        // address.
        f->DbMain()->SetStr(QStringLiteral("SprzedEmail"), QStringLiteral("biuro@pod-lipa.pl"));
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("SELECT `dok_id`, `dok_typ`, `waluta`, `numer` FROM `dokument`")));
        QMap<QString, int> id; // receipt, invoice, eur, eu, margin, correction
        while (q.next()) {
            const int typ = q.value(1).toInt();
            // The EUR test has to come before the one for type 30, because both invoices are of
            // that type. The bill matches nothing and lands under the empty key, which is not used
            // below.
            const QString key = typ == 10                                  ? QStringLiteral("receipt")
                                : typ == 31                                ? QStringLiteral("eu")
                                : typ == 32                                ? QStringLiteral("margin")
                                : typ == 230                               ? QStringLiteral("correction")
                                : q.value(2).toString() == QLatin1String("EUR") ? QStringLiteral("eur")
                                : typ == 30                                ? QStringLiteral("invoice")
                                                                           : QString();
            id.insert(key, q.value(0).toInt());
        }
        // Ends the read before the same database is written to.
        q.finish();
        const QString number = QStringLiteral("5260001246-20260310-0100001AF629-AF");
        TKsefStore store(db());
        // The margin invoice gets no entry at all and stands for a document never sent.
        for (const char* k : {"receipt", "invoice", "eu", "correction"})
            store.StoreFa3(id.value(QLatin1String(k)), "<Faktura/>");
        store.SetKsefNumber(id.value(QStringLiteral("invoice")), number);
        // The receipt gets a number too, to show that it is marked DI whatever the table says.
        store.SetKsefNumber(id.value(QStringLiteral("receipt")), number);
        store.StoreFa3(id.value(QStringLiteral("eur")), "<Faktura/>", TKsefStan::Offline);
        // The states for "not yet answered" and "refused" are written straight into the table,
        // since no service takes part here.
        QVERIFY(q.exec(QStringLiteral("UPDATE `ksef_dokument` SET `stan` = 1 WHERE `dok_id` = %1").arg(id.value(QStringLiteral("eu")))));
        QVERIFY(q.exec(QStringLiteral("UPDATE `ksef_dokument` SET `stan` = 3 WHERE `dok_id` = %1").arg(id.value(QStringLiteral("correction")))));

        TExportParams p;
        p.FileType = TExportFileType::JpkV7M;
        p.FromDate = QDate(2026, 3, 1);
        p.ToDate = QDate(2026, 3, 31);
        const QString path = out.filePath(ExportFileName(p));
        TDokExport e(db(), services);
        // Without this lookup the export knows no e-invoice states and marks invoices BFK, as
        // jpkV7() expects.
        e.SetKsefLookup(KsefJpkLookup(db()));
        e.Run(p, path);
        const QByteArray xml = readAll(path);
        validate(path, QStringLiteral("jpk_v7_3/JPK_V7M_3.xsd"));
        QCOMPARE(values(xml, QStringLiteral("Email")), QStringList{QStringLiteral("biuro@pod-lipa.pl")});
        // In file order: receipt, invoice, EUR (offline), intra-EU (pending), margin, correction (refused).
        const QStringList kinds{"DI", "NrKSeF", "OFF", "OFF", "BFK", "BFK"};
        QCOMPARE(values(xml, QStringLiteral("LiczbaWierszySprzedazy")), QStringList{QStringLiteral("6")});
        for (int i = 0; i < kinds.size(); ++i) {
            const QStringList r = record(xml, QStringLiteral("SprzedazWiersz"), i);
            // The pattern is anchored and ends with "=", so it finds just these four fields; one
            // hit per row shows that the marks exclude each other.
            const QStringList found = r.filter(QRegularExpression(QStringLiteral("^(NrKSeF|OFF|BFK|DI)=")));
            QVERIFY2(found.size() == 1 && found.first().startsWith(kinds.at(i) + QLatin1Char('=')),
                     qPrintable(QString::number(i) + QLatin1Char(' ') + found.join(QLatin1Char(','))));
            // The marker follows the dates, before the goods groups and the amounts.
            QCOMPARE(r.indexOf(found.first()), r.indexOf(QRegularExpression(QStringLiteral("DataSprzedazy=.*"))) + 1);
        }
        QCOMPARE(record(xml, QStringLiteral("SprzedazWiersz"), 1).filter(QStringLiteral("NrKSeF=")),
                 QStringList{QStringLiteral("NrKSeF=") + number});
        // The correction keeps its negative amounts and the VAT total is still the rows' sum.
        QVERIFY(record(xml, QStringLiteral("SprzedazWiersz"), 5).contains(QStringLiteral("K_19=-40.65")));
        Money vat;
        for (const QString& field : {QStringLiteral("K_16"), QStringLiteral("K_18"), QStringLiteral("K_20")})
            vat += sum(values(xml, field));
        QCOMPARE(Money::parse(values(xml, QStringLiteral("PodatekNalezny")).value(0)), vat + m("0.13"));
    }

    // A base too small to carry any tax still comes with its tax: the schema takes them as a pair.
    void jpkV7PairedTax()
    {
        auto tiny = newDok(30);
        // 0.01 × 0.05 = 0.0005, which rounds to 0.00. An export that dropped zero amounts would
        // leave K_15 without its K_16.
        line(*tiny->Dok(), QStringLiteral("Spinacz"), 1, "0.01", m("0.05"));
        issue(*tiny);
        TExportParams p;
        p.FileType = TExportFileType::JpkV7M;
        p.FromDate = QDate(2026, 3, 1);
        p.ToDate = QDate(2026, 3, 31);
        const QString path = out.filePath(ExportFileName(p));
        TDokExport(db(), services).Run(p, path);
        validate(path, QStringLiteral("jpk_v7_3/JPK_V7M_3.xsd"));
        const QByteArray xml = readAll(path);
        // Compared as raw text to prove that the tax directly follows its base.
        QVERIFY(xml.contains("<tns:K_15>0.01</tns:K_15>\r\n    <tns:K_16>0.00</tns:K_16>"));
    }

    void jpkV7Variants_data()
    {
        QTest::addColumn<QDate>("periodEnd");
        QTest::addColumn<int>("forced");
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("accepted");
        // The rows stand on both sides of each change: variant 1 up to December 2021, 2 from
        // January 2022 to January 2026, 3 from February 2026.
        QTest::newRow("December 2021: 1") << QDate(2021, 12, 31) << 0 << 1 << true;
        QTest::newRow("January 2022: 2") << QDate(2022, 1, 31) << 0 << 2 << true;
        QTest::newRow("January 2026: 2") << QDate(2026, 1, 31) << 0 << 2 << true;
        QTest::newRow("February 2026: 3") << QDate(2026, 2, 28) << 0 << 3 << true;
        QTest::newRow("forced 2 in 2026") << QDate(2026, 3, 31) << 2 << 2 << true;
        QTest::newRow("forced 3 for 2025 refused") << QDate(2025, 12, 31) << 3 << 3 << false;
        QTest::newRow("forced 2 for 2021 refused") << QDate(2021, 6, 30) << 2 << 2 << false;
        // The period leads to variant 1 by itself, yet its forms do not reach back to 2019, so
        // choosing a variant and accepting it are separate steps.
        QTest::newRow("1 before its forms refused") << QDate(2019, 12, 31) << 0 << 1 << false;
        QTest::newRow("unknown variant refused") << QDate(2026, 3, 31) << 4 << 4 << false;
    }
    // The variant of a period, a forced one, and a variant whose header cannot hold the year.
    void jpkV7Variants()
    {
        QFETCH(QDate, periodEnd);
        QFETCH(int, forced);
        QFETCH(int, variant);
        QFETCH(bool, accepted);
        TExportParams p;
        p.FileType = TExportFileType::JpkV7K;
        // A whole calendar month, so a refusal can only come from the variant and not from the
        // period check.
        p.FromDate = QDate(periodEnd.year(), periodEnd.month(), 1);
        p.ToDate = periodEnd;
        p.JpkVariant = forced;
        // A forced variant is returned as given, even 4; refusing it is the task of
        // JpkV7VariantError().
        QCOMPARE(JpkV7Variant(p), variant);
        QCOMPARE(JpkV7VariantError(p).isEmpty(), accepted);
        if (!accepted) {
            // Used for refused exports only, so the file cannot be left over from a successful
            // one.
            const QString file = out.filePath(QStringLiteral("odrzucony.xml"));
            QVERIFY_THROWS_EXCEPTION(KvError, TDokExport(db(), services).Run(p, file));
            QVERIFY(!QFile::exists(file));
        }
    }

    void jpkV7Golden_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("golden");
        QTest::newRow("monthly") << int(TExportFileType::JpkV7M) << QStringLiteral("jpk_v7m_1.xml");
        QTest::newRow("quarterly") << int(TExportFileType::JpkV7K) << QStringLiteral("jpk_v7k_1.xml");
    }
    // Variant 1 byte for byte (the creation time aside); KV_UPDATE_GOLDEN=1 rewrites the files.
    void jpkV7Golden()
    {
        QFETCH(int, type);
        QFETCH(QString, golden);
        TExportParams p;
        p.FileType = TExportFileType(type);
        p.FromDate = QDate(2026, 3, 1);
        p.ToDate = QDate(2026, 3, 31);
        // Forced, because March 2026 would choose variant 3 by itself.
        p.JpkVariant = 1;
        const QString file = out.filePath(ExportFileName(p));
        TDokExport(db(), services).Run(p, file);
        QByteArray xml = readAll(file);
        // The creation time is the one part that changes between runs. The match runs up to and
        // including the next "<", so the replacement has to end with "<" as well.
        static const QRegularExpression created(QStringLiteral("<tns:DataWytworzeniaJPK>[^<]*<"));
        xml = QString::fromUtf8(xml).replace(created, QStringLiteral("<tns:DataWytworzeniaJPK>2026-04-01T10:00:00<")).toUtf8();
        const QString path = QStringLiteral(KV_SOURCE_DIR "/tests/data/jpk/") + golden;
        // After rewriting, the comparison below reads back what was just written and passes; the
        // changed files themselves have to be looked at. The block also closes the file before it
        // is read.
        if (qEnvironmentVariableIsSet("KV_UPDATE_GOLDEN")) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(xml);
        }
        QCOMPARE(xml, readAll(path));
    }

    // The CSV sheet: a header, one row per document (or per line), CR LF, values quoted where
    // they hold the separator, a quote or a line break; documents without VAT show gross as net.
    void csvSheet()
    {
        TExportParams p;
        p.FileType = TExportFileType::Csv;
        p.FromDate = QDate(2026, 3, 1);
        p.ToDate = QDate(2026, 3, 31);
        p.DokCurrency = QStringLiteral("PLN");
        const QString file = out.filePath(ExportFileName(p));
        // The file name carries period and currency, so sheets of different currencies do not
        // overwrite each other.
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("Dokumenty_20260301-20260331_PLN.csv"));
        TDokExport(db(), services).Run(p, file);
        const QByteArray bytes = readAll(file);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBFID;GUID;Typ;DokTyp;Numer;") && bytes.endsWith("\r\n"));
        const QString csv = QString::fromUtf8(bytes).mid(1);
        // The address was entered with a bare LF; the sheet must show CR LF and, because of the
        // line break, quotes.
        QVERIFY(csv.contains(QStringLiteral(";\"Długa 2\r\n00-950 Warszawa\";PL;")));
        QList<QStringList> rows = parseCsv(csv, QLatin1Char(';'));
        // 26 columns describe the document and 17 hold amounts.
        QCOMPARE(rows.first().size(), 26 + 17);
        QCOMPARE(rows.first().last(), QStringLiteral("5% VAT"));
        // Receipt, bill, invoice, intra-EU, margin and the correction; the EUR invoice is not.
        QCOMPARE(rows.size(), 1 + 6);
        for (const QStringList& r : rows)
            QCOMPARE(r.size(), 43);
        // Row 0 is the header, 1 the receipt, 2 the bill and 3 the invoice.
        const QStringList bill = rows.at(2);
        QCOMPARE(bill.at(2), QStringLiteral("20"));
        // For the bill, net equals gross and VAT is 0.
        QCOMPARE(bill.mid(26, 5), (QStringList{"120,00", "120,00", "0,00", "0,00", "120,00"}));
        const QStringList inv = rows.at(3);
        QCOMPARE(inv.at(13), QStringLiteral("Kowalski & Syn\r\nSp. z o.o."));
        // Gross, net and VAT of the whole invoice; from column 34 come the same three for the 23 %
        // rate, 100.00 = 81.30 + 18.70. Decimals use a comma here, unlike in the XML files.
        QCOMPARE(inv.mid(26, 3), (QStringList{"468,46", "447,13", "21,33"}));
        QCOMPARE(inv.mid(34, 3), (QStringList{"100,00", "81,30", "18,70"}));

        p.DokContent = true;
        // The replacement contains the new separator, so the joined address has to be quoted
        // although its line break is gone.
        p.LineBreakRepl = QStringLiteral(", ");
        p.CellSeparator = QStringLiteral(",");
        TDokExport(db(), services).Run(p, file);
        const QString lines = QString::fromUtf8(readAll(file)).mid(1);
        QVERIFY(lines.contains(QStringLiteral(",\"Długa 2, 00-950 Warszawa\",PL,")));
        rows = parseCsv(lines, QLatin1Char(','));
        // One row per line: receipt 1, bill 1, invoice 8, intra-EU 2, margin 1, correction 8.
        QCOMPARE(rows.size(), 1 + 21);
        const QStringList papier = rows.at(3);
        // 28 document columns and 9 line values.
        QCOMPARE(papier.size(), 37);
        // The last three values are net, gross and VAT of the line. With "," as separator the
        // decimal values must be quoted in the file, or this row would have more than 37 fields.
        QCOMPARE(papier.mid(28), (QStringList{"Papier", "", "0,23", "szt.", "40,65", "2", "81,30", "100,00", "18,70"}));
    }

    // Documents of another seller NIP are left out and logged; a cancelled export leaves an
    // older file of that name as it was and no temporary file behind.
    void skippedAndCancelled()
    {
        setSettings(QStringLiteral("1234563218"));
        QStringList log;
        TExportUi ui;
        ui.Log = [&](const QString& l) { log << l; };
        QByteArray xml = exportFile(TExportFileType::JpkFa, QStringLiteral("PLN"), nullptr, ui);
        // A file is still written when every document is skipped, with a count of 0.
        QCOMPARE(values(xml, QStringLiteral("LiczbaFaktur")), QStringList{QStringLiteral("0")});
        QVERIFY(log.filter(QStringLiteral("NIP sprzedawcy niezgodny.")).size() == 5);

        // The right NIP again, so that a complete file exists before the cancelled run.
        setSettings();
        QString path;
        exportFile(TExportFileType::JpkFa, QStringLiteral("PLN"), &path);
        const QByteArray before = readAll(path);
        // Returning false cancels the export, here once two documents are written, when part of
        // the output already exists.
        ui.Progress = [](int written) { return written < 2; };
        QVERIFY_THROWS_EXCEPTION(KvError, exportFile(TExportFileType::JpkFa, QStringLiteral("PLN"), nullptr, ui));
        QCOMPARE(readAll(path), before);
        // The filter looks for the text anywhere in a name, so a temporary file such as the
        // export's name with a suffix would be listed too.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).filter(QStringLiteral("PLN.xml")), QStringList{QFileInfo(path).fileName()});
    }

    // Exports read each row through the one stored-document reader: a GUID in other letter case
    // is the same document; a file of another document stops the export with the row named.
    void storedDocumentOfAnotherGuid()
    {
        QSqlQuery q(db());
        // Ordered by id, so the first row is the invoice issued first.
        QVERIFY(q.exec(QStringLiteral("SELECT `dok_id`, `guid` FROM `dokument` WHERE `dok_typ` = 30 AND `waluta` = 'PLN' "
                                      "ORDER BY `dok_id`")));
        QVERIFY(q.next());
        const int id = q.value(0).toInt();
        const QString guid = q.value(1).toString();
        // Releases the select before the lambda updates the same table.
        q.finish();
        const auto setGuid = [&](const QString& g) {
            QSqlQuery u(db());
            u.prepare(QStringLiteral("UPDATE `dokument` SET `guid` = ? WHERE `dok_id` = ?"));
            u.addBindValue(g);
            u.addBindValue(id);
            QVERIFY(u.exec());
        };
        setGuid(guid.toLower());
        QVERIFY(stored(id));
        // All five documents are still exported, so the altered letter case neither stops the
        // export nor drops the document.
        QCOMPARE(values(exportFile(TExportFileType::JpkFa, QStringLiteral("PLN")), QStringLiteral("LiczbaFaktur")),
                 QStringList{QStringLiteral("5")});

        setGuid(QStringLiteral("{00000000-1111-2222-3333-444444444444}"));
        // The row now names another GUID than the stored file, so reading it alone throws; the
        // export below must fail the same way and not skip the document.
        QVERIFY_THROWS_EXCEPTION(KvError, stored(id));
        try {
            exportFile(TExportFileType::JpkFa, QStringLiteral("PLN"));
            QFAIL("the export went on");
        } catch (const KvError& e) {
            // The id in the message is what lets a user find the damaged row.
            QVERIFY2(e.message().contains(QStringLiteral("Nieprawidłowy GUID.")) && e.message().contains(QString::number(id)),
                     qPrintable(e.message()));
        }
    }

    // The command-line tool runs the same export over a database file: the count on stdout,
    // progress and log on stderr, a file the schema accepts; usage errors end with status 2.
    void commandLine_data()
    {
        // The args start with the kind of file, followed by extra options. The status is the
        // process exit code and out the exact standard output.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("xsd");
        // The lower-case "eur" must find the EUR invoice.
        QTest::newRow("jpk-fa in EUR") << QStringList{"jpk-fa", "--currency", "eur"} << 0 << "1\n"
                                       << "jpk_fa4/Schemat_JPK_FA(4)_v1-0.xsd";
        QTest::newRow("jpk-fa in PLN by default") << QStringList{"jpk-fa"} << 0 << "5\n" << "jpk_fa4/Schemat_JPK_FA(4)_v1-0.xsd";
        QTest::newRow("jpk-v7k variant 1 forced") << QStringList{"jpk-v7k", "--variant", "1"} << 0 << "6\n"
                                                  << "jpk_v7_1/Schemat_JPK_V7K(1)_v1-2E.xsd";
        QTest::newRow("jpk-v7m variant 2 forced") << QStringList{"jpk-v7m", "--variant", "2"} << 0 << "6\n"
                                                  << "jpk_v7_2/Schemat_JPK_V7M(2)_v1-0.xsd";
        QTest::newRow("jpk-v7m in the period's variant 3") << QStringList{"jpk-v7m"} << 0 << "6\n" << "jpk_v7_3/JPK_V7M_3.xsd";
        QTest::newRow("jpk-v7k in the period's variant 3") << QStringList{"jpk-v7k"} << 0 << "6\n" << "V7K(3)";
        QTest::newRow("variant 4") << QStringList{"jpk-v7m", "--variant", "4"} << 2 << "" << "";
        QTest::newRow("variant of a jpk-fa file") << QStringList{"jpk-fa", "--variant", "1"} << 2 << "" << "";
        // The count is of documents, seven with the EUR invoice, even though the file has one row
        // per line.
        QTest::newRow("csv of lines, every currency") << QStringList{"csv", "--lines"} << 0 << "7\n" << "";
        QTest::newRow("unknown kind") << QStringList{"jpk-xx"} << 2 << "" << "";
        // 30 February does not exist, so the date must be refused as a usage error.
        QTest::newRow("bad date") << QStringList{"jpk-fa", "--to", "2026-02-30"} << 2 << "" << "";
        QTest::newRow("jpk-v7m over two months") << QStringList{"jpk-v7m", "--to", "2026-04-30"} << 2 << "" << "";
        // March to May is three months long but belongs to two quarters.
        QTest::newRow("jpk-v7k over three months of two quarters") << QStringList{"jpk-v7k", "--to", "2026-05-31"} << 2 << "" << "";
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        // Hides the member out, which is why the temporary folder is reached through this->out
        // below.
        QFETCH(QString, out);
        QFETCH(QString, xsd);
        TVariableList* s = f->DbMain();
        // Settings changed in memory must be in the database before the file is copied, or the
        // tool would see a seller without data.
        s->Save();
        // A copy of the database outlives the fixture's folder.
        const QString dbFile = this->out.filePath(QStringLiteral("baza.sqlite"));
        // QFile::copy does not overwrite, and the copy of the previous row is still in the folder.
        QFile::remove(dbFile);
        QVERIFY(QFile::copy(db().databaseName(), dbFile));
        // A write-ahead log would hold changes that the copied main file lacks.
        QVERIFY(!QFile::exists(db().databaseName() + QStringLiteral("-wal")));
        // Closes the fixture's database before the tool runs. From here on neither db() nor s may
        // be used.
        cleanup();
        // Spaces, Polish letters and "&" check that the path survives the command line unharmed.
        const QString file = this->out.filePath(QStringLiteral("wynik ąę & x.xml"));
        QFile::remove(file);
        // takeFirst removes the kind, so args holds only options when it is appended at the end.
        QStringList argv{QStringLiteral("export"), args.takeFirst(), dbFile, file, QStringLiteral("--from"),
                         QStringLiteral("2026-03-01")};
        // Rows that test the period bring their own end date; the others cover March.
        if (!args.contains(QStringLiteral("--to")))
            argv << QStringLiteral("--to") << QStringLiteral("2026-03-31");
        argv << args;
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2-cli"), argv);
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == status, qPrintable(err));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), out);
        if (status != 0) {
            // Meaningful because the file was removed before the start: a usage error must not
            // create it.
            QVERIFY(!QFile::exists(file));
            return;
        }
        QVERIFY(err.contains(QStringLiteral("Eksportowanie dokumentów. Zapisano: 1.")));
        QVERIFY(err.contains(QStringLiteral("Eksportowanie zakończone.")));
        // An empty xsd marks the CSV row. Its file has a header and 22 lines, the 21 of the PLN
        // documents and the single EUR line.
        if (xsd.isEmpty())
            QCOMPARE(parseCsv(QString::fromUtf8(readAll(file)).mid(1), QLatin1Char(';')).size(), 1 + 22);
        else
            validate(file, xsd);
    }

    // Expected values are whole numbers: amounts in hundredths, rates in tenths of a percent and
    // quantities in thousandths, so 150.25 is 15025, 19 % is 190 and 2 pieces are 2000. A group
    // reads net/rate/VAT and a position kind/name/price/quantity.
    void dental_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QStringList>("rechnung");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("positions");
        // 2 × 150.25 + 1.5 × 20 - 10 = 320.50 net; VAT 19 %: 290.50 → 55.20, 7 %: 30 → 2.10.
        QTest::newRow("PLN invoice at two rates with a discount line")
            << 0
            << QStringList{"Laborname=Zahntechnik &amp; Söhne Sp. z o.o.", "Labor-ID=PL 526-000-12-46",
                           "Abrechnungsbereich=SAA", "NEM_Einzelpreis=1250", "NEM_Abrechnungseinheiten=50",
                           "Laborlieferdatum=2026-03-10", "Auftragsnummer=123456-P1-ZE-A1-1-7",
                           "Gesamtbetrag_netto=32050", "Mehrwertsteuer_gesamt=5730", "Gesamtbetrag_brutto=37780"}
            << QStringList{"29050/190/5520", "3000/70/210"}
            << QStringList{"NBL/" + QString(49, QLatin1Char('z')) + "&amp;/15025/2000", "RBT/Rabatt/1000/-1000",
                           "NBL/Modell/2000/1500"};
        // After the correction: one crown and the discount, the model line gone.
        QTest::newRow("correction: the invoice as corrected")
            << 1 << QStringList{"Gesamtbetrag_netto=14025", "Mehrwertsteuer_gesamt=2665", "Gesamtbetrag_brutto=16690"}
            << QStringList{"14025/190/2665"}
            << QStringList{"NBL/" + QString(49, QLatin1Char('z')) + "&amp;/15025/1000", "RBT/Rabatt/1000/-1000"};
        // 1234.56 × 0.19 = 234.57 is the whole VAT, as the exempt line adds 5.00 net and no tax.
        // Without NEM remarks the price is written as 0.
        QTest::newRow("EUR invoice, an exempt line at rate 0")
            << 2 << QStringList{"Gesamtbetrag_netto=123956", "Mehrwertsteuer_gesamt=23457", "NEM_Einzelpreis=0"}
            << QStringList{"123456/190/23457", "500/0/0"} << QStringList{"NBL/Brücke/123456/1000", "NBL/Versand/500/1000"};
    }
    // One file per document that the schema of its version accepts; texts are cut to
    // their limits before they are escaped, so an entity is never split.
    void dental()
    {
        QFETCH(int, which);
        QFETCH(QStringList, rechnung);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, positions);
        const QList<int> ids = buildDentalDocuments();
        // The document is read back from the database, so the correction is tested as it was
        // stored.
        const auto loader = stored(ids.at(which));
        QVERIFY(loader);
        const TDokSprzedazy& d = *loader->Dok();
        // The proposals are used as the parameters, so the test follows the path from remarks and
        // order number into the file.
        const TDentalDefaults proposed = Dental::Defaults(d);
        TDentalParams p;
        p.LaborID = proposed.LaborID;
        // Index 11 has to be the region whose code is SAA, as the first data row expects;
        // reordering the list would break it.
        p.Region = Dental::RegionCode(Dental::Regions().at(11));
        p.OrderNumber = proposed.OrderNumber;
        QVERIFY(Dental::ParseNumber(proposed.NemPrice, &p.NemPrice));
        QVERIFY(Dental::ParseNumber(proposed.NemValue, &p.NemValue));
        QString path;
        try {
            // The folder does not exist beforehand, so Save has to create it.
            path = Dental::Save(d, p, out.filePath(QStringLiteral("Eksport dokumentów")), proposed.FileName);
        } catch (const KvError& e) {
            QFAIL(qPrintable(e.message()));
        }
        QCOMPARE(QFileInfo(path).fileName(), SafeFileName(DokCaptionLocal(d)) + QStringLiteral(".xml"));
        validate(path, QStringLiteral("kzbv/Laborabrechnungsdaten_(KZBV-VDZI-VDDS).xsd"));
        // The later version took the sign off discount quantities; a file without a discount
        // line suits it too.
        if (!positions.join(QLatin1Char(' ')).contains(QStringLiteral("RBT")))
            validate(path, QStringLiteral("kzbv/Laborabrechnungsdaten_(KZBV-VDZI-VDDS)_(V4-5).xsd"));
        const QByteArray xml = readAll(path);
        QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- "));
        QVERIFY(!xml.contains("\n\n") && xml.endsWith("</Laborabrechnung>\r\n"));

        // Attribute values as written (entities kept) for the escaped texts.
        const auto raw = [&](const QString& name) {
            const QString text = QString::fromUtf8(xml);
            // The leading space keeps a short name from matching the end of a longer one. The
            // value starts after the space, the name and the two characters of =", hence size + 3.
            const qsizetype at = text.indexOf(QLatin1Char(' ') + name + QStringLiteral("=\""));
            const qsizetype from = at + name.size() + 3;
            return text.mid(from, text.indexOf(QLatin1Char('"'), from) - from);
        };
        const QXmlStreamAttributes r = elements(xml, QStringLiteral("Rechnung")).value(0);
        for (const QString& expected : rechnung) {
            const QString name = expected.section(QLatin1Char('='), 0, 0);
            // Everything after the first "=" belongs to the value, even if it contains another
            // one.
            const QString value = expected.section(QLatin1Char('='), 1);
            // The parser turns "&amp;" back into "&", so a value with an entity is compared with
            // the raw text instead.
            QCOMPARE(value.contains(QLatin1Char('&')) ? raw(name) : r.value(name).toString(), value);
        }
        if (which == 0) {
            // 49 characters and "&" make the 50 the schema allows; the entity stays whole.
            QCOMPARE(raw(QStringLiteral("Herstellungsort")), QString(49, QLatin1Char('K')) + QStringLiteral("&amp;"));
            // 50 characters once decoded: the limit applies to the text and not to its escaped
            // form, which is longer.
            QCOMPARE(r.value(QStringLiteral("Herstellungsort")).size(), 50);
        }
        QStringList g;
        for (const QXmlStreamAttributes& a : elements(xml, QStringLiteral("MWST-Gruppe")))
            g << a.value(QStringLiteral("Zwischensumme_netto")).toString() + QLatin1Char('/')
                     + a.value(QStringLiteral("Mehrwertsteuersatz")).toString() + QLatin1Char('/')
                     + a.value(QStringLiteral("Mehrwertsteuerbetrag")).toString();
        QCOMPARE(g, groups);
        QStringList pos;
        const QString text = QString::fromUtf8(xml);
        for (const QXmlStreamAttributes& a : elements(xml, QStringLiteral("Position"))) {
            QString name = a.value(QStringLiteral("Beschreibung")).toString();
            QVERIFY(name.size() <= 50);
            // The decoded name is escaped again by hand to prove that this exact form stands in
            // the file; a split entity would not be found.
            name.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
            QVERIFY(text.contains(QStringLiteral("Beschreibung=\"") + name + QLatin1Char('"')));
            pos << a.value(QStringLiteral("Art")).toString() + QLatin1Char('/') + name + QLatin1Char('/')
                       + a.value(QStringLiteral("Einzelpreis")).toString() + QLatin1Char('/')
                       + a.value(QStringLiteral("Menge")).toString();
        }
        QCOMPARE(pos, positions);
    }

    // What the dialog proposes from the remarks and the order number.
    void dentalDefaults_data()
    {
        QTest::addColumn<QString>("remarks");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("orderShown");
        // A value missing from the remarks is proposed as "0".
        QTest::newRow("comma decimals") << "NEM Einzelpreis: 12,50 EUR" << "Z/1" << "12,50" << "0" << "Z/1";
        // Key words are found in either letter case. Only a comma counts as the decimal sign, so
        // "12.50" ends at the dot and gives 12.
        QTest::newRow("a dot cuts the value") << "nem einzelpreis: 12.50\nNEM Abrechnungseinheiten: 3" << ""
                                              << "12" << "3" << "";
        QTest::newRow("order number after its word") << "" << "AUFTRAGSNUMMER: 12-AB " << "0" << "0" << "12-AB";
    }
    void dentalDefaults()
    {
        QFETCH(QString, remarks);
        QFETCH(QString, order);
        // Not issued, since the proposals depend on the document's fields alone.
        auto loader = newDok(30);
        loader->Dok()->SetUwagi(remarks);
        loader->Dok()->SetNumerZamow(order);
        const TDentalDefaults p = Dental::Defaults(*loader->Dok());
        QTEST(p.NemPrice, "price");
        QTEST(p.NemValue, "value");
        QTEST(p.OrderNumber, "orderShown");
        QCOMPARE(p.LaborID, QStringLiteral("PL 526-000-12-46"));
    }

    // More rates than the format's three groups stop the document with a Polish message and
    // leave an older file as it was; forcing one rate (a gross price keeps its net) makes it
    // writable.
    void dentalRefusesAndForcedRate()
    {
        const QString folder = out.filePath(QStringLiteral("dental"));
        QVERIFY(QDir().mkpath(folder));
        const QString old = QDir(folder).filePath(QStringLiteral("f.xml"));
        QFile f(old);
        // Five known bytes stand for an older export whose survival is checked after each refusal.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("stary") == 5);
        f.close();
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT `dok_id` FROM `dokument` WHERE `numer` = ?"));
        q.addBindValue(invoice);
        QVERIFY(q.exec() && q.next());
        auto loader = stored(q.value(0).toInt());
        TDokSprzedazy& d = *loader->Dok();
        TDentalParams p;
        p.Region = QStringLiteral("BE");
        try {
            // The invoice has eight different rates and codes, far more than three groups can
            // take.
            Dental::Save(d, p, folder, QStringLiteral("f.xml"));
            QFAIL("eight rates written");
        } catch (const KvError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("najwyżej trzy stawki VAT")), qPrintable(e.message()));
        }
        QCOMPARE(readAll(old), QByteArray("stary"));
        // Hidden files are listed as well, so a temporary file left by the refused save would show
        // up.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f.xml")});
        // The rates are reduced to one now, and saving is still refused with a NemValue of 1 while
        // no NemPrice was set. The older file has to survive this refusal too.
        p.NemValue = m("1");
        Dental::ForceVatRate(d, m("0.19"));
        QVERIFY_THROWS_EXCEPTION(KvError, Dental::Save(d, p, folder, QStringLiteral("f.xml")));
        QCOMPARE(readAll(old), QByteArray("stary"));

        p.NemValue = Money();
        // The line is switched to a gross price while the 19 % rate applies. Its net price is
        // noted before the rate changes.
        d.Towary().Item(0)->SetCenaBrutto(m("123"));
        const Money net = d.Towary().Item(0)->GetOrygCenaNetto();
        Dental::ForceVatRate(d, m("0.07"));
        // A gross price kept across the change would give a different net at 7 %. The net is
        // preserved instead, and the line becomes net-priced.
        QCOMPARE(d.Towary().Item(0)->CenaNetto(), net);
        QVERIFY(!d.Towary().Item(0)->IsCenaBrutto());
        // The "../" must not lead out of the folder. The checks below read the file inside it,
        // which would still hold "stary" if the save had gone elsewhere.
        Dental::Save(d, p, folder, QStringLiteral("../f.xml"));
        validate(old, QStringLiteral("kzbv/Laborabrechnungsdaten_(KZBV-VDZI-VDDS).xsd"));
        // All eight lines now share one rate and so form a single group.
        QCOMPARE(elements(readAll(old), QStringLiteral("MWST-Gruppe")).size(), 1);
    }

    // The two forms are used for different fields: two fixed decimals as in P_13_1=81.30, and no
    // trailing zeros as in P_11=-81.3. Both use a dot whatever the locale.
    void numberFormats_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("shortest");
        QTest::newRow("negative half") << "-12.5" << "-12.50" << "-12.5";
        QTest::newRow("whole") << "100" << "100.00" << "100";
        // Rounding goes by magnitude, so -0.005 becomes -0.01, the mirror image of 0.005 becoming
        // 0.01.
        QTest::newRow("half grosz rounds away from zero") << "-0.005" << "-0.01" << "-0.005";
        QTest::newRow("zero") << "0" << "0.00" << "0";
    }
    void numberFormats()
    {
        QFETCH(QString, value);
        QFETCH(QString, amount);
        QFETCH(QString, shortest);
        QCOMPARE(ExportText::Amount2(Money::parse(value)), amount);
        QCOMPARE(ExportText::Shortest(Money::parse(value)), shortest);
    }
};

// Provides a QCoreApplication without a display, which commandLine() needs to locate the tool
// beside the test program.
QTEST_GUILESS_MAIN(TestDokExport)
#include "tst_dokexport.moc"
