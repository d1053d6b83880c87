/*
 * Drives the settings dialog field by field and checks where each value ends up: the settings
 * table of the database, the per-user file or the secret store. A typical test opens a main window
 * with connectedMain(), changes controls through enter(), calls Apply() and reads the stores
 * afresh with storedDb() and storedProgram(). TAnswers replies to message boxes and records them,
 * so a test can also prove that none appeared. Some tests share the window in m_main and see what
 * earlier ones stored there; the others use environments named for themselves. The options of the
 * database manager are covered as well.
 */
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "app/docwindow/dokprint.h"
#include "app/docwindow/frmdok.h"
#include "app/maintenance/frmdbmanager.h"
#include "app/maintenance/frmsettings.h"
#include "app/shell/frmmain.h"
#include "app/widgets/messagedlg.h"
#include "app/wiring/dokwindowwiring.h"
#include "document/modelsettings.h"
#include "document/variablelist.h"
#include "output/dokform.h"
#include "storage/connection.h"
#include "storage/dbsettings.h"
#include "storage/regsettings.h"
#include "storage/settings.h"
#include "storage/settingscatalogue.h"
#include "storage/settingsmanager.h"
#include "storage/settingssecrets.h"
#include "support/apptestenv.h"

namespace {

// Answers the program's message boxes in order and keeps what they said.
struct TAnswers {
    // Texts in the order they appeared, recorded whether the reply came from the list or from the
    // fallback.
    QStringList asked;
    // Used up from the front, one per message.
    QList<int> answers;
    // Returned once the list is empty, which is the usual case here.
    int fallback = mrOk;

    TAnswers()
    {
        // The handler keeps a pointer to this object, so the object must not be copied or moved,
        // and a second one alive at the same time would take over the handler.
        SetMessageAnswerer([this](TMessageRequest& r) {
            asked << r.Text;
            return answers.isEmpty() ? fallback : answers.takeFirst();
        });
    }
    // Without this the handler would go on pointing at a destroyed object.
    ~TAnswers() { SetMessageAnswerer({}); }
};

// Puts a value into a control the way a user would leave it.
void enter(QWidget* w, const QString& value)
{
    // On failure the macro returns from this helper only; the calling test is marked as failed but
    // carries on.
    QVERIFY2(w, "no such field");
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(value);
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        t->setPlainText(value);
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
        // Only "1" ticks the box; other text, "true" included, clears it.
        c->setChecked(value == QLatin1String("1"));
    } else if (auto* b = qobject_cast<QComboBox*>(w)) {
        // An editable list takes text that is not among its entries, such as a payment form typed
        // freely.
        if (b->isEditable()) {
            b->setCurrentText(value);
        } else {
            // A fixed list needs the exact entry. An unknown text fails here instead of leaving
            // the old choice in place unnoticed.
            const int i = b->findText(value);
            QVERIFY2(i >= 0, qPrintable(value));
            b->setCurrentIndex(i);
        }
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        s->setValue(value.toInt());
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
        d->setValue(value.toDouble());
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown control ") + w->metaObject()->className()));
    }
}

// A stored item as text: numbers in C form, booleans 1 or 0, empty for no value.
QString text(const TData* d)
{
    // A missing item and an empty one both give an empty string, so comparing with QString()
    // cannot tell them apart; tests that care call Exists().
    if (!d || d->IsEmpty())
        return {};
    switch (d->SType()) {
    case stBool: return d->GetAsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    case stInteger: return QString::number(d->GetAsInteger());
    // A rate of 0.23 comes out as "0.23", with a point in every locale.
    case stDouble: return QString::number(d->GetAsDouble());
    default: return d->GetAsString();
    }
}

// What the settings table of the main window's database holds now; passwords from the secret
// store when `secrets` is given.
std::unique_ptr<TDBSettings> storedDb(TfrmMain& w, TSecretStore* secrets = nullptr)
{
    // A new list is loaded over the window's own connection, so the result shows the table itself
    // and not the values DbMain() holds in memory.
    QSqlDatabase db = w.Db().MainADConnection().Db();
    auto l = std::make_unique<TDBSettings>(db, QStringLiteral("settings"));
    // Without the secret store only the table is read, which is how a test can show that a
    // password is not in it.
    if (secrets) {
        l->SetSecrets(secrets, TDBSettings::SecretScope(db), SecretSettingNames());
        // Secrets are read for the names the list declares.
        for (const QString& n : SecretSettingNames())
            l->AddEmptyItem(n);
    }
    l->Load();
    l->NeedSave();
    // The caller owns the list. In calls such as text(storedDb(w)->Find(setting)) the temporary
    // lives until text() has returned its string.
    return l;
}

// A program setting as written to the per-user file.
QString storedProgram(const QString& iniFile, const QString& name)
{
    // The file is opened anew on each call, so a value changed in memory but not saved does not
    // show up.
    TRegistry reg(iniFile);
    reg.OpenKey(TSettings::DefaultKey());
    switch (reg.GetDataType(name)) {
    case TRegistry::rkString:
    case TRegistry::rkExpandString: return reg.ReadString(name);
    case TRegistry::rkDword: return QString::number(reg.ReadInteger(name));
    case TRegistry::rkBinary: return QString::fromLatin1(reg.ReadBinaryData(name).toHex());
    default: return QStringLiteral("<none>");
    }
}

