#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "import/legacyimport.h"
#include "legacyfolder.h"
#include "storage/dokservices.h"
#include "storage/numbering.h"
#include "support/storagetest.h"

// The transfer into a server database: keys given by the legacy tables (a first customer key of
// 0, which a server would take as "make a new key"), a failing row rolled back to its savepoint
// inside the one transaction, a cancel that leaves nothing, exact comparison of unit names on a
// server that compares text without regard to case.
class TestLegacyImportServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TServerDatabase> sdb;
    std::unique_ptr<TModuleFixture> f;
    QSqlDatabase db() { return f->module->MainADConnection().Db(); }

    QStringList rows(const QString& sql)
    {
        QStringList out;
        QSqlQuery q(db());
        q.exec(sql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    TLegacyImportResult run(const QString& folder, std::function<bool()> cancel = {})
    {
        TNumbering numbering(db());
        auto services = std::make_shared<TDbDokServices>(f->DbMain(), nullptr, &numbering, db());
        TLegacyImportEvents ev;
        ev.Cancelled = std::move(cancel);
        TLegacyImport imp(db(), services, ev, 1);
        return imp.Run(folder);
    }

    static void writeFolder(const QString& folder)
    {
        TLegacyRows r;
        r.Add("kontrahent", {0, "ZERO", "Klient zero", "Łąkowa 1", "", "", "", "", "", "", "", 2.5, "", QDate(2009, 1, 1), 7});
        r.Add("kontrahent", {1, "JEDEN", "Klient jeden", "Polna 2", "", "", "", "", "", "", "", QVariant(), "", QDate(), QVariant()});
        r.Add("kontrahent", {1, "DUBEL", "Ten sam klucz", "x", "", "", "", "", "", "", "", 0, "", QDate(), QVariant()});
        r.Add("grupa", {1, "Stali", "", QDate(2009, 1, 1)});
        r.Add("kontr_gr", {1, 1, 0});
        r.Add("jm", {1, "PL", "Sztuka"});
        r.Add("jml", {1, "EN", "Piece"});
        r.Add("towar", {4, "T", "Towar", "", "szt.", 1, QVariant(), QDate()});
        r.Add("tow_cena", {1, 4, 12.345, false, "PLN", 0.23, "detal"});
        TDokLoader loader;
        loader.OpenNew(30);
        loader.Dok()->SetNumer(QStringLiteral("FV/1/2010"));
        loader.Dok()->SetDataWyst(QDate(2010, 1, 5));
        loader.Dok()->Nabywca().ID = 0;
        r.Add("dokument", {1, 30, "FV/1/2010", QDate(2010, 1, 5), QDate(2010, 1, 5), QDate(), 0, "PLN", 0, 0, 7.5,
                           LegacyStoredValue(loader.XmlBytes(false)), loader.Dok()->GUID()});
        r.Write(folder);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(ServerParams().valid(), "the MariaDB test server is not configured: run through ctest");
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
        sdb = std::make_unique<TServerDatabase>(QStringLiteral("legacyimport"));
        f = std::make_unique<TModuleFixture>();
        f->module->OpenDatabase(f->module->MainADConnection(), f->AddDef(sdb->Def()));
        QVERIFY(db().isOpen());
    }

    void cleanupTestCase()
    {
        f.reset();
        sdb.reset();
    }

    // First a cancel (nothing stays), then the whole transfer.
    void cancelThenTransfer()
    {
        QTemporaryDir tmp;
        writeFolder(tmp.path());
        const QStringList customersBefore = rows("SELECT COUNT(*) FROM `kontrahent`");
        int calls = 0;
        const TLegacyImportResult cancelled = run(tmp.path(), [&] { return ++calls == 6; });
        QVERIFY(!cancelled.Ok);
        QCOMPARE(cancelled.Error, QStringLiteral("Zadanie anulowane przez użytkownika."));
        QCOMPARE(rows("SELECT COUNT(*) FROM `kontrahent`"), customersBefore);
        QCOMPARE(rows("SELECT COUNT(*) FROM `grupa`"), QStringList{"0"});

        const TLegacyImportResult res = run(tmp.path());
        QVERIFY2(res.Ok, qPrintable(res.Error));
        // Key 0 came first: every customer key and reference is raised by one.
        QCOMPARE(rows("SELECT `kontr_id`, `symbol`, `rabat`, `termin` FROM `kontrahent` ORDER BY 1"),
                 (QStringList{"1|ZERO|2.5|7", "2|JEDEN|NULL|NULL"}));
        QCOMPARE(res.Tables.front().Failed, 1); // the second key 1
        QCOMPARE(rows("SELECT `grup_id`, `kontr_id` FROM `kontr_gr`"), QStringList{"1|1"});
        QCOMPARE(rows("SELECT `kontr_id`, `pozdozapl` FROM `dokument`"), QStringList{"1|7.5"});
        // "Sztuka" is not "sztuka": a unit of its own with its translation.
        QCOMPARE(rows("SELECT `jml`.`tekst` FROM `jm` JOIN `jml` ON `jml`.`jm_id` = `jm`.`jm_id` "
                      "WHERE BINARY `jm`.`tekst` = 'Sztuka'"),
                 QStringList{"Piece"});
        QCOMPARE(rows("SELECT `towar_id`, CAST(`cena` AS CHAR) FROM `tow_cena`"), QStringList{"4|12.3450"});
    }
};

QTEST_GUILESS_MAIN(TestLegacyImportServer)
#include "tst_legacyimport_server.moc"
