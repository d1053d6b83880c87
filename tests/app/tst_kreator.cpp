/*
 * Runs a settings wizard through Qt Test, reaching its controls by object name and checking what
 * it stores. Before each test function or data row, init() opens a new database, settings file and
 * secret store, and env() hands them to the wizard together with the local server and a fixed
 * date. The tests then click through pages or call Finish(), and read the results back from the
 * same database and settings objects. main() sets up the test home and the application before the
 * test object runs.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "app/dialogs/frmkreator.h"
#include "app/widgets/messagedlg.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/variablelist.h"
#include "masterdata/doklists.h"
#include "storage/dokservices.h"
#include "storage/numbering.h"
#include "storage/settings.h"
#include "storage/settingscatalogue.h"
#include "storage/settingssecrets.h"
#include "support/apptestenv.h"
#include "support/servicetestserver.h"

// The settings wizard driven page by page over a database of its own, with the VAT-payer list
// asked at the local stand-in of the service.
class TestKreator : public QObject {
    Q_OBJECT
public:
    explicit TestKreator(TAppTestHome& home) : m_home(home) {}

private:
    TAppTestHome& m_home;
    ServiceTestServer server;
    QTemporaryDir dir;
    // Owned here and lent to the wizard as raw pointers by env(), so a wizard must be gone before
    // cleanup() resets them; the tests keep theirs as locals.
    std::unique_ptr<TDokWindowDb> base;
    std::unique_ptr<TSettings> program;
    std::unique_ptr<TSecretStore> secrets;
    // Counter behind the file names in dir, so the second test works on db2, reg2.ini, key2 and
    // secrets2.json and sees nothing the first one stored.
    int folder = 0;

    // Call it after init(), since it dereferences base. Two wizards in one test get the same
    // database and settings, which is how the walk-through reopens what it has just stored.
    TKreatorEnv env()
    {
        TKreatorEnv e;
        e.DbMain = base->DbMain();
        e.Program = program.get();
        e.Db = base->Db();
        e.Secrets = secrets.get();
        e.WhiteListBase = server.httpsBase();
        e.ExtraCa = server.certificate();
        // Shorter than the five seconds the QTRY macros wait by default, so a request that times
        // out can still show its message before the test gives up.
        e.TimeoutMs = 1500;
        // The name carries the folder number, so a cached answer of one test can't satisfy the
        // lookup of another.
        e.WhiteListCache = dir.filePath(QStringLiteral("wl%1.json").arg(folder));
        // A fixed day keeps expected texts constant: the year in the number preview and the date
        // in the lookup status depend on it.
        e.Today = QDate(2026, 3, 10);
        return e;
    }

    // Replaces the whole text of the named field. A failed QVERIFY2 returns from this helper
    // alone: the test is marked as failed, but its body carries on after the call.
    static void type(TfrmKreator& w, const char* name, const QString& text)
    {
        QLineEdit* e = w.Field<QLineEdit>(QLatin1String(name));
        QVERIFY2(e, name);
        e->clear();
        e->insert(text); // as typed: keyClicks takes only Latin-1
    }

    // Saves a picture such as kreator_3.png when KV_SCREENSHOTS names a directory. The result of
    // save() is ignored, so an unwritable directory doesn't fail the test.
    static void shoot(TfrmKreator& w, int page)
    {
        if (!qEnvironmentVariableIsEmpty("KV_SCREENSHOTS"))
            w.grab().save(QStringLiteral("%1/kreator_%2.png").arg(qEnvironmentVariable("KV_SCREENSHOTS")).arg(page));
    }

    // Snapshot of chosen settings as "name=value" strings in a fixed order, so two snapshots
    // compare as lists and a mismatch shows which setting changed. An empty setting gives just
    // "name=".
    QStringList settingValues()
    {
        QStringList out;
        TVariableList* db = base->DbMain();
        for (const char* n : {"SprzedVAT", "SprzedVATMP", "SprzedVATMarza", "ItfAllowForeignCurrency", "ItfAllowForeignLanguage",
                              "SprzedNazwa", "SprzedAdres", "SprzedNIP", "SprzedUlica", "SprzedEmail", "KsefSrodowisko",
                              "DokKontoBankowe", "SprzedUrzadSkarbowy"})
            out << QLatin1String(n) + QLatin1Char('=') + (db->IsEmpty(QLatin1String(n)) ? QString() : db->GetStr(QLatin1String(n)));
        return out;
    }

private slots:
    // When this check fails, Qt Test skips the test functions, so a server that didn't start is
    // reported once and not as a series of lookup errors.
    void initTestCase() { QVERIFY2(server.started(), "the local service server did not start"); }

    // Qt Test calls this before every test function and every data row. The counter goes up first
    // because the paths below use it, and the settings are loaded before the database defaults are
    // derived from them.
    void init()
    {
        ++folder;
        base = std::make_unique<TDokWindowDb>(dir.filePath(QStringLiteral("db%1").arg(folder)));
        QVERIFY(base->Connected());
        program = std::make_unique<TSettings>(dir.filePath(QStringLiteral("reg%1.ini").arg(folder)));
        program->Load();
        DefineApplicationDbDefaults(*base->DbMain(), *program, 0);
        secrets = std::make_unique<TSecretStore>(dir.filePath(QStringLiteral("key%1").arg(folder)),
                                                 dir.filePath(QStringLiteral("secrets%1.json").arg(folder)));
        // Messages are answered with OK in code, as a modal box would otherwise wait for a user
        // and hang the run.
        SetMessageAnswerer([](TMessageRequest&) { return int(mrOk); });
    }
    // Runs after a failed test too. The answerer is removed first, then the objects go in the
    // reverse order of their creation in init().
    void cleanup()
    {
        SetMessageAnswerer({});
        secrets.reset();
        program.reset();
        base.reset();
    }

    // Every page in turn: the answers, the data fetched for the NIP, and what "Zakończ" stores.
    void walkThroughWritesEverything()
    {
        TfrmKreator w(env());
        w.show();
        QCOMPARE(w.CurrentPage(), int(TfrmKreator::Witaj));
        QVERIFY(!w.BackButton()->isEnabled());
        shoot(w, 0);
        w.NextButton()->click();

        // Taxpayer: a VAT payer, small taxpayer.
        QCOMPARE(w.CurrentPage(), int(TfrmKreator::Podatek));
        w.Field<QRadioButton>(QStringLiteral("rbVat"))->click();
        w.Field<QCheckBox>(QStringLiteral("SprzedVATMP"))->setChecked(true);
        shoot(w, 1);
        w.NextButton()->click();

        // Seller: the NIP, then the name and the address from the list.
        QCOMPARE(w.CurrentPage(), int(TfrmKreator::Sprzedawca));
        // The dashes are part of the test: the check must accept them. With weights
        // 6,5,7,2,3,4,5,6,7 the first nine digits of 5260250274 sum to 169, and 169 mod 11 is 4,
        // the last digit.
        type(w, "SprzedNIP", QStringLiteral("526-025-02-74"));
        QVERIFY(w.Field<QPushButton>(QStringLiteral("btPobierz"))->isEnabled());
        w.Field<QPushButton>(QStringLiteral("btPobierz"))->click();
        // The answer comes through the event loop, so the check is retried until the name appears.
        // The fields below can be compared directly once it has.
        QTRY_COMPARE(w.Field<QLineEdit>(QStringLiteral("SprzedNazwa"))->text(),
                     QStringLiteral("PRZEDSIĘBIORSTWO \"ŁĄKA\" & SYN SPÓŁKA Z O.O."));
        QVERIFY(w.LookupStatus()->text().contains(QStringLiteral("test-0274-2026-03-10")));
        QCOMPARE(w.Field<QLineEdit>(QStringLiteral("SprzedUlica"))->text(), QStringLiteral("DŁUGA"));
        QCOMPARE(w.Field<QLineEdit>(QStringLiteral("SprzedNrLokalu"))->text(), QStringLiteral("4"));
        QCOMPARE(w.Field<QLineEdit>(QStringLiteral("edKonto"))->text(), QStringLiteral("61109010140000071219812874"));
        type(w, "SprzedEmail", QStringLiteral("biuro@łąka.pl"));
        type(w, "SprzedTelefon", QStringLiteral("+48 22 123 45 67"));
        type(w, "edBank", QStringLiteral("Bank \"Śląski\" & S-ka"));
        auto* office = w.Field<QComboBox>(QStringLiteral("SprzedUrzadSkarbowy"));
        office->setCurrentIndex(3);
        // The item's data is kept, not its index 3, because the code is what the setting must hold
        // at the end.
        const int officeCode = office->currentData().toInt();
        shoot(w, 2);
        w.NextButton()->click();

        // Numbering: a changed pattern shows at once.
        QCOMPARE(w.CurrentPage(), int(TfrmKreator::Numeracja));
        type(w, "edPrefix30", QStringLiteral("FV/"));
        w.Field<QSpinBox>(QStringLiteral("seSize30"))->setValue(3);
        type(w, "edSufix30", QStringLiteral("/%R"));
        // Prefix "FV/", number 1 padded to three digits as "001", and "/%R" turned into "/2026".
        QCOMPARE(w.Field<QLabel>(QStringLiteral("lbPreview30"))->text(), QStringLiteral("FV/001/2026"));
        shoot(w, 3);
        // Leaving a page and coming back keeps its answers.
        w.BackButton()->click();
        QCOMPARE(w.CurrentPage(), int(TfrmKreator::Sprzedawca));
        QCOMPARE(w.Field<QLineEdit>(QStringLiteral("SprzedEmail"))->text(), QStringLiteral("biuro@łąka.pl"));
        w.NextButton()->click();
        // Two clicks are needed after going back: from the seller page to numbering, then on to
        // the e-invoice page.
        w.NextButton()->click();

        // The e-invoice system.
        QCOMPARE(w.CurrentPage(), int(TfrmKreator::Ksef));
        // Nobody typed this field: it follows the seller's NIP with the dashes taken out.
        QCOMPARE(w.Field<QLineEdit>(QStringLiteral("KsefNip"))->text(), QStringLiteral("5260250274"));
        w.Field<QCheckBox>(QStringLiteral("cbKsef"))->setChecked(true);
        auto* ksefEnv = w.Field<QComboBox>(QStringLiteral("KsefSrodowisko"));
        // Looked up by stored value, so reordering the entries in the box doesn't change what the
        // test selects.
        ksefEnv->setCurrentIndex(ksefEnv->findData(1));
        type(w, "edKsefToken", QStringLiteral("token-ąę-123"));
        shoot(w, 4);
        w.NextButton()->click();

        QCOMPARE(w.CurrentPage(), int(TfrmKreator::Jezyki));
        w.Field<QCheckBox>(QStringLiteral("ItfAllowForeignLanguage"))->setChecked(false);
        w.Field<QCheckBox>(QStringLiteral("ItfAllowForeignCurrency"))->setChecked(true);
        shoot(w, 5);
        w.NextButton()->click();
        QCOMPARE(w.CurrentPage(), int(TfrmKreator::Baza));
        w.Field<QRadioButton>(QStringLiteral("rbNoAutoCreate"))->click();
        shoot(w, 6);
        w.NextButton()->click();
        QCOMPARE(w.CurrentPage(), int(TfrmKreator::Koniec));
        QCOMPARE(w.NextButton()->text(), QStringLiteral("&Zakończ"));
        shoot(w, 7);
        // Nothing is stored before the end.
        QVERIFY(base->DbMain()->GetStr(QStringLiteral("SprzedNazwa")).isEmpty());
        w.NextButton()->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));

        TVariableList* db = base->DbMain();
        QVERIFY(db->GetBool(QStringLiteral("SprzedVAT")));
        QVERIFY(db->GetBool(QStringLiteral("SprzedVATMP")));
        QVERIFY(!db->GetBool(QStringLiteral("SprzedVATMarza")));
        QVERIFY(db->GetBool(QStringLiteral("ItfAllowForeignCurrency")));
        QVERIFY(!db->GetBool(QStringLiteral("ItfAllowForeignLanguage")));
        QCOMPARE(db->GetStr(QStringLiteral("SprzedNIP")), QStringLiteral("526-025-02-74"));
        QCOMPARE(db->GetStr(QStringLiteral("SprzedNazwa")), QStringLiteral("PRZEDSIĘBIORSTWO \"ŁĄKA\" & SYN SPÓŁKA Z O.O."));
        // Built from the separate fields: street, house 2 and flat 4 joined by a slash, then CRLF,
        // postal code and town.
        QCOMPARE(db->GetStr(QStringLiteral("SprzedAdres")), QStringLiteral("DŁUGA 2/4\r\n00-950 WARSZAWA"));
        QCOMPARE(db->GetStr(QStringLiteral("SprzedKodPocztowy")), QStringLiteral("00-950"));
        QCOMPARE(db->GetStr(QStringLiteral("SprzedKodKraju")), QStringLiteral("PL"));
        QCOMPARE(db->GetStr(QStringLiteral("SprzedEmail")), QStringLiteral("biuro@łąka.pl"));
        QCOMPARE(db->GetInt(QStringLiteral("SprzedUrzadSkarbowy")), officeCode);
        QCOMPARE(db->GetInt(QStringLiteral("KsefSrodowisko")), 1); // pre-production
        QCOMPARE(db->GetStr(QStringLiteral("KsefNip")), QStringLiteral("5260250274"));
        QVERIFY(!program->AutoCreateDB);
        // The token went into the secret store only.
        QCOMPARE(db->GetStr(QStringLiteral("KsefToken")), QStringLiteral("token-ąę-123"));
        {
            // The inner block destroys the query and its open SELECT before the checks below use
            // the same connection.
            QSqlQuery q(base->Db());
            QVERIFY(q.exec(QStringLiteral("SELECT `name`, `value` FROM `settings`")));
            while (q.next())
                QVERIFY2(!q.value(1).toString().contains(QStringLiteral("token-ąę")), qPrintable(q.value(0).toString()));
        }
        // The bank account is in the table and is the default of new documents.
        const QList<TBankAccount> banks = LoadBankAccounts(base->Db());
        // Must come before first(), which needs a non-empty list; a wrong count ends the test
        // here.
        QCOMPARE(banks.size(), 1);
        QCOMPARE(banks.first().Bank, QStringLiteral("Bank \"Śląski\" & S-ka"));
        QCOMPARE(db->GetInt(QStringLiteral("DokKontoBankoweId")), banks.first().Id);
        QCOMPARE(db->GetStr(QStringLiteral("DokKontoBankowe")), banks.first().DokText());
        TNumbering forNew(base->Db());
        // The services get a plain pointer to forNew, so it is declared before the loader and
        // outlives it.
        TDokLoader loader(std::make_shared<TDbDokServices>(db, nullptr, &forNew, base->Db()));
        // 30 is the document type whose pattern was edited in the fields ending in 30.
        loader.OpenNew(30);
        QCOMPARE(loader.Dok()->KontoBankowe(), banks.first().DokText());
        QCOMPARE(loader.Dok()->KontoBankoweId, banks.first().Id);
        // The invoices' scheme.
        TNumbering numbering(base->Db());
        // Loads the schemes stored by the wizard; FirstOfType() is asked after that.
        numbering.Refresh();
        const TNumerRow* fv = numbering.FirstOfType(30);
        QVERIFY(fv);
        QCOMPARE(fv->prefix, QStringLiteral("FV/"));
        QCOMPARE(fv->sufix, QStringLiteral("/%R"));
        QCOMPARE(fv->size, 3);

        // Opened again, the wizard shows what is stored.
        TfrmKreator again(env());
        QCOMPARE(again.Field<QLineEdit>(QStringLiteral("edKonto"))->text(), QStringLiteral("61109010140000071219812874"));
        QCOMPARE(again.Field<QLabel>(QStringLiteral("lbPreview30"))->text(), QStringLiteral("FV/001/2026"));
        QVERIFY(again.Field<QCheckBox>(QStringLiteral("cbKsef"))->isChecked());
        // The stored token isn't put back into its field, although the KSeF box above comes back
        // checked.
        QVERIFY(again.Field<QLineEdit>(QStringLiteral("edKsefToken"))->text().isEmpty());
    }

    // "Anuluj" after changing every control stores nothing anywhere.
    void cancelStoresNothing()
    {
        const QStringList before = settingValues();
        const bool autoCreate = program->AutoCreateDB;
        TfrmKreator w(env());
        w.show();
        w.Field<QRadioButton>(QStringLiteral("rbNoVat"))->click();
        // toggle() changes the box whatever its default is, so a value stored by mistake would
        // differ from the snapshot.
        w.Field<QCheckBox>(QStringLiteral("ItfAllowForeignCurrency"))->toggle();
        w.Field<QCheckBox>(QStringLiteral("ItfAllowForeignLanguage"))->toggle();
        w.Field<QRadioButton>(QStringLiteral("rbNoAutoCreate"))->click();
        type(w, "SprzedNIP", QStringLiteral("5260250274"));
        type(w, "SprzedNazwa", QStringLiteral("Nowa"));
        type(w, "edKonto", QStringLiteral("11 1020 3040 5060 7080 9010 2030"));
        type(w, "edPrefix30", QStringLiteral("X"));
        w.Field<QCheckBox>(QStringLiteral("cbKsef"))->setChecked(true);
        type(w, "edKsefToken", QStringLiteral("t"));
        // Stops on the last page without pressing the button there, since that further click is
        // the one that stores.
        for (int i = 0; i < TfrmKreator::Koniec; ++i)
            w.NextButton()->click();
        w.CancelButton()->click();
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(settingValues(), before);
        QCOMPARE(program->AutoCreateDB, autoCreate);
        QVERIFY(LoadBankAccounts(base->Db()).isEmpty());
        QVERIFY(base->DbMain()->GetStr(QStringLiteral("KsefToken")).isEmpty());
        TNumbering numbering(base->Db());
        numbering.Refresh();
        const TNumerRow* fv = numbering.FirstOfType(30);
        // Having no scheme of this type passes as well; what matters is that the typed prefix "X"
        // wasn't saved.
        QVERIFY(!fv || fv->prefix != QStringLiteral("X"));
    }

    // A lookup that fails says so and leaves the fields to be typed; a bad NIP is never asked.
    void failingLookupLeavesTyping_data()
    {
        QTest::addColumn<QString>("nip");
        QTest::addColumn<QString>("says");
        // Both numbers have a correct check digit, so they do reach the service. For 2222222222
        // the weighted sum is 2 × 45 = 90, and 90 mod 11 is 2.
        QTest::newRow("service failing") << "2222222222" << "niedostępny";
        QTest::newRow("not registered") << "7770000005" << "niezarejestrowany";
    }
    void failingLookupLeavesTyping()
    {
        QFETCH(QString, nip);
        QFETCH(QString, says);
        TfrmKreator w(env());
        w.show();
        w.NextButton()->click();
        w.NextButton()->click();
        // Typed before the lookup, so the checks below can tell that a failed answer doesn't
        // overwrite it.
        type(w, "SprzedNazwa", QStringLiteral("Sklep u Zdzisia"));
        // Last digit 5 where the checksum gives 4: the button stays disabled and the warning label
        // explains why.
        type(w, "SprzedNIP", QStringLiteral("5260250275"));
        QVERIFY(!w.Field<QPushButton>(QStringLiteral("btPobierz"))->isEnabled());
        QVERIFY(w.Field<QLabel>(QStringLiteral("lbNipWarning"))->text().contains(QStringLiteral("nieprawidłowy")));
        type(w, "SprzedNIP", nip);
        w.Field<QPushButton>(QStringLiteral("btPobierz"))->click();
        QTRY_VERIFY(w.LookupStatus()->text().contains(says));
        // The button is usable again after the failure, so the user can retry.
        QVERIFY(w.Field<QPushButton>(QStringLiteral("btPobierz"))->isEnabled());
        QCOMPARE(w.Field<QLineEdit>(QStringLiteral("SprzedNazwa"))->text(), QStringLiteral("Sklep u Zdzisia"));
        QVERIFY(w.Field<QLineEdit>(QStringLiteral("SprzedNazwa"))->isEnabled());
        type(w, "SprzedMiejscowosc", QStringLiteral("Zawada"));
        type(w, "SprzedNrDomu", QStringLiteral("12"));
        // Stores straight from the seller page, without visiting the remaining ones.
        QVERIFY(w.Finish());
        QCOMPARE(base->DbMain()->GetStr(QStringLiteral("SprzedNazwa")), QStringLiteral("Sklep u Zdzisia"));
        // With no street or postal code the address shrinks to town and house number on one line.
        QCOMPARE(base->DbMain()->GetStr(QStringLiteral("SprzedAdres")), QStringLiteral("Zawada 12"));
    }

    // The two tax boxes belong to a VAT payer: hidden and stored false otherwise.
    void notVatPayerDropsTaxBoxes()
    {
        TfrmKreator w(env());
        w.show();
        w.NextButton()->click();
        // Both boxes are checked while the user still counts as a VAT payer, so the false values
        // below prove that the later choice clears them.
        w.Field<QCheckBox>(QStringLiteral("SprzedVATMP"))->setChecked(true);
        w.Field<QCheckBox>(QStringLiteral("SprzedVATMarza"))->setChecked(true);
        w.Field<QRadioButton>(QStringLiteral("rbNoVat"))->click();
        // isHidden() looks at the box itself, while isVisible() would also be false just because
        // its page isn't showing.
        QVERIFY(w.Field<QCheckBox>(QStringLiteral("SprzedVATMP"))->isHidden());
        QVERIFY(w.Finish());
        QVERIFY(!base->DbMain()->GetBool(QStringLiteral("SprzedVAT")));
        QVERIFY(!base->DbMain()->GetBool(QStringLiteral("SprzedVATMP")));
        QVERIFY(!base->DbMain()->GetBool(QStringLiteral("SprzedVATMarza")));
        // The KSeF page was skipped: nothing of it is stored.
        QCOMPARE(base->DbMain()->GetInt(QStringLiteral("KsefSrodowisko")), 2); // still the default
    }

    // The values are set before the wizard is built, as it reads them on opening. One is true and
    // the other false, so a wizard giving both boxes the same state would fail.
    void opensWithStoredChoices()
    {
        base->DbMain()->SetBool(QStringLiteral("ItfAllowForeignCurrency"), true);
        base->DbMain()->SetBool(QStringLiteral("ItfAllowForeignLanguage"), false);
        TfrmKreator w(env());
        QVERIFY(w.Field<QCheckBox>(QStringLiteral("ItfAllowForeignCurrency"))->isChecked());
        QVERIFY(!w.Field<QCheckBox>(QStringLiteral("ItfAllowForeignLanguage"))->isChecked());
    }
};

int main(int argc, char* argv[])
{
    // Created before the application and destroyed after it, so the test environment covers the
    // application's whole life.
    TAppTestHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    TestKreator t(home);
    // Returns the number of failed tests, so the process exits with zero when none failed.
    return QTest::qExec(&t, argc, argv);
}
#include "tst_kreator.moc"