// Every stored value of the three stores, to prove that nothing changed.
QString snapshot(TfrmMain& w)
{
    QString s;
    // Given the secret store, this one list covers both the table and the passwords.
    auto l = storedDb(w, &w.SettingsManager().SecretStore());
    // Values are written in hex, so a line break or binary data inside one cannot be mistaken for
    // the end of an entry.
    for (int i = 0; i < l->Count(); ++i)
        s += l->Item(i)->SName() + QLatin1Char('=') + QString::fromLatin1(l->Item(i)->SData().toHex()) + QLatin1Char('\n');
    QFile ini(w.Env().IniFile);
    // A file that cannot be opened adds nothing, so its appearing with content between two
    // snapshots still counts as a change.
    if (ini.open(QIODevice::ReadOnly))
        s += QString::fromUtf8(ini.readAll());
    return s;
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase before and
// cleanupTestCase after them. Tests on m_main therefore depend on what ran earlier, while tests
// that need default or unchanged stores open a window under a name of their own.
class TestSettingsDialog : public QObject {
    Q_OBJECT
public:
    explicit TestSettingsDialog(TAppTestHome& home) : m_home(home) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void storesEachFieldInItsStore_data();
    void storesEachFieldInItsStore();
    void cancelStoresNothing();
    void newDatabaseShowsAndStoresDefaults();
    void nipChecked_data();
    void nipChecked();
    void portNotANumberRefused();
    void ksefFieldsChecked();
    void defaultBankAccount();
    void controlsFollowEachOther();
    void picturesChosenAndRemoved();
    void openDocumentsRebuiltAfterApply();
    void dbManagerSettingsGoToRegistry();
    void withoutDatabaseOnlyProgramSettings();

private:
    std::unique_ptr<TfrmMain> connectedMain(const QString& name);

    TAppTestHome& m_home;
    // Created once in initTestCase, so the many rows of storesEachFieldInItsStore do not each open
    // a main window.
    std::unique_ptr<TfrmMain> m_main;
};

// The name selects the environment within the test home. A test that must not see values stored by
// another has to pass a name not used elsewhere. The window is handed over after FirstShow(), and
// callers go straight on to DbMain().
std::unique_ptr<TfrmMain> TestSettingsDialog::connectedMain(const QString& name)
{
    auto w = std::make_unique<TfrmMain>(m_home.Environment(name));
    w->FirstShow();
    return w;
}

void TestSettingsDialog::initTestCase()
{
    m_main = connectedMain(QStringLiteral("shared"));
    // Later tests dereference DbMain() without a check.
    QVERIFY(m_main->DbMain());
}

void TestSettingsDialog::cleanupTestCase()
{
    // Destroys the shared window before qExec() returns, while the application and the test home
    // still exist.
    m_main.reset();
}

void TestSettingsDialog::storesEachFieldInItsStore_data()
{
    // The field is the control's name and the setting is the name stored under; they differ only
    // in the margin rows. The input is what the user sees, and stored is the form expected in the
    // store.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("setting");
    // One of "db", "program", "margin" or "secret". The test treats a word it does not know as
    // "secret".
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("stored");

    const QString db = QStringLiteral("db");
    const QString prog = QStringLiteral("program");
    // Sprzedawca
    QTest::newRow("seller name with quotes, & and %") << "SprzedNazwa" << "Zakład \"Ośka\" & Syn_100%" << "SprzedNazwa" << db
                                                      << "Zakład \"Ośka\" & Syn_100%";
    QTest::newRow("seller address on two lines") << "SprzedAdres" << "ul. Długa 5\n00-001 Łódź" << "SprzedAdres" << db
                                                 << "ul. Długa 5\n00-001 Łódź";
    // The dashes are kept: the number is stored as typed.
    QTest::newRow("valid NIP") << "SprzedNIP" << "526-000-12-46" << "SprzedNIP" << db << "526-000-12-46";
    QTest::newRow("seller information text") << "SprzedInfo" << "Konto: 12 3456" << "SprzedInfo" << db << "Konto: 12 3456";
    QTest::newRow("information not printed") << "SprzedPrintInfo" << "0" << "SprzedPrintInfo" << db << "0";
    QTest::newRow("tax exemption stores SprzedVAT false") << "SprzedVAT" << "1" << "SprzedVAT" << db << "0";
    QTest::newRow("cash accounting") << "SprzedVATMP" << "1" << "SprzedVATMP" << db << "1";
    QTest::newRow("issuer") << "SprzedWystawil" << "Anna Żak" << "SprzedWystawil" << db << "Anna Żak";
    QTest::newRow("DE  Niemcy stored as DE") << "SprzedKodKraju" << "DE  Niemcy" << "SprzedKodKraju" << db << "DE";
    QTest::newRow("empty country choice stores empty") << "SprzedKodKraju" << "" << "SprzedKodKraju" << db << "";
    QTest::newRow("statistical number") << "SprzedRegon" << "123456785" << "SprzedRegon" << db << "123456785";
    QTest::newRow("town") << "SprzedMiejscowosc" << "Bolesławiec" << "SprzedMiejscowosc" << db << "Bolesławiec";
    QTest::newRow("tax office stored by its code") << "SprzedUrzadSkarbowy" << "Urząd Skarbowy w Bolesławcu"
                                                   << "SprzedUrzadSkarbowy" << db << "202";
    // The logo width sits among the seller's fields but belongs to the per-user file, not to the
    // database.
    QTest::newRow("logo width") << "LogoWidth" << "35" << "LogoWidth" << prog << "35";
    // Dokument
    QTest::newRow("place of issue") << "DokMiejsceWyst" << "Kraków" << "DokMiejsceWyst" << db << "Kraków";
    QTest::newRow("payment form typed freely") << "DokFormaPlatnosci" << "karta płatnicza" << "DokFormaPlatnosci" << db
                                               << "karta płatnicza";
    QTest::newRow("payment term") << "DokTerminPlatnosci" << "21" << "DokTerminPlatnosci" << db << "21";
    QTest::newRow("no payment term") << "DokTerminPlatnosci" << "0" << "DokTerminPlatnosci" << db << "0";
    QTest::newRow("not paid in full") << "DokZaplaconoCalosc" << "0" << "DokZaplaconoCalosc" << db << "0";
    QTest::newRow("standing remark") << "DokStalaUwaga" << "Dziękujemy!" << "DokStalaUwaga" << db << "Dziękujemy!";
    // The list shows a percentage while the setting holds the fraction, so 23% becomes 0.23.
    QTest::newRow("intra-EU rate") << "DokDefEuStawka" << "23%" << "DokDefEuStawka" << db << "0.23";
    QTest::newRow("free intra-EU rate") << "DokUserEuStawka" << "1" << "DokUserEuStawka" << db << "1";
    QTest::newRow("convert every amount") << "DokCurrConvertAll" << "1" << "DokCurrConvertAll" << db << "1";
    QTest::newRow("symbol column") << "DokShowSymbol" << "1" << "DokShowSymbol" << db << "1";
    QTest::newRow("delivery date box is inverted") << "DokDataZakDostAlwaysVisible" << "0" << "DokDataZakDostAlwaysVisible"
                                                   << db << "1";
    QTest::newRow("country codes in addresses") << "DokKodKrajuWAdresie" << "0" << "DokKodKrajuWAdresie" << db << "0";
    // Interfejs
    QTest::newRow("double-click opens the document data") << "ItfDocDblClick" << "otwiera dane dokumentu" << "ItfDocDblClick"
                                                          << db << "2";
    QTest::newRow("keep issued documents open") << "ItfAutoCloseMadeDok" << "0" << "ItfAutoCloseMadeDok" << db << "0";
    // Baza danych
    QTest::newRow("goods not added automatically") << "AutoAddTowar" << "0" << "AutoAddTowar" << prog << "0";
    QTest::newRow("backup reminder interval") << "DbfRestrInterval" << "7" << "DbfRestrInterval" << prog << "7";
    QTest::newRow("backups without asking") << "DoNotAskForDbfRestructure" << "1" << "DoNotAskForDbfRestructure" << prog << "1";
    QTest::newRow("warehouse on") << "DbEnableStorage" << "1" << "DbEnableStorage" << db << "1";
    // Wygląd
    QTest::newRow("second template") << "DocTemplate" << "Wzór 2" << "DocTemplate" << prog << "1";
    // These lists store a position counted from zero, so "W stopce" gives 1, just as "Wzór 2" does
    // above.
    QTest::newRow("page numbers in the footer") << "PageNumbering" << "W stopce" << "PageNumbering" << prog << "1";
    QTest::newRow("font") << "FontName" << "DejaVu Sans" << "FontName" << prog << "DejaVu Sans";
    QTest::newRow("font size") << "FontSize" << "12" << "FontSize" << prog << "12";
    QTest::newRow("seller on the right") << "SellerOnRight" << "1" << "SellerOnRight" << prog << "1";
    QTest::newRow("issuer signs on the right") << "WyglWystawilZPrawej" << "1" << "WyglWystawilZPrawej" << db << "1";
    // Both margin rows check all four values of PageMargin: the top is the second, the bottom the
    // fourth, and the untouched ones must stay at 15.
    QTest::newRow("top margin") << "PageMarginTop" << "20" << "PageMargin" << "margin" << "15 20 15 15";
    QTest::newRow("bottom margin") << "PageMarginBottom" << "32.5" << "PageMargin" << "margin" << "15 15 15 32.5";
    // Poczta
    QTest::newRow("mail server") << "MailSMTPHost" << "smtp.example.pl" << "MailSMTPHost" << db << "smtp.example.pl";
    QTest::newRow("mail port") << "MailSMTPPort" << "2525" << "MailSMTPPort" << db << "2525";
    QTest::newRow("mail user") << "MailSMTPUser" << "biuro@example.pl" << "MailSMTPUser" << db << "biuro@example.pl";
    // Each secret row has "tajne" in its input, because the test searches the per-user file for
    // that word. A new secret row without it would pass that search without proving anything.
    QTest::newRow("mail password goes to the secret store") << "MailSMTPPass" << "tajne \"hasło\" & 100%"
                                                            << "MailSMTPPass" << "secret" << "tajne \"hasło\" & 100%";
    // KSeF
    QTest::newRow("KSeF token goes to the secret store") << "KsefToken" << "tajne|token&%_" << "KsefToken" << "secret"
                                                         << "tajne|token&%_";
    QTest::newRow("KSeF context NIP") << "KsefNip" << "5265877635" << "KsefNip" << db << "5265877635";
    QTest::newRow("KSeF sending after issuing") << "KsefSendAfterIssue" << "1" << "KsefSendAfterIssue" << db << "1";
    QTest::newRow("seller e-mail") << "SprzedEmail" << "biuro@łąka.pl" << "SprzedEmail" << db << "biuro@łąka.pl";
    QTest::newRow("seller phone") << "SprzedTelefon" << "+48 12 345 67 89" << "SprzedTelefon" << db << "+48 12 345 67 89";
    QTest::newRow("test environment") << "KsefSrodowisko" << "testowe" << "KsefSrodowisko" << db << "0";
    QTest::newRow("offline key passphrase goes to the secret store") << "KsefOfflineKeyPass" << "tajne & 100%"
                                                                     << "KsefOfflineKeyPass" << "secret" << "tajne & 100%";
    QTest::newRow("sender name") << "MailFromName" << "Biuro Ośka" << "MailFromName" << db << "Biuro Ośka";
}

void TestSettingsDialog::storesEachFieldInItsStore()
{
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(QString, setting);
    QFETCH(QString, store);
    QFETCH(QString, stored);
    TAnswers answers;
    TfrmMain& w = *m_main;

    {
        // The dialog exists only within this block, so the checks below read the stores after it
        // is gone.
        TfrmSettings dlg(w.ProgramSettings(), w.DbMain(), &w);
        enter(dlg.Field(field), input);
        QVERIFY(dlg.Apply());
    }
    // A valid value must raise no message; if one appears, its text becomes the failure message.
    QVERIFY2(answers.asked.isEmpty(), qPrintable(answers.asked.join(QLatin1Char('\n'))));

    if (store == QLatin1String("db")) {
        QCOMPARE(text(storedDb(w)->Find(setting)), stored);
        // The list the running program uses must hold the new value too, not just the table.
        QCOMPARE(text(w.DbMain()->Find(setting)), stored);
    } else if (store == QLatin1String("program")) {
        QCOMPARE(storedProgram(w.Env().IniFile, setting), stored);
    } else if (store == QLatin1String("margin")) {
        // A second TSettings loaded from the file shows what was saved rather than what the window
        // has in memory.
        TSettings p(w.Env().IniFile);
        p.Load();
        QStringList m;
        for (double v : p.PageMargin)
            m << QString::number(v);
        QCOMPARE(m.join(QLatin1Char(' ')), stored);
        // Back to the default for the next row.
        w.ProgramSettings().PageMargin = {15, 15, 15, 15};
    } else {
        // Never in the table, only in this user's secret store.
        QVERIFY(!storedDb(w)->Exists(setting));
        // The same lookup that found nothing in the table must succeed once the secret store is
        // attached.
        QCOMPARE(text(storedDb(w, &w.SettingsManager().SecretStore())->Find(setting)), stored);
        QFile ini(w.Env().IniFile);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("tajne"));
        // Shown as dots.
        TfrmSettings again(w.ProgramSettings(), w.DbMain(), &w);
        // The new dialog gets the password back from the store but masks it on screen.
        QCOMPARE(qobject_cast<QLineEdit*>(again.Field(field))->echoMode(), QLineEdit::Password);
        QCOMPARE(qobject_cast<QLineEdit*>(again.Field(field))->text(), stored);
    }
}

