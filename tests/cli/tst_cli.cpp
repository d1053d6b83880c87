/*
 * Runs the built command-line tool as a child process and checks its exit status, standard output
 * and standard error, as a script calling it would see them. Most tests go through one helper that
 * returns these three together; those that need their own environment or a moved binary start a
 * QProcess themselves. A test usually makes a temporary folder, creates a database in it with one
 * run and reads the effects back with later runs, because runs share nothing but files. Status 0
 * stands for success, 1 for work that failed or was refused, and 2 for wrong usage. A test with a
 * _data twin runs once per row of that table.
 */
#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "document/money.h"
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utime.h>

#include "support/servicetestserver.h"

namespace {

// What one run of the tool left behind, with both output streams decoded as UTF-8. The streams
// stay apart because many tests need to know which of the two a text went to.
struct Run {
    // No normal exit gives -1 on a Unix system, where exit codes are 0 to 255, so a crashed run
    // cannot pass for an expected failure.
    int status = -1;
    QString out;
    QString err;
};

// Runs the tool to its end and collects the result. An empty home leaves the environment of the
// test as it is, and an empty input gives the tool a standard input that is at its end at once.
Run cli(const QStringList& args, const QString& home = QString(), const QByteArray& input = QByteArray())
{
    // Local to the call, so each run has a fresh process and no output of an earlier run can mix
    // in.
    QProcess p;
    if (!home.isEmpty()) {
        // The user's own stores (secrets) in a scratch home.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The XDG variables are set along with HOME because they take precedence over the folders
        // derived from it. With HOME alone, a session that exports XDG_CONFIG_HOME would still
        // lead the tool to the real user's files.
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        p.setProcessEnvironment(env);
    }
    // The tool is looked for beside the test's own executable, so the two have to be built into
    // the same folder.
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2-cli"), args);
    if (!input.isEmpty())
        p.write(input);
    // Needed even when nothing was written: a command that reads standard input to its end would
    // otherwise wait until the timeout. QProcess closes the channel only after the data already
    // queued has gone out, so the input is not cut short.
    p.closeWriteChannel();
    // The wait, up to 60 seconds, also reads both pipes as they fill, so a long output cannot
    // block the tool halfway.
    p.waitForFinished(60000);
    // The exit code means something only after a normal exit, so a crash is turned into -1 here.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Path of a sample document. KV_TEST_DATA has to be a string literal from the build, since it is
// joined with the next literal at compile time. The name is read as Latin-1, so plain ASCII file
// names are expected.
QString doc(const char* name)
{
    return QStringLiteral(KV_TEST_DATA "/documents/") + QLatin1String(name);
}

} // namespace

// Qt Test calls the private slots in the order of their declaration and, for a slot with a _data
// twin, once per row. A failed check returns from the current function only, so the next row or
// test still runs.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    // Each row holds the arguments and the exact standard output, final newline included. A change
    // in key order or number format therefore breaks a row, which is intended for output that
    // scripts parse.
    void commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        // The first line shows the rounding: 23 % of 123.40 is 28.382, given as 28.38, and the
        // unit price 0.1234 becomes 0.1518 gross. The entry with rate 10.0000 is the sum of the
        // others, 123.40 + 337.50 = 460.90 net. The amount due equals that net sum, not the gross
        // 489.28, and 460.90 less the 100.00 paid leaves 360.90.
        QTest::newRow("summary of a EUR invoice")
            << QStringList{"summary", doc("faktura_eur.xml")}
            << "{\"type\":30,\"number\":\"12/2026\",\"currency\":\"EUR\",\"rate\":\"4.2985\",\"grossMode\":false,"
               "\"lines\":[{\"net\":\"123.40\",\"vat\":\"28.38\",\"gross\":\"151.78\",\"unitNet\":\"0.1234\",\"unitGross\":\"0.1518\"},"
               "{\"net\":\"337.50\",\"vat\":\"0.00\",\"gross\":\"337.50\",\"unitNet\":\"225.0000\",\"unitGross\":\"225.0000\"}],"
               "\"rates\":[{\"rate\":\"0.2300\",\"net\":\"123.40\",\"vat\":\"28.38\",\"gross\":\"151.78\"},"
               "{\"rate\":\"-4.0000\",\"net\":\"337.50\",\"vat\":\"0.00\",\"gross\":\"337.50\"},"
               "{\"rate\":\"10.0000\",\"net\":\"460.90\",\"vat\":\"28.38\",\"gross\":\"489.28\"}],"
               "\"due\":\"460.90\",\"paid\":\"100.00\",\"left\":\"360.90\"}\n";
        // The rates of a correction are the state after it less the state before it: 95.00 -
        // 190.00 = -95.00 at 23 % and 0.00 - 47.50 = -47.50 at 8 %. The sum follows the same way,
        // 116.85 - 285.00 = -168.15, and becomes a negative amount due.
        QTest::newRow("summary of a correction has both states")
            << QStringList{"summary", doc("korekta.xml")}
            << "{\"type\":230,\"number\":\"K/1/2026\",\"currency\":\"PLN\",\"rate\":\"0.0000\",\"grossMode\":false,"
               "\"lines\":[{\"net\":\"95.00\",\"vat\":\"21.85\",\"gross\":\"116.85\",\"unitNet\":\"100.0000\",\"unitGross\":\"123.0000\"}],"
               "\"rates\":[{\"rate\":\"0.2300\",\"net\":\"-95.00\",\"vat\":\"-21.85\",\"gross\":\"-116.85\"},"
               "{\"rate\":\"0.0800\",\"net\":\"-47.50\",\"vat\":\"-3.80\",\"gross\":\"-51.30\"},"
               "{\"rate\":\"10.0000\",\"net\":\"-142.50\",\"vat\":\"-25.65\",\"gross\":\"-168.15\"}],"
               "\"before\":[{\"rate\":\"0.2300\",\"net\":\"190.00\",\"vat\":\"43.70\",\"gross\":\"233.70\"},"
               "{\"rate\":\"0.0800\",\"net\":\"47.50\",\"vat\":\"3.80\",\"gross\":\"51.30\"},"
               "{\"rate\":\"10.0000\",\"net\":\"237.50\",\"vat\":\"47.50\",\"gross\":\"285.00\"}],"
               "\"after\":[{\"rate\":\"0.2300\",\"net\":\"95.00\",\"vat\":\"21.85\",\"gross\":\"116.85\"},"
               "{\"rate\":\"0.0800\",\"net\":\"0.00\",\"vat\":\"0.00\",\"gross\":\"0.00\"},"
               "{\"rate\":\"10.0000\",\"net\":\"95.00\",\"vat\":\"21.85\",\"gross\":\"116.85\"}],"
               "\"due\":\"-168.15\",\"paid\":\"0.00\",\"left\":\"-168.15\"}\n";
        // The values come back as one JSON array in the order of the names. The cursors choose
        // which line or rate a name refers to; the third rate of this invoice is the sum over the
        // rates, hence the label "Razem" in place of a percentage.
        QTest::newRow("named values with cursors")
            << QStringList{"value", doc("faktura_eur.xml"), "T_Nazwa1", "S_StawkaVat1", "Numer", "--line", "2", "--rate", "3"}
            << "[\"Montaż\",\"Razem\",\"12/2026\"]\n";
        // The angle brackets come out as they are, since JSON needs no escaping for them. The HTML
        // export further down has to turn the same name into entities.
        QTest::newRow("second lookup")
            << QStringList{"value", doc("faktura_eur.xml"), "Podmiot2Nazwa", "--second"} << "[\"Klient <GmbH>\"]\n";
        QTest::newRow("note positions") << QStringList{"value", doc("nota.xml"), "PNK_Tresc2", "--position", "2"}
                                        << "[\"Mahnkosten\"]\n";
        // Amounts on the command line take a decimal point here; 1001.05 must give five grosze,
        // not fifty.
        QTest::newRow("words in Polish") << QStringList{"words", "1001.05"}
                                         << "jeden tysiąc jeden zł pięć gr\n";
        // The currency code may be in lower case. A whole amount still names its fraction, as
        // 0/100.
        QTest::newRow("words in English, EUR") << QStringList{"words", "21", "--lang", "4", "--currency", "eur"}
                                               << "twenty one € 0/100\n";
    }
    // Standard error is compared first, because the first failed check ends the function: when a
    // command fails, the log then shows its message and not just a wrong status.
    void commands()
    {
        QFETCH(QStringList, args);
        const Run r = cli(args);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        // QTEST fetches the column "out" of the current row itself, so there is no QFETCH for it.
        QTEST(r.out, "out");
    }

    // Takes one document through the three file forms in a chain, XML to kv2 to bin and back to
    // XML. Each step reads what the step before wrote, so a value lost in any of them shows up in
    // the one comparison at the end.
    void convertRoundTrips()
    {
        QTemporaryDir dir;
        const QString kv2 = dir.filePath(QStringLiteral("a.kv2"));
        const QString db = dir.filePath(QStringLiteral("a.bin"));
        const QString xml = dir.filePath(QStringLiteral("a.xml"));
        QCOMPARE(cli({"convert", doc("faktura_marza.xml"), kv2}).status, 0);
        QCOMPARE(cli({"convert", kv2, db}).status, 0);
        QCOMPARE(cli({"convert", db, xml}).status, 0);
        QFile a(doc("faktura_marza.xml"));
        QFile b(xml);
        // Short-circuit evaluation matters little here, but both files have to be open before the
        // comparison; two failed reads would give two equal empty arrays.
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
        // Writes over a.xml, so it has to come after the byte comparison above. The file may now
        // differ in its bytes, which is why the next check compares the summaries instead.
        QCOMPARE(cli({"convert", db, xml, "--dtd"}).status, 0);
        QCOMPARE(cli({"summary", xml}).out, cli({"summary", kv2}).out);
    }

    // The third column is a fragment of the message, not the whole of it. Input that cannot be
    // read or is no valid document gives status 1, while a bad command, option, option value or
    // server address gives 2.
    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::newRow("missing file") << QStringList{"summary", "/nie/ma/takiego.kv2"} << 1 << "Nie można otworzyć pliku";
        // The message asks for exactly one file in the archive, so this sample tests an archive
        // that opens but has the wrong content.
        QTest::newRow("damaged file") << QStringList{"summary", QStringLiteral(KV_TEST_DATA "/documents/dwa_pliki.kv2")} << 1
                                      << "Archiwum zip powinno zawierać dokładnie jeden plik.";
        // The file exists and can be read, so the failure must come from recognising the document
        // and not from opening it.
        QTest::newRow("not a document") << QStringList{"summary", QStringLiteral(KV_SOURCE_DIR "/README.md")} << 1
                                        << "Nieprawidłowy dokument lub nieokreślony typ dokumentu.";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "Nieznane polecenie: frobnicate";
        QTest::newRow("unknown option") << QStringList{"summary", doc("nota.xml"), "--fast"} << 2 << "Nieznana opcja: --fast";
        // The expected text is just the option's name: the user has to learn which cursor was out
        // of range.
        QTest::newRow("line out of range") << QStringList{"value", doc("nota.xml"), "Numer", "--line", "9"} << 2 << "--line";
        QTest::newRow("bad amount") << QStringList{"words", "dużo"} << 2 << "Nieprawidłowa kwota";
        // The address rows expect status 2 and a text about the address itself, so they need no
        // server listening on that port.
        QTest::newRow("server address: unknown encryption")
            << QStringList{"db", "check", "mysql://kv@127.0.0.1:1/kv?tls=maybe"} << 2 << "tls=off, required lub verify";
        QTest::newRow("server address: CA file without verify")
            << QStringList{"db", "check", "mysql://kv@127.0.0.1:1/kv?tls=required&ca=/tmp/ca.pem"} << 2 << "tylko z tls=verify";
        QTest::newRow("server address: verify without CA file")
            << QStringList{"db", "check", "mysql://kv@127.0.0.1:1/kv?tls=verify"} << 2 << "podaj plik CA";
        QTest::newRow("server address: unknown parameter")
            << QStringList{"db", "check", "mysql://kv@127.0.0.1:1/kv?ssl=1"} << 2 << "Nieznany parametr adresu serwera: ssl";
        QTest::newRow("bad language") << QStringList{"words", "1", "--lang", "7"} << 2 << "od 0 do 6";
        // The rate 10.0000 marks the sum over all rates in a summary, as in the EUR invoice above.
        // A line carrying it would be mixed up with that sum, so the document is refused, and the
        // message names the line.
        QTest::newRow("a line with the all-rates key as its rate")
            << QStringList{"summary", doc("stawka_wszystkie.xml")} << 1 << "Pozycja „Montaż”: niedozwolona stawka VAT 10,0000";
    }
    // Runs one row of the table and looks for the expected fragment in standard error. The whole
    // message is printed when the fragment is not there.
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        const Run r = cli(args);
        QTEST(r.status, "status");
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // The messages must end their lines with a plain line feed, whatever line ends the texts
        // had inside the program.
        QVERIFY(!r.err.contains(QLatin1Char('\r')));
    }

    void renderPages()
    {
        QTemporaryDir dir;
        const Run r = cli({"render", doc("korekta.xml"), "--png", dir.path(), "--dpi", "72", "--mode", "original"});
        QCOMPARE(r.status, 0);
        // The tool prints the number of pages. Text that is no number converts to 0, so the next
        // check catches a wrong output as well as an empty rendering.
        const int pages = r.out.trimmed().toInt();
        QVERIFY(pages >= 1);
        for (int i = 1; i <= pages; ++i) {
            // The page number is padded to three digits, so page 1 is page-001.png and the files
            // sort in page order.
            QImage img(dir.filePath(QStringLiteral("page-%1.png").arg(i, 3, 10, QLatin1Char('0'))));
            QVERIFY(!img.isNull());
            // 210 mm / 25.4 * 72 = 595.28, which gives 595 pixels.
            QCOMPARE(img.width(), 595); // A4 at 72 dpi
        }
        // An unknown mode is wrong usage and must not fall back to a default.
        QCOMPARE(cli({"render", doc("nota.xml"), "--png", dir.path(), "--mode", "sometimes"}).status, 2);
    }

    // The same issuing as the program: numbers from the schemes, rows listed back.
    // Both PDF forms and the HTML page of one document file.
    void exports()
    {
        QTemporaryDir dir;
        // Both forms go through the same checks, and both have to report the same number, 2, for
        // the same document and mode.
        for (const QString& form : {QStringLiteral("pictures"), QStringLiteral("text")}) {
            const QString pdf = dir.filePath(form + QStringLiteral(".pdf"));
            QStringList args{"pdf", doc("faktura_eur.xml"), pdf, "--mode", "copy"};
            if (form == QLatin1String("text"))
                args << QStringLiteral("--text");
            const Run r = cli(args);
            QCOMPARE(r.status, 0);
            QCOMPARE(r.out, QStringLiteral("2\n"));
            QProcess q;
            // qpdf has to be installed for this test. It exits with 0 only when it finds neither
            // errors nor warnings, so a PDF that is merely repairable fails too.
            q.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
            QVERIFY(q.waitForFinished(60000));
            QCOMPARE(q.exitCode(), 0);
        }
        const QString html = dir.filePath(QStringLiteral("f.html"));
        QCOMPARE(cli({"html", doc("faktura_eur.xml"), html}).status, 0);
        QFile f(html);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(f.readAll());
        QVERIFY(page.startsWith(QLatin1String("<!DOCTYPE HTML")));
        // The customer's name contains angle brackets. Written without escaping, a browser would
        // take "<GmbH>" for a tag and not show it.
        QVERIFY(page.contains(QStringLiteral("Klient &lt;GmbH&gt;")));
        QCOMPARE(cli({"pdf", doc("faktura_eur.xml"), dir.filePath("x.pdf"), "--mode", "sideways"}).status, 2);
    }

    // One dental-laboratory file per sales document of the period (the accounting note is none)
    // into a folder made for it. A document the format cannot hold (a quantity of 1000 needs
    // seven digits) is named on stderr and ends with status 1; usage errors end with status 2.
    void dentalExport_data()
    {
        // The options are added to arguments common to all rows. Standard output holds the number
        // of files written, which the test also compares with the folder's content.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // Shows that one refused document does not stop the others: the EUR invoice is named, yet
        // one file is written. Its quantity is 123.40 / 0.1234 = 1000, which the format writes as
        // 1000000. The region in lower case has to arrive in the file as SH.
        QTest::newRow("the period, region given")
            << QStringList{"--region", "sh"} << 1 << "1\n" << "* Dokument F0001/03/26: Wartości Menge = 1000000";
        // Limiting the export to PLN leaves out the EUR invoice that cannot be held, so the same
        // data now ends with status 0.
        QTest::newRow("one currency") << QStringList{"--currency", "pln", "--region", "SH"} << 0 << "1\n" << "";
        QTest::newRow("unknown region") << QStringList{"--region", "XX"} << 2 << "" << "Nieznany region: XX";
        // The start given here falls after the fixed end of 2026-03-31, so the period is refused
        // before a file is written.
        QTest::newRow("period reversed") << QStringList{"--from", "2026-04-01"} << 2 << "" << "wcześniejsza";
    }
    // Issues two invoices and an accounting note, exports the period and checks the count, the
    // messages and the content of the files.
    void dentalExport()
    {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QString, err);
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("baza.sqlite"));
        QCOMPARE(cli({"db", "init", dbPath}).status, 0);
        // This invoice is issued first and so gets the number F0001/03/26 that the error row
        // expects.
        QCOMPARE(cli({"db", "issue", dbPath, doc("faktura_eur.xml")}).status, 0);
        QCOMPARE(cli({"db", "issue", dbPath, doc("faktura_marza.xml")}).status, 0);
        QCOMPARE(cli({"db", "issue", dbPath, doc("nota.xml")}).status, 0);
        // The name has spaces, Polish letters, an ampersand and a percent sign, so a path that is
        // quoted, encoded or used as a format string wrongly would not be found again.
        const QString folder = dir.filePath(QStringLiteral("Eksport ąę & 100%"));
        QStringList args{"export", "dental", dbPath, folder, "--to", "2026-03-31"};
        // The default start is added only when the row brings none, so the option is not passed
        // twice.
        if (!options.contains(QStringLiteral("--from")))
            args << QStringLiteral("--from") << QStringLiteral("2026-03-01");
        const Run r = cli(args + options);
        // QVERIFY2 is used in place of QCOMPARE to put the tool's message in the log when the
        // status is wrong.
        QVERIFY2(r.status == status, qPrintable(r.err));
        QTEST(r.out, "out");
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // A folder that does not exist gives an empty list, and an empty output converts to 0, so
        // the comparison of the counts also holds for the rows that fail on usage.
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), r.out.trimmed().toInt());
        // The official schemas sit beside the project; a checkout without them checks the rest.
        const bool schemas = QDir(QStringLiteral(KV_SCHEMAS)).exists();
        for (const QString& f : files) {
            if (schemas) {
                QProcess x;
                // With --nonet the validator fetches nothing from the network, so the schema and
                // what it includes have to be on the disk.
                x.start(QStringLiteral("xmllint"), {"--nonet", "--noout", "--schema",
                                                    QStringLiteral(KV_SCHEMAS "/kzbv/Laborabrechnungsdaten_(KZBV-VDZI-VDDS).xsd"),
                                                    QDir(folder).filePath(f)});
                QVERIFY(x.waitForFinished(60000));
                QVERIFY2(x.exitCode() == 0, qPrintable(QString::fromUtf8(x.readAllStandardError())));
            }
            QFile file(QDir(folder).filePath(f));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Checked on the raw bytes of each file, so it also runs where the schemas are not
            // installed.
            QVERIFY(file.readAll().contains("Abrechnungsbereich=\"SH\""));
        }
    }

    // The sales register as JSON and as the printed report; wrong usage is refused.
    void salesReport()
    {
        // Both invoices fall in the period: one in a foreign currency and one more, so that the
        // totals in PLN need a conversion.
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("baza ąę.sqlite"));
        QCOMPARE(cli({"db", "init", dbPath}).status, 0);
        QCOMPARE(cli({"db", "issue", dbPath, doc("faktura_eur.xml")}).status, 0);
        QCOMPARE(cli({"db", "issue", dbPath, doc("faktura_marza.xml")}).status, 0);
        const Run json = cli({"report", "sales", dbPath, "--from", "2026-03-01", "--to", "2026-03-31", "--json"});
        QVERIFY2(json.status == 0, qPrintable(json.err));
        // Text that is not valid JSON gives an empty object, and the check of the document count
        // below then fails.
        const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
        const QJsonArray docs = o.value(QStringLiteral("documents")).toArray();
        QCOMPARE(docs.size(), 2);
        QCOMPARE(docs.at(0).toObject().value(QStringLiteral("number")).toString(), QStringLiteral("F0001/03/26"));
        // The PLN totals are the currency table's: plain PLN sums and the PLN equivalents of the rest.
        Money gross;
        // Adds up the table by currency: the PLN row gives its "gross", any other row its
        // "grossPln". The sum must equal the total printed by the tool, so a currency left out or
        // counted twice is found.
        for (const QJsonValue& c : o.value(QStringLiteral("currencies")).toArray()) {
            const QJsonObject e = c.toObject();
            gross += Money::parse(e.value(e.value(QStringLiteral("currency")).toString() == QLatin1String("PLN")
                                              ? QStringLiteral("gross")
                                              : QStringLiteral("grossPln"))
                                      .toString());
        }
        QCOMPARE(o.value(QStringLiteral("totals")).toObject().value(QStringLiteral("grossPln")).toString(), gross.toString(2));
        // A second way to the same kind of check: the "left" amounts over the rates must add up to
        // the total left in PLN. Rounding each rate by itself without settling the difference
        // would break it by a grosz.
        Money rates;
        for (const QJsonValue& r : o.value(QStringLiteral("rates")).toArray())
            rates += Money::parse(r.toObject().value(QStringLiteral("left")).toString());
        QCOMPARE(rates.toString(2), o.value(QStringLiteral("totals")).toObject().value(QStringLiteral("leftPln")).toString());

        const QString pdf = dir.filePath(QStringLiteral("Zestawienie & 100%.pdf"));
        // The PDF form is limited to unpaid documents here, while the JSON above covered the whole
        // period.
        const Run printed = cli({"report", "sales", dbPath, "--from", "2026-03-01", "--to", "2026-03-31", "--unpaid", "--pdf", pdf});
        QVERIFY2(printed.status == 0, qPrintable(printed.err));
        QCOMPARE(printed.out, QStringLiteral("1\n"));
        QProcess check;
        check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        QVERIFY(check.waitForFinished(30000));
        QCOMPARE(check.exitCode(), 0);

        // Three wrong usages: no output form chosen, a period that ends before it begins, and a
        // customer that is not a number.
        QCOMPARE(cli({"report", "sales", dbPath, "--from", "2026-03-01", "--to", "2026-03-31"}).status, 2);
        QCOMPARE(cli({"report", "sales", dbPath, "--from", "2026-04-01", "--to", "2026-03-31", "--json"}).status, 2);
        QCOMPARE(cli({"report", "sales", dbPath, "--from", "2026-03-01", "--to", "2026-03-31", "--customer", "x", "--json"}).status,
                 2);
    }

    // Issuing from the command line keeps what the next document takes over (the place of issue
    // and the issuer), as the document window does, every time it issues.
    void issueRemembersPlaceAndIssuer()
    {
        QTemporaryDir dir;
        // The settings are read and written with this home in each run of the test, so nothing
        // from the real user's files can supply the expected values.
        const QString home = dir.filePath(QStringLiteral("home"));
        const QString dbPath = dir.filePath(QStringLiteral("baza.sqlite"));
        QCOMPARE(cli({"db", "init", dbPath}, home).status, 0);
        const QStringList read{"db", "settings", dbPath, "DokMiejsceWyst", "SprzedWystawil"};
        // The place must not be there before issuing; otherwise its presence afterwards would
        // prove nothing.
        const Run before = cli(read, home);
        QCOMPARE(before.status, 0);
        QVERIFY(!before.out.contains(QStringLiteral("Łódź")));
        QCOMPARE(cli({"db", "issue", dbPath, doc("faktura_eur.xml")}, home).status, 0);
        QCOMPARE(cli(read, home).out,
                 QStringLiteral("[{\"name\":\"DokMiejsceWyst\",\"type\":\"text\",\"value\":\"Łódź\"},"
                                "{\"name\":\"SprzedWystawil\",\"type\":\"text\",\"value\":\"Anna Nowak\"}]\n"));
        // Changes the remembered place by hand, so the second issuing has something to replace. If
        // only the first issuing stored the place, Kraków would still be there at the end.
        QCOMPARE(cli({"db", "settings", dbPath, "DokMiejsceWyst=Kraków"}, home).status, 0);
        QCOMPARE(cli({"db", "issue", dbPath, doc("faktura_eur.xml")}, home).status, 0);
        QVERIFY(cli(read, home).out.contains(QStringLiteral("\"value\":\"Łódź\"")));
    }

    // Follows one database through issuing, listing and payment. The steps build on each other:
    // the numbers, the document ids and the amounts left depend on the runs before.
    void database()
    {
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("baza.sqlite"));
        // Has to come before the init, while the file does not exist yet.
        QCOMPARE(cli({"db", "check", dbPath}).status, 1);
        QCOMPARE(cli({"db", "init", dbPath}).status, 0);
        const Run first = cli({"db", "issue", dbPath, doc("faktura_eur.xml")});
        QCOMPARE(first.err, QString());
        // The tool prints the number it assigned. The same file issued again gets the next one,
        // F0002, while the note has a counter of its own and starts at NKS0001.
        QCOMPARE(first.out, QStringLiteral("F0001/03/26\n"));
        QCOMPARE(cli({"db", "issue", dbPath, doc("faktura_eur.xml")}).out, QStringLiteral("F0002/03/26\n"));
        QCOMPARE(cli({"db", "issue", dbPath, doc("nota.xml")}).out, QStringLiteral("NKS0001/03/26\n"));
        const Run list = cli({"db", "list", dbPath});
        QCOMPARE(list.status, 0);
        // Counts the key and not the values, so the result is the number of documents listed.
        QCOMPARE(list.out.count(QStringLiteral("\"number\"")), 3);
        QVERIFY(list.out.contains(QStringLiteral("\"number\":\"F0002/03/26\",\"issued\":\"2026-03-02\"")));
        QVERIFY(list.out.contains(QStringLiteral("\"amount\":\"460.90\",\"left\":\"360.90\"")));
        QVERIFY(list.out.contains(QStringLiteral("\"customer_name\":\"Klient <GmbH>\"")));
        // Filters, order and paging, and a payment through the same code as the window.
        const Run unpaid = cli({"db", "list", dbPath, "--state", "unpaid", "--sort", "datawyst", "--desc", "--limit", "1"});
        // Two invoices are unpaid, so a single hit shows that the limit was applied.
        QCOMPARE(unpaid.out.count(QStringLiteral("\"number\"")), 1);
        QVERIFY(unpaid.out.contains(QStringLiteral("\"number\":\"F0002/03/26\"")));
        // The search ignores case. The "f" matters, because the note's number NKS0001 also
        // contains 0001.
        QCOMPARE(cli({"db", "list", dbPath, "--text", "f0001"}).out.count(QStringLiteral("\"number\"")), 1);
        // An unknown sort column is refused as wrong usage and not passed on to the query.
        QCOMPARE(cli({"db", "list", dbPath, "--sort", "nic"}).status, 2);
        // The second document has 360.90 left, and a payment of 100,5, written with a decimal
        // comma, leaves 360.90 - 100.50 = 260.40.
        QCOMPARE(cli({"db", "pay", dbPath, "2", "100,5", "--date", "2026-03-05"}).out,
                 QStringLiteral("260.40 EUR 101.49 PLN\n"));
        // Pays the rest, 260.40 - 260.40 = 0.00, this time without a date. The document then
        // counts as paid, and the next check finds exactly one such document.
        QCOMPARE(cli({"db", "pay", dbPath, "2", "260.40"}).out, QStringLiteral("0.00 EUR 101.49 PLN\n"));
        QCOMPARE(cli({"db", "list", dbPath, "--state", "paid"}).out.count(QStringLiteral("\"number\"")), 1);
        const Run missing = cli({"db", "pay", dbPath, "99", "1"});
        // The command is well formed and only the document is missing, so the status is 1 and not
        // 2.
        QCOMPARE(missing.status, 1);
        QVERIFY(missing.err.contains(QStringLiteral("Nie ma takiego dokumentu")));
        // Still three documents: neither the payments nor the refused one added or removed any.
        QCOMPARE(cli({"db", "check", dbPath}).out, QStringLiteral("OK: 3 dokumentów\n"));
        // A document that is already issued is refused.
        const Run again = cli({"db", "issue", dbPath, QStringLiteral(KV_TEST_DATA "/layout/faktura.xml")});
        QCOMPARE(again.status, 1);
        QVERIFY(again.err.startsWith(QStringLiteral("Dokument był już wystawiony")));
        // An unknown word after "db" is wrong usage, even though the database exists.
        QCOMPARE(cli({"db", "frob", dbPath}).status, 2);
    }

    // Backup, restore, copy and compacting over the program's own code.
    void backupRestoreTransfer()
    {
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("baza ąę & 100%.sqlite"));
        QCOMPARE(cli({"db", "backup", dbPath}).status, 1); // no such database
        QCOMPARE(cli({"db", "init", dbPath}).status, 0);
        QCOMPARE(cli({"db", "issue", dbPath, doc("faktura_eur.xml")}).status, 0);
        const Run backup = cli({"db", "backup", dbPath}, dir.path());
        QCOMPARE(backup.err, QString());
        // The tool prints the path of the backup it made. The test uses that path for the restore
        // and does not build the name itself.
        const QString file = backup.out.trimmed();
        // Backups go to a folder beside the database, and their names end with the name of the
        // database after a prefix.
        QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(dbPath).absolutePath() + QStringLiteral("/kopie_zap"));
        QVERIFY(QFileInfo(file).fileName().endsWith(QStringLiteral("_baza ąę & 100%.sqlite")));
        // Issued after the backup, so the restore has something to undo: two documents before it,
        // one after it.
        QCOMPARE(cli({"db", "issue", dbPath, doc("nota.xml")}).status, 0);
        QCOMPARE(cli({"db", "check", dbPath}).out, QStringLiteral("OK: 2 dokumentów\n"));
        const Run restore = cli({"db", "restore", dbPath, file});
        QCOMPARE(restore.err, QString());
        QVERIFY(restore.out.startsWith(QStringLiteral("Przywrócono stan bazy danych z kopii zapasowej.")));
        QCOMPARE(cli({"db", "check", dbPath}).out, QStringLiteral("OK: 1 dokumentów\n"));
        // A missing backup must be refused by name. The status is 1, while leaving out the
        // argument, checked at the end, gives 2.
        const Run missing = cli({"db", "restore", dbPath, dir.filePath("nie ma.sqlite")});
        QCOMPARE(missing.status, 1);
        QVERIFY(missing.err.startsWith(QStringLiteral("Plik kopii zapasowej nie istnieje: ")));

        // The folder "kopia" does not exist yet, so the transfer has to make it.
        const QString copy = dir.filePath(QStringLiteral("kopia/druga.sqlite"));
        const Run transfer = cli({"db", "transfer", dbPath, copy});
        QCOMPARE(transfer.err, QString());
        QCOMPARE(transfer.out, QStringLiteral("Replikacja bazy danych zakończona powodzeniem.\n"));
        // The two listings are compared as whole texts, so ids, order and amounts have to survive
        // the copy.
        QCOMPARE(cli({"db", "list", copy}).out, cli({"db", "list", dbPath}).out);
        // Copying a database onto itself is refused, since source and target would be the same
        // file.
        const Run same = cli({"db", "transfer", dbPath, dbPath});
        QCOMPARE(same.status, 1);
        QVERIFY(same.err.contains(QStringLiteral("Połączenie docelowe jest takie samo jak źródłowe.")));
        const Run compact = cli({"db", "compact", copy});
        QCOMPARE(compact.status, 0);
        QVERIFY(compact.out.startsWith(QStringLiteral("Baza danych została skompaktowana: ")));
        QCOMPARE(cli({"db", "restore", dbPath}).status, 2);
    }

    // Customers from a sheet: all rows or, with a bad one, none; the acting user's rights apply.
    void customers()
    {
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("baza.sqlite"));
        QCOMPARE(cli({"db", "init", dbPath}).status, 0);
        // Writes a sheet byte for byte and returns its path. The file is closed when the function
        // returns, so the tool reads it complete. In the byte strings a literal is split after
        // some escapes, because a hex escape takes in each hex digit that follows: \xb3 with
        // "atno" behind it would swallow the "a".
        auto sheet = [&](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return f.fileName();
        };
        // Windows-1250 bytes: "Łódź" is A3 F3 64 9F.
        const QString good = sheet(QStringLiteral("dobry.csv"),
                                   "Symbol;Nazwa;Adres;NIP;Rabat;Termin p\xb3" "atno\x9c" "ci\r\n"
                                   "PIEK;\"Piekarnia \"\"\xa3\xf3\x64\x9f\"\"; sp. j.\";\"D\xb3uga 1\r\n90-001 \xa3\xf3\x64\x9f\";5260250995;2,5;14\r\n"
                                   "R50;Rabat 50%_;Rynek;;;\r\n");
        // The first record has doubled quotes, a semicolon and a line break inside quoted fields.
        // Read correctly it is still one customer, so the sheet gives two ids, not three.
        const Run imported = cli({"customers", "import", dbPath, good});
        QCOMPARE(imported.err, QString());
        QCOMPARE(imported.out, QStringLiteral("{\"imported\":2,\"ids\":[1,2]}\n"));
        // The search term is in capitals and the stored name is not, so Polish letters have to be
        // folded too. The capital forms of ó and ź lie outside ASCII, where SQLite's own LIKE does
        // not match them.
        const Run found = cli({"customers", "list", dbPath, "--text", "ŁÓDŹ"});
        QVERIFY(found.out.contains(QStringLiteral("\"nazwa\":\"Piekarnia \\\"Łódź\\\"; sp. j.\"")));
        QVERIFY(found.out.contains(QStringLiteral("\"adres\":\"Długa 1\\r\\n90-001 Łódź\"")));
        // The sheet has "2,5", which must become 2.50, not 25.
        QVERIFY(found.out.contains(QStringLiteral("\"rabat\":2.50,\"termin\":14")));
        // The percent sign and the underscore are searched as plain characters. As a LIKE pattern,
        // 0%_ would match a zero with anything after it.
        QCOMPARE(cli({"customers", "list", dbPath, "--text", "0%_"}).out.count(QStringLiteral("\"id\"")), 1);
        const QString bad = sheet(QStringLiteral("zly.csv"), "symbol;nazwa;adres;rabat\nA;B;C;1\nD;E;F;x\n");
        const Run refused = cli({"customers", "import", dbPath, bad});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("Wiersz 3:")), qPrintable(refused.err));
        // Still the two customers from before: the good row ahead of the bad one was not kept.
        QCOMPARE(cli({"customers", "list", dbPath}).out.count(QStringLiteral("\"id\"")), 2);
        // The last user logged in had no roles: nothing is listed or added.
        {
            // A connection under its own name inside a block. The query and the connection object
            // must be gone before removeDatabase is called, or Qt warns that the connection is
            // still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cust"));
            db.setDatabaseName(dbPath);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO `user` (`user_id`, `lang_id`, `firstname`, `created`, `enabled`) "
                                          "VALUES (7, 1, 'Bez', '2026-01-01 00:00:00', 1)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cust"));
        // Makes the new user the acting one for the runs that follow, so this has to come after
        // the checks that need the rights.
        QCOMPARE(cli({"db", "settings", dbPath, "LastUserId=7"}).status, 0);
        const Run list = cli({"customers", "list", dbPath});
        QCOMPARE(list.status, 1);
        QVERIFY2(list.err.contains(QStringLiteral("Brak uprawnień: przeglądanie kontrahentów.")), qPrintable(list.err));
        // Complete and valid data, so the refusal can only come from the missing right.
        const Run add = cli({"customers", "add", dbPath, "--symbol", "X", "--nazwa", "X", "--adres", "X"});
        QCOMPARE(add.status, 1);
        QVERIFY(add.err.contains(QStringLiteral("Brak uprawnień: dodawanie kontrahentów.")));
        QCOMPARE(cli({"customers", "frob", dbPath}).status, 2);
    }

    // The goods catalogue: a sheet in either encoding, a bad row storing nothing, search and add.
    void goods_data()
    {
        // The sheet is kept as raw bytes, because its encoding is part of what the rows test. The
        // last column is the number of items expected in the catalogue afterwards.
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("stored");
        QTest::newRow("UTF-8 with quotes and a gross price")
            << QByteArray("Symbol;Nazwa;Cena brutto;Stawka VAT;Ilo\xc5\x9b\xc4\x87\r\nA;\"\xc5\x81o\xc5\xbcysko; kulkowe\";12,30;23;5\r\n")
            << 0 << QString() << 1;
        // The byte A3 cannot start a character in UTF-8, so this sheet is not valid UTF-8 and has
        // to be read as Windows-1250.
        QTest::newRow("Windows-1250") << QByteArray("Nazwa;Cena\n\xa3o\xbf\xb9;2\n") << 0 << QString() << 1;
        // The blank line counts: header 1, X 2, blank 3, Y 4. The message then matches what the
        // user sees in an editor. The good row X is not stored.
        QTest::newRow("bad number names its line")
            << QByteArray("Nazwa;Cena\nX;1\n\nY;abc\n") << 1 << QStringLiteral("Błąd w wierszu 4 pliku") << 0;
        QTest::newRow("no name column") << QByteArray("Symbol;Cena\nX;1\n") << 1 << QStringLiteral("brak kolumny \"Nazwa\"")
                                        << 0;
        // Sheets give the rate in percent, so 500 becomes 500 / 100 = 5.0000.
        QTest::newRow("rate of 500 %") << QByteArray("Nazwa;Cena;Stawka VAT\nX;1;23\nY;1;500\n") << 1
                                       << QStringLiteral("Błąd w wierszu 3 pliku: niedozwolona stawka VAT 5,0000") << 0;
        // 1000 / 100 = 10.0000, the value kept for the sum over all rates.
        QTest::newRow("the all-rates key") << QByteArray("Nazwa;Cena;Stawka VAT\nX;1;1000\n") << 1
                                           << QStringLiteral("niedozwolona stawka VAT") << 0;
    }
    // Imports the row's sheet into a new database. After a good import it goes on to search and
    // add items.
    void goods()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, stored);
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("baza.sqlite"));
        QCOMPARE(cli({"db", "init", dbPath}).status, 0);
        const QString csv = dir.filePath(QStringLiteral("towary.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(sheet);
        // Closing writes out the buffer; the tool could otherwise read an empty or partial file.
        f.close();
        const Run r = cli({"goods", "import", dbPath, csv});
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        const Run all = cli({"goods", "list", dbPath});
        QCOMPARE(all.status, 0);
        QCOMPARE(all.out.count(QStringLiteral("\"id\"")), stored);
        // The search below needs an imported item, which the refused sheets do not leave.
        if (stored == 0)
            return;
        // Both good sheets hold a name starting with "Łoż", one in each encoding. Finding it by
        // its capitals shows that the bytes were decoded correctly and that case is ignored.
        const Run found = cli({"goods", "list", dbPath, "--search", "ŁOŻ"});
        QCOMPARE(found.out.count(QStringLiteral("\"id\"")), 1);
        const Run added = cli({"goods", "add", dbPath, "--name", "Usługa 100% \"ekspresowa\"", "--service", "--price", "10",
                               "--vat", "0.23"});
        QCOMPARE(added.status, 0);
        // On the command line the rate is a fraction, not a percentage: 10 * 1.23 = 12.3000.
        QVERIFY2(added.out.contains(QStringLiteral("\"net\":10.0000,\"gross\":12.3000")), qPrintable(added.out));
        QCOMPARE(cli({"goods", "list", dbPath, "--search", "100%"}).out.count(QStringLiteral("\"id\"")), 1);
        // As a wildcard, the underscore would match the middle zero of "100" and find the item
        // just added. Taken literally it finds nothing.
        QCOMPARE(cli({"goods", "list", dbPath, "--search", "1_0"}).out.count(QStringLiteral("\"id\"")), 0);
        QCOMPARE(cli({"goods", "list", dbPath, "--filter", "nic"}).status, 2);
        // Here the rate is a fraction, so 1 would mean 100 %. A bad rate is a wrong argument with
        // status 2, while the same kind of fault in a sheet gives 1.
        for (const char* rate : {"10", "5", "1", "-7"}) {
            const Run bad = cli({"goods", "add", dbPath, "--name", "Zła stawka", "--price", "200", "--vat", rate});
            QCOMPARE(bad.status, 2);
            QVERIFY2(bad.err.contains(QStringLiteral("niedozwolona stawka VAT")), qPrintable(bad.err));
        }
        // A refused item must leave nothing behind, whichever rate was tried.
        QCOMPARE(cli({"goods", "list", dbPath, "--search", "Zła"}).out.count(QStringLiteral("\"id\"")), 0);
    }

    // A mistyped database path is refused and creates nothing; only `db init` makes a database.
    void missingDatabase_data()
    {
        // DB and OUT are placeholders that the test replaces with paths in its own temporary
        // folder, since the folder does not exist yet when the table is built.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("db issue") << QStringList{"db", "issue", "DB", doc("faktura_eur.xml")};
        QTest::newRow("db list") << QStringList{"db", "list", "DB"};
        QTest::newRow("db check") << QStringList{"db", "check", "DB"};
        QTest::newRow("db pay") << QStringList{"db", "pay", "DB", "1", "10"};
        QTest::newRow("goods add") << QStringList{"goods", "add", "DB", "--name", "X"};
        QTest::newRow("export") << QStringList{"export", "csv", "DB", "OUT", "--from", "2026-03-01", "--to", "2026-03-31"};
    }
    void missingDatabase()
    {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        const QString typo = dir.filePath(QStringLiteral("typo.sqlite"));
        // Replaces the text wherever it occurs inside an argument, in that exact case, so no other
        // argument of a row may contain a capital DB or OUT.
        args.replaceInStrings(QStringLiteral("DB"), typo);
        args.replaceInStrings(QStringLiteral("OUT"), dir.filePath(QStringLiteral("out.csv")));
        const Run r = cli(args);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Nie ma bazy danych: ") + typo), qPrintable(r.err));
        // The listing includes hidden files, so an empty database, a journal or a started export
        // file would each be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        // The same path works with init, which shows that the refusal was about the missing file
        // and not about the path.
        QCOMPARE(cli({"db", "init", typo}).status, 0);
        QVERIFY(QFile::exists(typo));
    }

    // The run's work folder is in the user's runtime folder, never the shared temporary one;
    // folders of runs that were killed go at the next start, those of running ones stay.
    void workFolders()
    {
        QTemporaryDir home;
        const QString run = home.filePath(QStringLiteral("run"));
        const QString tmp = home.filePath(QStringLiteral("tmp"));
        const QString base = run + QStringLiteral("/kalvero2-cli");
        // Four leftovers: in the runtime folder one with a free lock and one with a held lock, in
        // the temporary folder one empty and one with a file in it.
        QVERIFY(QDir().mkpath(base + QStringLiteral("/kalvero2-cli-dead01")));
        QVERIFY(QDir().mkpath(base + QStringLiteral("/kalvero2-cli-live01")));
        QVERIFY(QDir().mkpath(tmp + QStringLiteral("/kalvero2-cli-old001")));
        QVERIFY(QDir().mkpath(tmp + QStringLiteral("/kalvero2-cli-full01")));
        // The temporary QFile closes at the end of the statement, so the lock file exists but
        // nobody holds a lock on it, as after a killed run.
        QFile(base + QStringLiteral("/kalvero2-cli-dead01/.lock")).open(QIODevice::WriteOnly);
        QFile(base + QStringLiteral("/kalvero2-cli-dead01/ADConnDef.ini")).open(QIODevice::WriteOnly);
        QFile(tmp + QStringLiteral("/kalvero2-cli-full01/x")).open(QIODevice::WriteOnly);
        // Opened with the system call because the descriptor has to stay open: the lock lasts as
        // long as it does, so closing it early would make this folder look dead as well.
        const int live = ::open(QFile::encodeName(base + QStringLiteral("/kalvero2-cli-live01/.lock")).constData(),
                                O_WRONLY | O_CREAT, 0600);
        QVERIFY(live >= 0 && ::flock(live, LOCK_EX | LOCK_NB) == 0);
        // Every folder but the live one is long past the time a starting run needs to lock its own.
        for (const QString& old : {tmp + QStringLiteral("/kalvero2-cli-old001"), tmp + QStringLiteral("/kalvero2-cli-full01"),
                                   base + QStringLiteral("/kalvero2-cli-dead01/.lock"),
                                   base + QStringLiteral("/kalvero2-cli-live01/.lock")}) {
            // A time in 2001. It has to be set last, because creating a file in a folder updates
            // the folder's own time.
            struct utimbuf t {1000000000, 1000000000};
            QCOMPARE(::utime(QFile::encodeName(old).constData(), &t), 0);
        }
        QProcess p;
        // The shared helper is not used here, since it does not set the runtime and temporary
        // folders.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2-cli"),
                {QStringLiteral("db"), QStringLiteral("init"), home.filePath(QStringLiteral("baza.sqlite"))});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        ::close(live);
        // Only the locked folder is left. The dead one is gone, and so is the folder the run made
        // for itself.
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"kalvero2-cli-live01"});
        // In the temporary folder only the empty leftover is removed; one that still holds a file
        // stays, whatever its age.
        QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"kalvero2-cli-full01"});
        // The folder must not be readable by the group or by others.
        QCOMPARE(QFileInfo(base).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    }

    // The database settings: defaults under the stored rows, each value parsed by its type, and
    // a rejected value or name leaves every setting as it was.
    void settings()
    {
        QTemporaryDir dir;
        const QString home = dir.path();
        const QString dbPath = dir.filePath(QStringLiteral("baza.sqlite"));
        QCOMPARE(cli({"db", "init", dbPath}, home).status, 0);

        // No setting has been given a value by the test yet, so the defaults show: a number, a
        // bool and, for a text without a value, null.
        const Run all = cli({"db", "settings", dbPath}, home);
        QCOMPARE(all.status, 0);
        QVERIFY(all.out.startsWith(QLatin1Char('[')));
        QVERIFY(all.out.contains(QStringLiteral("{\"name\":\"DokTerminPlatnosci\",\"type\":\"int\",\"value\":14}")));
        QVERIFY(all.out.contains(QStringLiteral("{\"name\":\"SprzedVAT\",\"type\":\"bool\",\"value\":true}")));
        QVERIFY(all.out.contains(QStringLiteral("{\"name\":\"SprzedNazwa\",\"type\":\"text\",\"value\":null}")));
        // A single name gives one object and not an array. The name is found regardless of case
        // and printed in its proper spelling.
        QCOMPARE(cli({"db", "settings", dbPath, "dokterminplatnosci"}, home).out,
                 QStringLiteral("{\"name\":\"DokTerminPlatnosci\",\"type\":\"int\",\"value\":14}\n"));

        // Several settings in one run, each read by its type: "nie" becomes false and "0,23"
        // becomes 0.23, while quotes, ampersand and percent sign in a text are kept.
        const Run set = cli({"db", "settings", dbPath, "DokTerminPlatnosci=21", "SprzedNazwa=Zakład \"Ośka\" & Syn_100%",
                             "SprzedVAT=nie", "DokDefEuStawka=0,23", "ANSWER_DokPrintNotMadeOut=6"},
                            home);
        QCOMPARE(set.err, QString());
        QCOMPARE(set.status, 0);
        const QString expected =
            QStringLiteral("[{\"name\":\"DokTerminPlatnosci\",\"type\":\"int\",\"value\":21},"
                           "{\"name\":\"SprzedNazwa\",\"type\":\"text\",\"value\":\"Zakład \\\"Ośka\\\" & Syn_100%\"},"
                           "{\"name\":\"SprzedVAT\",\"type\":\"bool\",\"value\":false},"
                           "{\"name\":\"DokDefEuStawka\",\"type\":\"double\",\"value\":0.23},"
                           "{\"name\":\"ANSWER_DokPrintNotMadeOut\",\"type\":\"int\",\"value\":6}]\n");
        // Setting values prints them in the same form as reading them does, so one expected text
        // serves both.
        QCOMPARE(set.out, expected);
        const QStringList names{"db", "settings", dbPath, "DokTerminPlatnosci", "SprzedNazwa", "SprzedVAT",
                                "DokDefEuStawka", "ANSWER_DokPrintNotMadeOut"};
        // Read by a new process, so the values must have reached the database.
        QCOMPARE(cli(names, home).out, expected);

        // All or nothing: the good values before and after a bad one are not stored either.
        struct Bad {
            // Only the assignments; the common arguments are put in front in the loop.
            QStringList args;
            QString err;
        };
        // Each case starts with a valid change of the name, which would show up if it were stored.
        // The cases cover a bad number, a bad bool, an unknown name, a password written on the
        // command line and a setting whose type is not known.
        const QList<Bad> bad{
            {{"SprzedNazwa=Inna", "DokTerminPlatnosci=dwa", "SprzedVAT=1"}, "Nieprawidłowa wartość ustawienia DokTerminPlatnosci"},
            {{"SprzedNazwa=Inna", "SprzedVAT=może"}, "Nieprawidłowa wartość ustawienia SprzedVAT"},
            {{"SprzedNazwa=Inna", "NieMaTakiego=1"}, "Nieznane ustawienie: NieMaTakiego"},
            {{"SprzedNazwa=Inna", "MailSMTPPass=jawne"}, "nie podaje się w wierszu poleceń"},
            {{"SprzedNazwa=Inna", "DefaultDokIndex=x"}, "typ jest nieznany"},
        };
        for (const Bad& b : bad) {
            const Run r = cli(QStringList{"db", "settings", dbPath} + b.args, home);
            QCOMPARE(r.status, 1);
            QVERIFY2(r.err.contains(b.err), qPrintable(r.err));
            QCOMPARE(cli(names, home).out, expected);
        }
        QCOMPARE(cli({"db", "settings", dbPath, "NieMaTakiego"}, home).status, 1);
        // Reading and setting in one call is refused as wrong usage.
        QCOMPARE(cli({"db", "settings", dbPath, "SprzedVAT", "SprzedVAT=1"}, home).status, 2);

        // The password goes to the user's secret store, never into the table or the output.
        const Run pass = cli({"db", "settings", dbPath, "MailSMTPPass=-"}, home, "tajne hasło\n");
        // A value of "-" makes the tool take the password from standard input, which keeps it out
        // of the process list and the shell history.
        QCOMPARE(pass.status, 0);
        QVERIFY(!pass.out.contains(QStringLiteral("tajne")));
        QVERIFY(pass.out.contains(QStringLiteral("\"secret\":true,\"set\":true")));
        {
            // Looks into the table directly, because the tool's own output could hide a password
            // that was stored after all.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sett"));
            db.setDatabaseName(dbPath);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Read whole: the table's collation lives in the program only.
            QVERIFY(q.exec(QStringLiteral("SELECT name, value FROM settings")));
            int rows = 0;
            while (q.next()) {
                ++rows;
                // Not even a row with the name of the password may exist.
                QVERIFY(q.value(0).toString().compare(QStringLiteral("MailSMTPPass"), Qt::CaseInsensitive) != 0);
                QVERIFY(!q.value(1).toByteArray().contains(QStringLiteral("tajne").toUtf8()));
                // The same word in UTF-16, little endian: nine bytes as written and the zero that
                // ends the literal make ten. The length has to be given, since the array would
                // otherwise end at the first zero.
                QVERIFY(!q.value(1).toByteArray().contains(QByteArray("t\0a\0j\0n\0e", 10)));
            }
            // The five settings stored above and at least one more. Without this a loop over no
            // rows would pass unnoticed.
            QVERIFY(rows > 5);
            // Ends the active SELECT so that the connection can close.
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("sett"));
        QVERIFY(!cli({"db", "settings", dbPath}, home).out.contains(QStringLiteral("tajne")));
    }

    // A check reads and never writes: a file that is not a database of the program, or one that
    // lost a table, is reported and stays byte for byte as it was.
    void checkNeverWrites_data()
    {
        // The kind decides how the file is prepared; the error is the part of the message that has
        // to appear.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty file") << "empty" << "To nie jest baza danych programu kalVERO 2.";
        QTest::newRow("database of another program") << "foreign" << "To nie jest baza danych programu kalVERO 2.";
        QTest::newRow("documents table dropped") << "dropped" << "W bazie danych brakuje tabel: dokument.";
    }
    // Prepares the file, takes its bytes, runs the check and compares the bytes again.
    void checkNeverWrites()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("baza.sqlite"));
        if (kind == QLatin1String("dropped"))
            QCOMPARE(cli({"db", "init", dbPath}).status, 0);
        {
            // Append mode creates a missing file but does not truncate an existing one, so the
            // same step serves the database that was just initialised.
            QFile f(dbPath);
            QVERIFY(f.open(QIODevice::Append));
        }
        // The empty file is not opened through SQLite at all, so it stays at zero bytes.
        if (kind != QLatin1String("empty")) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prep"));
            db.setDatabaseName(dbPath);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // One kind loses a table the program needs, the other gains a table the program does
            // not know.
            QVERIFY(kind == QLatin1String("dropped") ? q.exec(QStringLiteral("DROP TABLE `dokument`"))
                                                     : q.exec(QStringLiteral("CREATE TABLE faktury (id INTEGER)")));
            q.finish();
            db.close();
        }
        // Does nothing when the connection was not added, as for the empty file.
        QSqlDatabase::removeDatabase(QStringLiteral("prep"));
        auto bytes = [&] {
            QFile f(dbPath);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Taken after the connection is closed, so the changes made during the preparation are
        // already in the file.
        const QByteArray before = bytes();
        const Run r = cli({"db", "check", dbPath});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        QVERIFY(bytes() == before);
    }

    // The tool loads no Gui, Network or curl for the commands over documents and the database;
    // the commands that draw, send or fetch run in the helper, which does. The desktop keyring's
    // libsecret (with GIO, GObject and libgcrypt) is loaded only when a secret is reached: here a
    // session bus is named that nobody serves, so the keyring, once loaded, is found missing and
    // the secret's key goes to the key file, as in a session without a keyring. (GLib itself
    // comes with Qt's core library.)
    void librariesLoaded_data()
    {
        // The last two columns say whether the Gui libraries and whether the keyring libraries
        // must be loaded.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("gui");
        QTest::addColumn<bool>("keyring");
        QTest::newRow("--version") << QStringList{"--version"} << false << false;
        // This row makes the database that the later rows open, so it has to stay ahead of them.
        QTest::newRow("db init") << QStringList{"db", "init", "DB"} << false << false;
        QTest::newRow("db issue") << QStringList{"db", "issue", "DB", doc("faktura_eur.xml")} << false << false;
        QTest::newRow("db list") << QStringList{"db", "list", "DB", "--limit", "50"} << false << false;
        QTest::newRow("db check") << QStringList{"db", "check", "DB"} << false << false;
        QTest::newRow("summary") << QStringList{"summary", doc("faktura_eur.xml")} << false << false;
        QTest::newRow("db settings, a secret") << QStringList{"db", "settings", "DB", "MailSMTPPass=-"} << false
                                               << true;
        QTest::newRow("pdf, by the helper") << QStringList{"pdf", doc("faktura_eur.xml"), "OUT", "--text"} << true << false;
    }
    void librariesLoaded()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, gui);
        // Decides two things: whether a secret is written to standard input, and what the library
        // check expects. That check compares "none loaded" with this flag by !=, so false requires
        // an empty list and true a filled one. Rows with gui skip it.
        QFETCH(bool, keyring);
        // Static, so the database made by one row is still there for the next.
        static QTemporaryDir dir;
        args.replaceInStrings(QStringLiteral("DB"), dir.filePath(QStringLiteral("libs ąę.sqlite")));
        const QString out = dir.filePath(QStringLiteral("wynik ąę.pdf"));
        args.replaceInStrings(QStringLiteral("OUT"), out);
        const QString home = dir.filePath(QStringLiteral("home"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Makes the glibc loader report on standard error which libraries it initialises. Child
        // processes inherit the variable, so a helper started by the tool reports too.
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        // Points to a socket that does not exist, which also keeps the test away from the real
        // user's keyring.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2-cli"), args);
        if (keyring)
            p.write(QStringLiteral("zażółć \"&%_\n").toUtf8());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // Only the end of the text is shown on failure, because the loader's report is long and a
        // message of the tool would come late in it.
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(err.right(2000)));
        QStringList loaded;
        // Takes the file name from each such report: "calling init: " has 14 characters, and of
        // the path behind it only the part after the last slash is kept, for example libc.so.6.
        for (const QString& line : err.split(QLatin1Char('\n'))) {
            const int at = line.indexOf(QLatin1String("calling init: "));
            if (at >= 0)
                loaded << line.mid(at + 14).section(QLatin1Char('/'), -1);
        }
        // If the loader's report were missing or worded otherwise, the list would be empty and the
        // checks for absent libraries would pass without testing anything.
        QVERIFY(loaded.size() > 5);
        const QString all = loaded.join(QLatin1Char(' '));
        if (gui) {
            QVERIFY2(!loaded.filter(QLatin1String("libQt6Gui.so")).isEmpty(), qPrintable(all));
        } else {
            // The names are matched as parts of the file names, so version suffixes do not matter.
            for (const char* lib : {"libQt6Gui.so", "libQt6Network.so", "libQt6DBus.so", "libcurl", "libgnutls"})
                QVERIFY2(loaded.filter(QLatin1String(lib)).isEmpty(), qPrintable(QLatin1String(lib) + QStringLiteral(": ") + all));
        }
        // (Gui brings GIO and libgcrypt of its own, through DBus and the system's libraries.)
        for (const char* lib : {"libsecret-1.so", "libgio-2.0.so", "libgobject-2.0.so", "libgcrypt.so"})
            QVERIFY2(gui || loaded.filter(QLatin1String(lib)).isEmpty() != keyring, qPrintable(QLatin1String(lib) + QStringLiteral(": ") + all));
        if (keyring)
            QVERIFY(QFile::exists(home + QStringLiteral("/config/Orvelt/kalvero2-secrets.key")));
        // A rough lower limit that tells a real PDF from an empty or broken-off file.
        if (gui)
            QVERIFY(QFileInfo(out).size() > 1000);
    }

    // Without its helper the tool says so in Polish and fails, for a command of the helper only.
    void helperMissing()
    {
        QTemporaryDir dir;
        // The tool is copied alone into an empty folder, so nothing that is built beside it can be
        // found next to it.
        const QString lone = dir.filePath(QStringLiteral("kalvero2-cli"));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2-cli"), lone));
        QProcess p;
        p.start(lone, {QStringLiteral("pdf"), doc("faktura_eur.xml"), dir.filePath(QStringLiteral("x.pdf"))});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("Nie znaleziono programu pomocniczego")));
        // A failed command must not leave an output file behind.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.pdf"))));
        // The same process object can start again because the first run has finished. The version
        // needs no helper, so the lone copy still answers.
        p.start(lone, {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
    }

    void helpAndVersion()
    {
        QCOMPARE(cli({"--version"}).out, QStringLiteral("kalvero2-cli 2.0\n"));
        const Run h = cli({"--help"});
        // Help that was asked for is a success and goes to standard output, while a call without
        // arguments, at the end of this test, is wrong usage.
        QCOMPARE(h.status, 0);
        QVERIFY(h.out.contains(QStringLiteral("kalvero2-cli summary FILE")));
        QVERIFY(cli({"convert", "--help"}).out.contains(QStringLiteral("--legacy")));
        QCOMPARE(cli({}).status, 2);
    }

    // Rates and VAT numbers against the local stand-in of both services.
    void outsideServices_data()
    {
        // HTTP, HTTPS and CERT are placeholders for the addresses and the certificate of the test
        // server, which are known only once it runs. The text is the whole output for status 0 and
        // a part of the error message otherwise.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The rate comes from a table dated before the given day: for Monday 8 January that is
        // Friday 5 January.
        QTest::newRow("rate over http") << QStringList{"rate", "eur", "2024-01-08", "--url", "HTTP"} << 0
            << "{\"code\":\"EUR\",\"date\":\"2024-01-08\",\"rate\":4.3480,\"table\":\"004/A/NBP/2024\",\"tableDate\":\"2024-01-05\"}\n";
        // The same rule across the turn of the year: 2 January leads back to 29 December and to a
        // table numbered in the old year. The server's certificate is passed as the trusted one;
        // the next row leaves it out and must fail.
        QTest::newRow("rate over trusted https") << QStringList{"rate", "EUR", "2024-01-02", "--url", "HTTPS", "--ca", "CERT"} << 0
            << "{\"code\":\"EUR\",\"date\":\"2024-01-02\",\"rate\":4.3480,\"table\":\"251/A/NBP/2023\",\"tableDate\":\"2023-12-29\"}\n";
        QTest::newRow("rate, untrusted certificate") << QStringList{"rate", "EUR", "2024-01-08", "--url", "HTTPS"} << 1 << "certyfikat";
        // Plain http is accepted for the local server in the first row but refused for another
        // host.
        QTest::newRow("rate, plain http to another host") << QStringList{"rate", "EUR", "2024-01-08", "--url", "http://example.org"} << 1
                                                          << "tylko adres https://";
        QTest::newRow("rate, bad date") << QStringList{"rate", "EUR", "8.01.2024", "--url", "HTTP"} << 2 << "Nieprawidłowa data";
        QTest::newRow("vies valid") << QStringList{"vies", "PL5260250274", "--url", "HTTP"} << 0
                                    << "{\"number\":\"PL5260250274\",\"country\":\"PL\",\"result\":\"valid\"}\n";
        // Number and account are given with separators and a country prefix; the output has the
        // bare digits.
        QTest::newRow("whitelist active, account assigned")
            << QStringList{"whitelist", "526-025-02-74", "--account", "PL 61 1090 1014 0000 0712 1981 2874", "--date",
                           "2026-03-02", "--url", "HTTPS", "--ca", "CERT"}
            << 0
            << "{\"nip\":\"5260250274\",\"date\":\"2026-03-02\",\"status\":\"active\",\"name\":\"PRZEDSIĘBIORSTWO "
               "\\\"ŁĄKA\\\" & SYN SPÓŁKA Z O.O.\",\"accountAssigned\":true,\"account\":\"61109010140000071219812874\","
               "\"requestId\":\"test-0274-2026-03-02\",\"requestDateTime\":\"2026-03-02 12:00:00\","
               "\"accountRequestId\":\"test-0274-2026-03-02\",\"accountRequestDateTime\":\"2026-03-02 12:00:00\"}\n";
        // An account that is not assigned is an answer and not a failure, so the status stays 0.
        QTest::newRow("whitelist exempt, another account")
            << QStringList{"whitelist", "1234563218", "--account", "61109010140000071219812874", "--date", "2026-03-02",
                           "--url", "HTTP"}
            << 0
            << "{\"nip\":\"1234563218\",\"date\":\"2026-03-02\",\"status\":\"exempt\",\"name\":\"JAN KOWALSKI USŁUGI\","
               "\"accountAssigned\":false,\"account\":\"61109010140000071219812874\",\"requestId\":\"test-3218-2026-03-02\","
               "\"requestDateTime\":\"2026-03-02 12:00:00\",\"accountRequestId\":\"test-3218-2026-03-02\","
               "\"accountRequestDateTime\":\"2026-03-02 12:00:00\"}\n";
        // A number missing from the register is a valid answer too, with a null name. No account
        // was asked about, so the account fields are left out.
        QTest::newRow("whitelist not registered") << QStringList{"whitelist", "7770000005", "--date", "2026-03-02", "--url", "HTTP"}
                                                  << 0
                                                  << "{\"nip\":\"7770000005\",\"date\":\"2026-03-02\",\"status\":"
                                                     "\"not registered\",\"name\":null,\"requestId\":\"test-0005-2026-03-02\","
                                                     "\"requestDateTime\":\"2026-03-02 12:00:00\"}\n";
        // The weights 6 5 7 2 3 4 5 6 7 over 526025027 give 169, and 169 mod 11 = 4. The number
        // ending in 4 is therefore valid and this one, ending in 5, is not.
        QTest::newRow("whitelist, checksum refused before asking") << QStringList{"whitelist", "5260250275", "--url", "HTTP"} << 1
                                                                   << "cyfra kontrolna";
        QTest::newRow("whitelist, short account") << QStringList{"whitelist", "5260250274", "--account", "1234", "--url", "HTTP"}
                                                  << 1 << "26 cyfr";
        // The digits pass the checksum, 45 mod 11 = 1, so the number gets as far as the service
        // and its error code has to reach the user.
        QTest::newRow("whitelist, error code") << QStringList{"whitelist", "1111111111", "--url", "HTTP"} << 1 << "WL-113";
        QTest::newRow("whitelist, service failing") << QStringList{"whitelist", "2222222222", "--url", "HTTP"} << 1
                                                    << "niedostępn";
        QTest::newRow("vies: the prefix is the country") << QStringList{"vies", "DE123456789", "--url", "HTTP"} << 0
                                                         << "{\"number\":\"DE123456789\",\"country\":\"DE\",\"result\":\"valid\"}\n";
        // "invalid" is the register's answer and ends with status 0; only a question that could
        // not be asked or answered ends with 1.
        QTest::newRow("vies: unknown number") << QStringList{"vies", "PL1234567890", "--url", "HTTP"} << 0
                                              << "{\"number\":\"PL1234567890\",\"country\":\"PL\",\"result\":\"invalid\"}\n";
        QTest::newRow("vies: empty number") << QStringList{"vies", "", "--url", "HTTP"} << 1 << "Nie podano numeru VAT.";
        QTest::newRow("vies: SQL-looking number") << QStringList{"vies", "1' OR '1'='1", "--url", "HTTP"} << 1
                                                  << "niedozwolone znaki";
        QTest::newRow("vies: 100,000 characters") << QStringList{"vies", QString(100000, QLatin1Char('9')), "--url", "HTTP"} << 1
                                                  << "za długi";
        // The prefix and the option contradict each other, so neither is silently preferred.
        QTest::newRow("vies: prefix other than --country") << QStringList{"vies", "DE123456789", "--country", "PL", "--url", "HTTP"}
                                                           << 1 << "Przedrostek numeru (DE) nie jest krajem kontrahenta (PL).";
        // A number without a prefix takes its country from the option.
        QTest::newRow("vies register down") << QStringList{"vies", "000000000", "--country", "DE", "--url", "HTTP"} << 1
                                            << "niedostępny";
    }
    void outsideServices()
    {
        // One server for all rows, started when the first row runs.
        static ServiceTestServer server;
        QVERIFY(server.started());
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, text);
        // Only whole arguments are replaced. Replacing parts would turn HTTPS into the http
        // address followed by an S.
        for (QString& a : args) {
            if (a == QLatin1String("HTTP"))
                a = server.httpBase();
            else if (a == QLatin1String("HTTPS"))
                a = server.httpsBase();
            else if (a == QLatin1String("CERT"))
                a = server.certificateFile();
        }
        const Run r = cli(args);
        QCOMPARE(r.status, status);
        if (status == 0)
            QCOMPARE(r.out, text);
        else
            QVERIFY2(r.err.contains(text), qPrintable(r.err));
    }
};

// Creates the application object before the tests run, which the lookup of the tool's folder
// depends on. The moc file included after it is needed because the class with Q_OBJECT is declared
// in a source file and not in a header.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"
