// The exporters behind one interface: each key makes its exporter, of its kind; a table sheet
// replaces the target only when the whole sheet was written.
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "document/kverror.h"
#include "output/customerexport.h"
#include "output/export/exporters.h"
#include "output/goodsexport.h"
#include "storage/permissions.h"
#include "support/storagetest.h"

// Lets the enum be stored in a QVariant, which the test data columns and QFETCH need.
Q_DECLARE_METATYPE(TExporterKind)

class TestExporters : public QObject {
    Q_OBJECT

    static QByteArray read(const QString& path)
    {
        // A missing or unreadable file reads as empty, so a comparison with a written sheet fails
        // instead of stopping the test.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<TExporterKind>("kind");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("CSV of the period") << "csv" << TExporterKind::PeriodFile << "csv";
        QTest::newRow("JPK_FA") << "jpk-fa" << TExporterKind::PeriodFile << "xml";
        QTest::newRow("JPK_V7M") << "jpk-v7m" << TExporterKind::PeriodFile << "xml";
        QTest::newRow("JPK_V7K") << "jpk-v7k" << TExporterKind::PeriodFile << "xml";
        QTest::newRow("dental XML, a file per document") << "dental" << TExporterKind::PerDocument << "xml";
        QTest::newRow("FA(3) e-invoice, a file per document") << "fa3" << TExporterKind::PerDocument << "xml";
        QTest::newRow("goods sheet") << "goods" << TExporterKind::TableSheet << "csv";
        QTest::newRow("customers sheet") << "customers" << TExporterKind::TableSheet << "csv";
    }
    void keys()
    {
        QFETCH(QString, key);
        QFETCH(TExporterKind, kind);
        QVERIFY(ExporterKeys().contains(key));
        const std::unique_ptr<TExporter> e = MakeExporter(key);
        QVERIFY(e);
        QCOMPARE(e->Key(), key);
        QCOMPARE(e->Kind(), kind);
        QTEST(e->FileSuffix(), "suffix");
        QVERIFY(!e->Caption().isEmpty());
        // Asked for as another kind, a key gives nothing.
        QCOMPARE(bool(MakeExporterAs<TPeriodExporter>(key)), kind == TExporterKind::PeriodFile);
        // Just one of the three requests succeeds for a key: "dental" gives nothing as a period
        // file, an exporter per document, and nothing as a sheet.
        QCOMPARE(bool(MakeExporterAs<TDocumentExporter>(key)), kind == TExporterKind::PerDocument);
        QCOMPARE(bool(MakeExporterAs<TSheetExporter>(key)), kind == TExporterKind::TableSheet);
    }
    void unknownKey()
    {
        // A key that is not known and an empty one both give a null pointer, not an exception.
        QVERIFY(!MakeExporter(QStringLiteral("pdf")));
        QVERIFY(!MakeExporter(QString()));
        // Equals the number of rows in keys_data. As each row checks that its key is listed, a new
        // key without a row shows up here.
        QCOMPARE(ExporterKeys().size(), 8);
    }
    // The rules the dental export has always followed are its class's properties.
    void perDocumentRules()
    {
        // The pointer is used without a check because keys() already shows that both keys give
        // exporters of this kind.
        for (const QString& key : {QStringLiteral("dental"), QStringLiteral("fa3")}) {
            const auto e = MakeExporterAs<TDocumentExporter>(key);
            QVERIFY(!e->ChecksSeller());
            QVERIFY(!e->StopsAtFailure());
            QVERIFY(!e->OpenEndsToday());
        }
    }

    // A sheet is the writer's bytes; a refused sheet leaves the older file as it was.
    void sheets()
    {
        TModuleFixture f;
        f.module->Startup();
        QVERIFY(f.module->MainADConnection().Connected());
        QSqlDatabase& db = f.module->MainADConnection().Db();
        QSqlQuery q(db);
        // The customer's texts hold Polish letters, quotes, an ampersand and SQL wildcards.
        // Binding them keeps them out of the statement's text.
        q.prepare(QStringLiteral("INSERT INTO `kontrahent` (`kontr_id`, `symbol`, `nazwa`, `adres`) VALUES (?, ?, ?, ?)"));
        q.addBindValue(1);
        q.addBindValue(QStringLiteral("ŻÓŁW"));
        q.addBindValue(QStringLiteral("Żółw & \"Syn\" 100%_"));
        q.addBindValue(QStringLiteral("Łąkowa 1"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

        QTemporaryDir out;
        // The file name is as awkward as the data: Polish letters, spaces, an ampersand and a
        // percent sign.
        const QString customers = out.filePath(QStringLiteral("Kontrahenci ąę & 100%.csv"));
        const TRights all = TRights::All(1);
        MakeExporterAs<TSheetExporter>(QStringLiteral("customers"))->Run(db, all, customers);
        QCOMPARE(read(customers), CustomersCsv(db, all));
        // In that code page 0xA3 is Ł and 0xB9 is ą. The escape ends before the k, which is no
        // hexadecimal digit.
        QVERIFY(read(customers).contains("\xA3\xB9kowa 1")); // Windows-1250
        // Default rights do not allow the customer list. The run throws, and the comparison after
        // it shows that the sheet written before is still whole.
        QVERIFY_THROWS_EXCEPTION(KvError,
                                 MakeExporterAs<TSheetExporter>(QStringLiteral("customers"))->Run(db, TRights(), customers));
        QCOMPARE(read(customers), CustomersCsv(db, all));

        const QString goods = out.filePath(QStringLiteral("Towary.csv"));
        // The goods sheet asks for no rights: the empty set that stops the customers export is
        // accepted here.
        MakeExporterAs<TSheetExporter>(QStringLiteral("goods"))->Run(db, TRights(), goods);
        QCOMPARE(read(goods), ExportGoodsCsv(db));

        // A folder that is not there: the error in Polish, nothing written.
        const QString missing = out.filePath(QStringLiteral("brak/Towary.csv"));
        try {
            // The exporter does not create the missing folder, and the check after the handler
            // makes sure that no file is left behind.
            MakeExporterAs<TSheetExporter>(QStringLiteral("goods"))->Run(db, TRights(), missing);
            QFAIL("no error");
        } catch (const KvError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Nie można zapisać pliku")), qPrintable(e.message()));
        }
        QVERIFY(!QFile::exists(missing));
    }
};

// Creates an application object without a GUI, so nothing tested here may need fonts or painting.
QTEST_GUILESS_MAIN(TestExporters)
#include "tst_exporters.moc"