void TestSettingsDialog::cancelStoresNothing()
{
    TAnswers answers;
    auto w = connectedMain(QStringLiteral("cancel"));
    // Both lists are written out before the first snapshot, so values not yet saved cannot appear
    // later and look like a change made by the dialog.
    w->ProgramSettings().Save();
    w->DbMain()->Save();
    const QString before = snapshot(*w);
    const int logoWidth = w->ProgramSettings().LogoWidth;
    {
        TfrmSettings dlg(w->ProgramSettings(), w->DbMain(), w.get());
        // The edits are meant for all three stores: the database, the per-user file and, for the
        // mail password, the secret store.
        enter(dlg.Field(QStringLiteral("SprzedNazwa")), QStringLiteral("Inna firma"));
        enter(dlg.Field(QStringLiteral("SprzedVAT")), QStringLiteral("1"));
        enter(dlg.Field(QStringLiteral("DokTerminPlatnosci")), QStringLiteral("30"));
        enter(dlg.Field(QStringLiteral("LogoWidth")), QStringLiteral("77"));
        enter(dlg.Field(QStringLiteral("MailSMTPPass")), QStringLiteral("sekret"));
        enter(dlg.Field(QStringLiteral("ColorSet")), QStringLiteral("Czerwony"));
        enter(dlg.Field(QStringLiteral("DbfRestrInterval")), QStringLiteral("9"));
        // Clicking the button, rather than calling reject(), also checks that the button is
        // connected.
        dlg.findChild<QPushButton*>(QStringLiteral("btnAnuluj"))->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    // Cancelling must leave the values in memory alone as well, since a later save would otherwise
    // write them.
    QCOMPARE(w->ProgramSettings().LogoWidth, logoWidth);
    QCOMPARE(w->DbMain()->GetStr(QStringLiteral("SprzedNazwa")), QString());
    QCOMPARE(snapshot(*w), before);
    QVERIFY(answers.asked.isEmpty());
}

void TestSettingsDialog::newDatabaseShowsAndStoresDefaults()
{
    // Nothing is entered in this test: the dialog shows the defaults of an untouched database, and
    // Apply() must store just those.
    TAnswers answers;
    auto w = connectedMain(QStringLiteral("fresh"));
    TfrmSettings dlg(w->ProgramSettings(), w->DbMain(), w.get());
    QCOMPARE(qobject_cast<QSpinBox*>(dlg.Field(QStringLiteral("DokTerminPlatnosci")))->value(), 14);
    QCOMPARE(qobject_cast<QLineEdit*>(dlg.Field(QStringLiteral("DokStalaUwaga")))->text(),
             QStringLiteral("Dziękujemy i zapraszamy ponownie"));
    QCOMPARE(qobject_cast<QLineEdit*>(dlg.Field(QStringLiteral("MailSMTPPort")))->text(), QStringLiteral("587"));
    QVERIFY(!qobject_cast<QCheckBox*>(dlg.Field(QStringLiteral("SprzedVAT")))->isChecked());
    // The dialog is never shown, so isVisible() would be false for every field. isVisibleTo()
    // tells whether the field would appear if the dialog were shown.
    QVERIFY(dlg.Field(QStringLiteral("SprzedVATMP"))->isVisibleTo(&dlg));
    // The country picker starts at Poland; the empty choice stays available.
    auto* country = qobject_cast<QComboBox*>(dlg.Field(QStringLiteral("SprzedKodKraju")));
    QCOMPARE(country->currentText(), QStringLiteral("PL  Polska"));
    QCOMPARE(country->itemText(0), QString());
    // The empty choice at position 0 and 249 countries.
    QCOMPARE(country->count(), 250);
    QCOMPARE(qobject_cast<QComboBox*>(dlg.Field(QStringLiteral("SprzedUrzadSkarbowy")))->currentData().toInt(), 0);
    QVERIFY(dlg.Apply());
    auto stored = storedDb(*w);
    QCOMPARE(text(stored->Find(QStringLiteral("DokTerminPlatnosci"))), QStringLiteral("14"));
    QCOMPARE(text(stored->Find(QStringLiteral("SprzedKodKraju"))), QStringLiteral("PL"));
    QCOMPARE(text(stored->Find(QStringLiteral("SprzedUrzadSkarbowy"))), QStringLiteral("0"));
    // The box means exemption and the setting means the opposite, so the unticked box seen above
    // is stored as 1.
    QCOMPARE(text(stored->Find(QStringLiteral("SprzedVAT"))), QStringLiteral("1"));
    QVERIFY(answers.asked.isEmpty());
}

void TestSettingsDialog::nipChecked_data()
{
    QTest::addColumn<QString>("nip");
    QTest::addColumn<bool>("warned");
    // The reply to the warning. Rows without a warning pass 0, which is never used because no
    // message appears.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stored");
    // Prefix, space and dashes do not count as errors, and the text is stored just as it was
    // typed.
    QTest::newRow("valid with PL and dashes") << "PL 526-000-12-46" << false << 0 << true;
    // Another country's prefix exempts the number from the Polish check.
    QTest::newRow("foreign VAT number") << "DE123456789" << false << 0 << true;
    // The weights 6, 5, 7, 2, 3, 4, 5, 6, 7 applied to 526000124 give 30 + 10 + 42 + 5 + 12 + 28 =
    // 127, and 127 mod 11 is 6. So 5260001246 is valid and a final 7 is not.
    QTest::newRow("wrong check digit, kept on Yes") << "5260001247" << true << mrYes << true;
    QTest::newRow("wrong check digit, back to the field on No") << "5260001247" << true << mrNo << false;
    QTest::newRow("too short") << "12345" << true << mrNo << false;
}

void TestSettingsDialog::nipChecked()
{
    QFETCH(QString, nip);
    QFETCH(bool, warned);
    QFETCH(int, answer);
    QFETCH(bool, stored);
    TAnswers answers;
    // At most one message is expected, so the fallback alone can carry the row's reply.
    answers.fallback = answer;
    static int run = 0;
    // The counter gives each row its own environment, nip1 to nip5. In a shared one, a number
    // stored by an earlier row would upset the checks that nothing was stored.
    auto w = connectedMain(QStringLiteral("nip%1").arg(++run));
    TfrmSettings dlg(w->ProgramSettings(), w->DbMain(), w.get());
    // Starts away from the seller page, so that the jump back to page 0 after a refusal can be
    // seen.
    dlg.Pages()->setCurrentIndex(5);
    enter(dlg.Field(QStringLiteral("SprzedNIP")), nip);
    enter(dlg.Field(QStringLiteral("SprzedNazwa")), QStringLiteral("Firma"));
    // The warning is already available from the text typed, before Apply() asks about it.
    QCOMPARE(!dlg.NipWarning().isEmpty(), warned);
    QCOMPARE(dlg.Apply(), stored);
    QCOMPARE(answers.asked.size(), warned ? 1 : 0);
    if (warned)
        QVERIFY(answers.asked.first().contains(QStringLiteral("Numer NIP")));
    auto db = storedDb(*w);
    // A refusal holds back the whole dialog: the seller's name, valid in itself, must not be
    // stored either.
    QCOMPARE(text(db->Find(QStringLiteral("SprzedNIP"))), stored ? nip : QString());
    QCOMPARE(text(db->Find(QStringLiteral("SprzedNazwa"))), stored ? QStringLiteral("Firma") : QString());
    if (!stored) // the field is shown again
        QCOMPARE(dlg.Pages()->currentIndex(), 0);
}

void TestSettingsDialog::portNotANumberRefused()
{
    TAnswers answers;
    auto w = connectedMain(QStringLiteral("port"));
    const int logoWidth = w->ProgramSettings().LogoWidth;
    TfrmSettings dlg(w->ProgramSettings(), w->DbMain(), w.get());
    auto* port = qobject_cast<QLineEdit*>(dlg.Field(QStringLiteral("MailSMTPPort")));
    // Typing keeps only digits.
    port->clear();
    // Key presses pass through the field's input check, which drops the letters, so 5a8b7 leaves
    // 587.
    QTest::keyClicks(port, QStringLiteral("5a8b7"));
    QCOMPARE(port->text(), QStringLiteral("587"));
    // Two valid edits, one for the database and one for the per-user file, show below that a
    // refused port holds back both.
    enter(dlg.Field(QStringLiteral("MailSMTPHost")), QStringLiteral("smtp.example.pl"));
    enter(dlg.Field(QStringLiteral("LogoWidth")), QStringLiteral("60"));
    // setText() bypasses the check on typing, so these values reach Apply(): a letter among the
    // digits, an empty field, and 70000, which is above 65535, the highest port number.
    for (const QString& bad : {QStringLiteral("58x"), QString(), QStringLiteral("70000")}) {
        port->setText(bad);
        // Cleared on each pass, so the count of one below refers to this value alone.
        answers.asked.clear();
        QVERIFY(!dlg.Apply());
        QCOMPARE(answers.asked.size(), 1);
        QVERIFY(answers.asked.first().contains(QStringLiteral("Port serwera poczty")));
        QCOMPARE(dlg.Pages()->tabText(dlg.Pages()->currentIndex()), QStringLiteral("Poczta"));
        // Nothing at all is stored.
        auto db = storedDb(*w);
        // The 587 is the default already present in the table, not something this dialog stored.
        QCOMPARE(text(db->Find(QStringLiteral("MailSMTPPort"))), QStringLiteral("587"));
        QCOMPARE(text(db->Find(QStringLiteral("MailSMTPHost"))), QString());
        QCOMPARE(w->ProgramSettings().LogoWidth, logoWidth);
    }
    // The same dialog must still work after three refusals.
    port->setText(QStringLiteral("465"));
    QVERIFY(dlg.Apply());
    QCOMPARE(text(storedDb(*w)->Find(QStringLiteral("MailSMTPPort"))), QStringLiteral("465"));
}

// A seller e-mail that is no address and certificate files that do not exist are refused on the
// KSeF page; nothing is stored.
void TestSettingsDialog::ksefFieldsChecked()
{
    TAnswers answers;
    auto w = connectedMain(QStringLiteral("ksef"));
    TfrmSettings dlg(w->ProgramSettings(), w->DbMain(), w.get());
    // The two paths have to name files that do not exist on the machine running the test.
    const QList<std::pair<QString, QString>> bad{{QStringLiteral("SprzedEmail"), QStringLiteral("biuro.pl")},
                                                 {QStringLiteral("KsefOfflineCertFile"), QStringLiteral("/nie/ma/cert.pem")},
                                                 {QStringLiteral("KsefOfflineKeyFile"), QStringLiteral("/nie/ma/klucz.pem")}};
    for (const auto& [field, value] : bad) {
        enter(dlg.Field(field), value);
        answers.asked.clear();
        QVERIFY(!dlg.Apply());
        QCOMPARE(answers.asked.size(), 1);
        // The page shown is the one holding the refused field.
        QVERIFY(dlg.Pages()->currentWidget()->isAncestorOf(dlg.Field(field)));
        QCOMPARE(text(storedDb(*w)->Find(field)), QString());
        // Emptied again so that the next pass has a single bad field; otherwise the message could
        // be about the previous one.
        enter(dlg.Field(field), QString());
    }
    enter(dlg.Field(QStringLiteral("SprzedEmail")), QStringLiteral("faktury@pod-lipa.pl"));
    QVERIFY(dlg.Apply());
    QCOMPARE(text(storedDb(*w)->Find(QStringLiteral("SprzedEmail"))), QStringLiteral("faktury@pod-lipa.pl"));
}

// The seller's default bank account is chosen from the bank accounts table; new documents
// take it (its key and the text a document keeps).
void TestSettingsDialog::defaultBankAccount()
{
    TAnswers answers;
    auto w = connectedMain(QStringLiteral("bank"));
    const QList<TBankAccount> accounts{{7, QStringLiteral("Główne"), QStringLiteral("Bank Łódzki"), QStringLiteral("11 2222")},
                                       {9, QStringLiteral("Walutowe"), QStringLiteral("Bank & Syn"), QStringLiteral("33 4444")}};
    // The accounts come from a callback, so the test needs no rows in a database. It captures the
    // list by reference, so the list must outlive the dialog.
    TfrmSettings dlg(w->ProgramSettings(), w->DbMain(), w.get(), [&] { return accounts; });
    auto* bank = qobject_cast<QComboBox*>(dlg.Field(QStringLiteral("DokKontoBankoweId")));
    QVERIFY(bank);
    // Two accounts and an entry for no account, which carries -1 and is selected at the start.
    QCOMPARE(bank->count(), 3);
    QCOMPARE(bank->currentData().toInt(), -1);
    // Chosen by the account's key, 9, because that key and not the position in the list is what
    // gets stored.
    bank->setCurrentIndex(bank->findData(9));
    QVERIFY(dlg.Apply());
    QCOMPARE(text(storedDb(*w)->Find(QStringLiteral("DokKontoBankoweId"))), QStringLiteral("9"));
    // The text joins the bank's name and the account number with a line break; the account's own
    // name, "Walutowe", is not part of it.
    QCOMPARE(text(storedDb(*w)->Find(QStringLiteral("DokKontoBankowe"))), QStringLiteral("Bank & Syn\n33 4444"));
}

void TestSettingsDialog::controlsFollowEachOther()
{
    TAnswers answers;
    TfrmMain& w = *m_main;
    TfrmSettings dlg(w.ProgramSettings(), w.DbMain(), &w);

    // The exemption hides the two VAT options.
    auto* exempt = qobject_cast<QCheckBox*>(dlg.Field(QStringLiteral("SprzedVAT")));
    exempt->setChecked(true);
    QVERIFY(!dlg.Field(QStringLiteral("SprzedVATMP"))->isVisibleTo(&dlg));
    QVERIFY(!dlg.Field(QStringLiteral("SprzedVATMarza"))->isVisibleTo(&dlg));
    exempt->setChecked(false);
    QVERIFY(dlg.Field(QStringLiteral("SprzedVATMarza"))->isVisibleTo(&dlg));

    // "pozwól wybrać" disables the rate list; conversion off disables its four options.
    auto* userRate = qobject_cast<QCheckBox*>(dlg.Field(QStringLiteral("DokUserEuStawka")));
    userRate->setChecked(true);
    QVERIFY(!dlg.Field(QStringLiteral("DokDefEuStawka"))->isEnabled());
    userRate->setChecked(false);
    QVERIFY(dlg.Field(QStringLiteral("DokDefEuStawka"))->isEnabled());
    auto* convert = qobject_cast<QCheckBox*>(dlg.Field(QStringLiteral("DokCurrEnableConvert")));
    convert->setChecked(false);
    QVERIFY(!dlg.Field(QStringLiteral("DokCurrConvertForce2"))->isEnabled());
    convert->setChecked(true);
    QVERIFY(dlg.Field(QStringLiteral("DokCurrConvertForce2"))->isEnabled());
    auto* headers = qobject_cast<QCheckBox*>(dlg.Field(QStringLiteral("DokCurrencyInHeaders")));
    // Cleared first, so that the tick seen afterwards can only come from the click on the other
    // box.
    headers->setChecked(false);
    qobject_cast<QCheckBox*>(dlg.Field(QStringLiteral("DokCurrPLNOnlyVAT")))->click();
    QVERIFY(headers->isChecked());

    // The secure box sets the usual port of each kind.
    auto* tls = qobject_cast<QCheckBox*>(dlg.Field(QStringLiteral("MailSMTPUseTLS")));
    auto* port = qobject_cast<QLineEdit*>(dlg.Field(QStringLiteral("MailSMTPPort")));
    // Sets a known starting state: the first click then turns the box on and gives 465, the second
    // turns it off and gives 587.
    tls->setChecked(false);
    tls->click();
    QCOMPARE(port->text(), QStringLiteral("465"));
    tls->click();
    QCOMPARE(port->text(), QStringLiteral("587"));

    // A colour set fills the colours; changing one colour makes the set "Własny".
    auto* set = qobject_cast<QComboBox*>(dlg.Field(QStringLiteral("ColorSet")));
    set->setCurrentText(QStringLiteral("Zielony"));
    // Reads the colour as the integer kept in the control's colorRef property, the same number
    // that later appears in TSettings and in the file.
    auto color = [&](const char* n) { return dlg.Field(QLatin1String(n))->property("colorRef").toInt(); };
    QCOMPARE(color("LinesColor"), 24320);
    QCOMPARE(color("HdrFillColor"), 13627343);
    QCOMPARE(color("HdrTextColor"), 0);
    QCOMPARE(color("ShadowColor"), 9416591);
    QVERIFY(qobject_cast<QCheckBox*>(dlg.Field(QStringLiteral("ShowShadows")))->isChecked());
    set->setCurrentText(QStringLiteral("Czarny"));
    QCOMPARE(color("HdrFillColor"), 0);
    QCOMPARE(color("HdrTextColor"), 16777215);
    // A set decides on the shadows too: "Zielony" turned them on and "Czarny" turns them off.
    // Ticking the box by hand therefore departs from the set just as changing a colour would.
    QVERIFY(!qobject_cast<QCheckBox*>(dlg.Field(QStringLiteral("ShowShadows")))->isChecked());
    qobject_cast<QCheckBox*>(dlg.Field(QStringLiteral("ShowShadows")))->setChecked(true);
    QCOMPARE(set->currentText(), QStringLiteral("Własny"));
    // Choosing a named set again must overwrite the manual change, shadows included.
    set->setCurrentText(QStringLiteral("Niebieski"));
    QVERIFY(dlg.Apply());
    const TSettings& p = w.ProgramSettings();
    QCOMPARE(p.LinesColor, 9379840);
    QCOMPARE(p.HdrFillColor, 16768975);
    QCOMPARE(p.ShadowColor, 12558223);
    QVERIFY(p.ShowShadows);
    QCOMPARE(storedProgram(w.Env().IniFile, QStringLiteral("HdrFillColor")), QStringLiteral("16768975"));
    // Shown again as the set it is.
    TfrmSettings again(w.ProgramSettings(), w.DbMain(), &w);
    QCOMPARE(qobject_cast<QComboBox*>(again.Field(QStringLiteral("ColorSet")))->currentText(), QStringLiteral("Niebieski"));
}

void TestSettingsDialog::picturesChosenAndRemoved()
{
    TAnswers answers;
    TfrmMain& w = *m_main;
    QTemporaryDir dir;
    // The name carries Polish letters and an ampersand, which must survive the field and the
    // per-user file unchanged.
    const QString logo = dir.filePath(QStringLiteral("logo firmy ąę&.png"));
    QImage img(80, 40, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QVERIFY(img.save(logo));
    const QString notPicture = dir.filePath(QStringLiteral("notatka.jpg"));
    {
        QFile f(notPicture);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The name ends in .jpg but the content is plain text, so going by the extension alone
        // would let it through.
        f.write("to nie obraz");
    }

    TfrmSettings dlg(w.ProgramSettings(), w.DbMain(), &w);
    QString answer = logo;
    // Stands in for the file dialog. It reads the local answer by reference, so each click can be
    // given a different file.
    dlg.PictureFileName = [&](const QString&, const QString& filter) {
        // A void lambda is needed because QVERIFY returns without a value, while the outer lambda
        // must return a file name.
        [&] { QVERIFY(filter.contains(QStringLiteral("*.jpg"))); }();
        return answer;
    };
    dlg.findChild<QPushButton*>(QStringLiteral("btnChooseLogoFileName"))->click();
    QCOMPARE(qobject_cast<QLineEdit*>(dlg.Field(QStringLiteral("LogoFileName")))->text(), logo);
    QVERIFY(!dlg.findChild<QLabel*>(QStringLiteral("previewLogoFileName"))->pixmap().isNull());
    // A file that is not a picture is refused with a message.
    answer = notPicture;
    dlg.findChild<QPushButton*>(QStringLiteral("btnChooseSignFileName"))->click();
    // The refused file must not reach the field, and the user gets exactly one message.
    QCOMPARE(qobject_cast<QLineEdit*>(dlg.Field(QStringLiteral("SignFileName")))->text(), QString());
    QCOMPARE(answers.asked.size(), 1);
    answer = logo;
    dlg.findChild<QPushButton*>(QStringLiteral("btnChooseBGFileName"))->click();
    QVERIFY(dlg.Apply());
    QCOMPARE(storedProgram(w.Env().IniFile, QStringLiteral("LogoFileName")), logo);
    QCOMPARE(storedProgram(w.Env().IniFile, QStringLiteral("BGFileName")), logo);

    dlg.findChild<QPushButton*>(QStringLiteral("btnRemoveBGFileName"))->click();
    QVERIFY(dlg.findChild<QLabel*>(QStringLiteral("previewBGFileName"))->pixmap().isNull());
    QVERIFY(dlg.Apply());
    QCOMPARE(storedProgram(w.Env().IniFile, QStringLiteral("BGFileName")), QString());
    // Removing the background must leave the logo as it was.
    QCOMPARE(w.ProgramSettings().LogoFileName, logo);
    // The picture disappears with the temporary folder at the end of this test, so the shared
    // window must not keep its path.
    w.ProgramSettings().LogoFileName.clear();
    w.ProgramSettings().Save();
}

// "OK" through the main window's command: every open document is laid out again with what was
// stored.
void TestSettingsDialog::openDocumentsRebuiltAfterApply()
{
    TAnswers answers;
    const QString folder = m_home.Path() + QStringLiteral("/rebuilt");
    const QString file = MakeKv2Fixture(folder, QStringLiteral("faktura_eur.xml"), QStringLiteral("a.kv2"));
    auto w = connectedMain(QStringLiteral("rebuilt"));
    // Installed before the file is opened, so that the new document window is added to the main
    // window and ActiveFrmDok() can return it. The callback refers to the local w, which must
    // therefore outlive it.
    InstallDokWindows(*w, [&w](TFrmDokBase* x) { w->AddDokWindow(x); });
    w->OpenDokFile(file);
    auto* dok = qobject_cast<TfrmDok*>(w->ActiveFrmDok());
    QVERIFY(dok);
    // The starting size differs from the 13 entered below, so the later check shows a real change.
    QCOMPARE(dok->Report().Settings.FontSize, 10);

    QVERIFY(w->Action(Cmd::Settings)->isEnabled());
    // Proves that the hook ran; if it did not, the checks inside it would be skipped without a
    // failure.
    bool shown = false;
    // Called with the dialog that the command opens, this plays the user: it fills in the fields
    // and presses OK.
    w->SettingsDialogHook = [&](TfrmSettings& dlg) {
        shown = true;
        enter(dlg.Field(QStringLiteral("FontSize")), QStringLiteral("13"));
        enter(dlg.Field(QStringLiteral("WyglWystawilZPrawej")), QStringLiteral("1"));
        enter(dlg.Field(QStringLiteral("SellerOnRight")), QStringLiteral("1"));
        dlg.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    };
    w->Action(Cmd::Settings)->trigger();
    QVERIFY(shown);
    // The document has been open since before the command, so its report must have been given the
    // new settings.
    QCOMPARE(dok->Report().Settings.FontSize, 13);
    QVERIFY(dok->Report().Settings.WyglWystawilZPrawej);
    QVERIFY(ModelSettings().SellerOnRight);
    QCOMPARE(storedProgram(w->Env().IniFile, QStringLiteral("FontSize")), QStringLiteral("13"));
    // The position is remembered.
    QVERIFY(w->SettingsManager().RegForms().Exists(QStringLiteral("TfrmSettingsBounds")));
    // The model settings are shared by the whole program and outlive this window, so the seller's
    // side is put back for the tests that follow.
    w->ProgramSettings().SellerOnRight = false;
    SetModelSettings(ModelSettingsFrom(w->ProgramSettings()));
}

// The database manager's "Ustawienia...": three per-user options, stored on OK.
void TestSettingsDialog::dbManagerSettingsGoToRegistry()
{
    TAnswers answers;
    auto w = connectedMain(QStringLiteral("dbmanager"));
    TfrmDbManager manager(w->Db(), w->SettingsManager(), w.get());
    // DbSettings() does not return until its modal dialog closes. The timer has to be set
    // beforehand, so that it fires inside the dialog's own event loop and can operate it.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        QCOMPARE(dlg->objectName(), QStringLiteral("TfrmDbSettings"));
        // Both options are set to a definite state, whatever they were before.
        dlg->findChild<QCheckBox*>(QStringLiteral("DbSequentialReading"))->setChecked(true);
        dlg->findChild<QCheckBox*>(QStringLiteral("DbAutoCreate"))->setChecked(false);
        dlg->accept();
    });
    manager.DbSettings();
    // The options lie under the Main subkey of the per-user settings and are read here from the
    // file, not from the running program.
    TRegSettings reg(w->SettingsManager().DefaultRegKey() + QStringLiteral("\\Main"), false, w->Env().IniFile);
    reg.Load();
    QVERIFY(reg.GetBool(QStringLiteral("DbSequentialReading")));
    QVERIFY(!reg.GetBool(QStringLiteral("DbAutoCreate")));
    // Left untouched in the dialog, this option must be stored as on.
    QVERIFY(reg.GetBool(QStringLiteral("DbNotifyLostConnection")));
}

// Without an open database its values are shown disabled; the program settings are stored.
void TestSettingsDialog::withoutDatabaseOnlyProgramSettings()
{
    TAnswers answers;
    const TAppEnvironment env = m_home.Environment(QStringLiteral("nodb"));
    TSettings program(env.IniFile);
    program.Load();
    // A null database list is a valid argument: the dialog then works on the program settings
    // alone.
    TfrmSettings dlg(program, nullptr);
    // A selection of fields kept in the database; the failure message names the one that is still
    // enabled.
    for (const char* n : {"SprzedNazwa", "SprzedVAT", "SprzedKodKraju", "DokTerminPlatnosci", "DokShowSymbol",
                          "ItfDocDblClick", "DbEnableStorage", "MailSMTPPort", "MailSMTPPass", "DokDefEuStawka"})
        QVERIFY2(!dlg.Field(QLatin1String(n))->isEnabled(), n);
    QVERIFY(dlg.Field(QStringLiteral("FontSize"))->isEnabled());
    enter(dlg.Field(QStringLiteral("FontSize")), QStringLiteral("9"));
    // With a database open this port would be refused, as portNotANumberRefused shows. Here the
    // field is disabled, so Apply() must neither complain about it nor fail.
    qobject_cast<QLineEdit*>(dlg.Field(QStringLiteral("MailSMTPPort")))->setText(QStringLiteral("x"));
    QVERIFY(dlg.Apply());
    QCOMPARE(storedProgram(env.IniFile, QStringLiteral("FontSize")), QStringLiteral("9"));
    QVERIFY(answers.asked.isEmpty());
}

int main(int argc, char* argv[])
{
    // Declared before the application and the test object, so it is destroyed after both; the test
    // object refers to it throughout.
    TAppTestHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    TestSettingsDialog t(home);
    return QTest::qExec(&t, argc, argv);
}

#include "tst_settingsdialog.moc"
