/*
 * Drives the document dialogs mostly as a user does, with clicks and keys, and checks what reaches
 * the document, the settings and the database. init() gives each test its own database, settings
 * and empty message log, while the language files and the local service server serve the whole
 * run. A typical test makes a TfrmDok window, hands its document to a dialog through SetDok() or
 * Fill(), works the controls and reads the document back. A modal dialog blocks the call that
 * opens it, so its actions are queued with whenModal() beforehand, and problems found there are
 * collected in g_fails, which cleanup() turns into a failure. Rates, VIES and the white list are
 * asked from the local server through serviceEnv().
 */
#include <functional>

#include <QApplication>
#include <QFrame>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/dialogs/frmdokset.h"
#include "app/dialogs/frmdokustawienia.h"
#include "app/dialogs/frmnewdok.h"
#include "app/dialogs/frmnumerodreczny.h"
#include "app/docwindow/dokdialogenv.h"
#include "app/docwindow/frmdok.h"
#include "app/docwindow/frmdoktowary.h"
#include "app/shell/helptopics.h"
#include "app/widgets/messagedlg.h"
#include "app/wiring/servicehooks.h"
#include "document/currencyformat.h"
#include "document/dokkorekta.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/lang.h"
#include "document/modelsettings.h"
#include "document/notaksiegowa.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/variablelist.h"
#include "masterdata/customertable.h"
#include "storage/numbering.h"
#include "storage/settingsmanager.h"
#include "support/apptestenv.h"
#include "support/servicetestserver.h"

namespace {

QString scalar(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

// A QVERIFY inside a lambda would leave only the lambda, so notes are gathered here instead.
// init() empties the list and cleanup() fails the test if anything is in it.
QStringList g_fails; // checks made inside a modal dialog's event loop

// Notes a failure without stopping, so the rest of the lambda still runs and closes the dialog;
// otherwise the call that opened it would not return.
void check(bool ok, const char* what)
{
    if (!ok)
        g_fails << QString::fromUtf8(what);
}

// Runs `f` on the modal dialog that the next call opens, once it is shown.
void whenModal(std::function<void(QWidget*)> f, int tries = 200)
{
    // Has to be called before the dialog is opened, because that call blocks; the timer then fires
    // in the dialog's own event loop. It looks again every 10 ms, up to 200 more times, so it
    // gives up after about two seconds. `f` is copied into each new timer.
    QTimer::singleShot(10, [f, tries] {
        QWidget* w = QApplication::activeModalWidget();
        // Being visible is not enough: keys go where they should only once the window is active,
        // so the wait goes on until then.
        if (!w || !w->isVisible() || !w->isActiveWindow()) {
            if (tries > 0)
                whenModal(f, tries - 1);
            else
                g_fails << QStringLiteral("no modal dialog");
            return;
        }
        f(w);
    });
}

// Shows a window and waits until it is active, as keyboard focus needs. The QVERIFY leaves only
// this helper; the test fails but continues.
void showActive(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Types a text key by key, Polish letters included.
void typeIn(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        // keyClick() takes a plain char, so it serves ASCII only. "l" (108) goes this way; "ł"
        // (322) is sent as an unknown key that carries its text.
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Replaces a field's text as a user would. The closing Tab takes the focus away, which is when a
// QLineEdit reports that editing is finished.
void retype(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    typeIn(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
}

} // namespace

class TestDokDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Made anew for each test. Being declared after `dir`, it is destroyed before the folder that
    // holds its files is removed.
    std::unique_ptr<TDokWindowDb> base;
    // Texts of the message boxes in the order they came up; emptied by init() and by tests that
    // want to count from a certain point.
    QStringList messages;
    // Help topics asked for through the hook that hookedEnv() installs.
    QStringList topics;
    std::unique_ptr<TSettingsManager> settings;
    // Given to boxes with more than one button; a box with a single button gets mrOk whatever
    // stands here.
    int answer = mrYes;
    // Started once for the whole run, so its log keeps growing. Tests compare the log's length
    // before and after a step, not its total.
    std::unique_ptr<ServiceTestServer> server;

    // The dialogs' rate and VIES hooks sent to the local stand-in of the services.
    TDokDialogEnv serviceEnv(bool https, bool trusted = true, int timeoutMs = 8000)
    {
        // Starts from the plain environment, then adds the service hooks for one scheme, either
        // https or http.
        TDokDialogEnv e = denv();
        TServiceOptions o;
        o.NbpBase = o.ViesBase = o.WhiteListBase = https ? server->httpsBase() : server->httpBase();
        // Without this certificate an https request can't confirm who the server is. The row
        // "certificate not trusted" of rateFetched() depends on leaving it out.
        if (trusted)
            o.ExtraCa = server->certificate();
        o.TimeoutMs = timeoutMs;
        // Answers are kept in the test's database, so asking for the same rate again needs no
        // request; rateFetched() checks this.
        o.Cache = db();
        InstallServiceHooks(e, o, this);
        return e;
    }

    QSqlDatabase& db() { return base->Db(); }

    // Environment for document windows, with files kept in the temporary folder. The empty
    // AfterIssue means that issuing sets off no further step through this hook.
    TFrmDokEnv env()
    {
        TFrmDokEnv e = base->Env(dir.path());
        e.AfterIssue = [](TfrmDok*) {};
        return e;
    }

    // The plain environment: database and settings of this test, with no help hook and no service
    // hooks installed.
    TDokDialogEnv denv()
    {
        TDokDialogEnv e;
        e.Db = db();
        e.DbMain = base->DbMain();
        e.RegForms = &base->RegMain();
        return e;
    }

    // With the per-user form settings of a settings manager and the help hook.
    TDokDialogEnv hookedEnv()
    {
        TDokDialogEnv e = denv();
        // Points the form settings at the settings manager instead of the database's own. The
        // pointer leads into `settings`, so a dialog built with this must be gone before
        // cleanup().
        e.RegForms = &settings->RegForms();
        e.Hooks = FormSettingsHooks(*settings, [this](const QString& t) { topics << t; });
        return e;
    }

    // Like showActive(), but it returns the outcome, so the caller can stop the test itself.
    static bool activate(QWidget* w)
    {
        w->show();
        QApplication::setActiveWindow(w);
        return QTest::qWaitForWindowActive(w);
    }

    std::unique_ptr<TfrmDok> newWindow(int typ)
    {
        auto w = std::unique_ptr<TfrmDok>(TfrmDok::CreateNew(env(), typ));
        // The unique_ptr owns the window. If closing deleted it as well, it would be destroyed
        // twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }

    // Writes the bytes as given, so the caller decides on the encoding. Returns the full path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        // KV_SOURCE_DIR is a string literal defined by the build; the compiler joins it with the
        // rest of the path.
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
        // One answerer for the whole run. It reads `answer` when a box comes up, so a test can
        // change the reply between two steps.
        SetMessageAnswerer([this](TMessageRequest& r) {
            messages << r.Text;
            // More than one button means a real question, answered with the test's choice.
            return r.Buttons.size() > 1 ? answer : mrOk;
        });
        server = std::make_unique<ServiceTestServer>();
        QVERIFY2(server->started(), "the local service server did not start");
    }
    void cleanupTestCase()
    {
        // The installed lambda refers to this object, so it is taken out before the object goes.
        SetMessageAnswerer({});
        server.reset();
    }

    void init()
    {
        // Raised where the database is made and read again for the settings name, so a test's
        // folder and settings name carry the same number, such as db3 and kalvero2test3. Swapping
        // those two steps would put them out of line.
        static int folder = 0;
        // The currency format and the model settings belong to the whole process, so changes by an
        // earlier test have to be undone here.
        ChangeLocales(QStringLiteral("PLN"));
        SetModelSettings(TModelSettings());
        base = std::make_unique<TDokWindowDb>(dir.path() + QStringLiteral("/db") + QString::number(++folder));
        QVERIFY(base->Connected());
        TVariableList* s = base->DbMain();
        // The quotes and the ampersand in the seller's name check that such characters pass
        // through the dialogs and the database.
        s->SetStr(QStringLiteral("SprzedNazwa"), QStringLiteral("Sklep \"Pod Dębem\" & syn"));
        s->SetStr(QStringLiteral("SprzedAdres"), QStringLiteral("Rynek 1, Kraków"));
        // The country and the VAT status matter to the tests: the NIP check falls back on the
        // seller's country, and the types offered for a new document depend on the VAT status.
        s->SetStr(QStringLiteral("SprzedKodKraju"), QStringLiteral("PL"));
        s->SetBool(QStringLiteral("SprzedVAT"), true);
        messages.clear();
        topics.clear();
        settings = std::make_unique<TSettingsManager>(QStringLiteral("Software\\Orvelt\\kalvero2test") + QString::number(folder));
        answer = mrYes;
        g_fails.clear();
    }
    void cleanup()
    {
        // Problems noted inside modal dialogs surface here, since the checks there can't end the
        // test themselves.
        QVERIFY2(g_fails.isEmpty(), qPrintable(g_fails.join(QLatin1Char(','))));
        settings.reset();
        base.reset();
    }

    // The type list follows the seller's VAT status; the choice is stored in the settings.
    void newDokTypes_data()
    {
        QTest::addColumn<bool>("vat");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("stored");
        // One caption stands for different types depending on VAT: "Faktura" is stored as 30 for a
        // payer and 22 otherwise, "Paragon" as 10 and 11.
        QTest::newRow("VAT payer, invoice") << true << "Faktura" << 30;
        QTest::newRow("VAT payer, receipt") << true << "Paragon" << 10;
        QTest::newRow("no VAT, invoice") << false << "Faktura" << 22;
        QTest::newRow("no VAT, receipt") << false << "Paragon" << 11;
        QTest::newRow("no VAT, estimate") << false << "Kosztorys" << 3;
        QTest::newRow("no VAT, pro forma") << false << "Faktura pro forma" << 41;
    }
    void newDokTypes()
    {
        QFETCH(bool, vat);
        QFETCH(QString, entry);
        QFETCH(int, stored);
        // Set before Prepare(), which fills the type list from it.
        base->DbMain()->SetBool(QStringLiteral("SprzedVAT"), vat);
        TfrmNewDok d(base->DbMain(), nullptr);
        d.Prepare();
        QStringList shown;
        for (int i = 0; i < d.TypeList()->count(); ++i)
            shown << d.TypeList()->item(i)->text();
        // Exactly one of these two entries is shown: the first without VAT, the second with it.
        QCOMPARE(shown.contains(QStringLiteral("Rachunek")), !vat);
        QCOMPARE(shown.contains(QStringLiteral("Faktura wewnętrzna")), vat);
        // No type has been stored yet, so the selection begins at the invoice.
        QCOMPARE(d.TypeList()->currentItem()->text(), QStringLiteral("Faktura"));
        d.TypeList()->setCurrentRow(shown.indexOf(entry));
        d.accept();
        QCOMPARE(base->DbMain()->GetInt(QStringLiteral("NewDokTyp")), stored);
        // The 30 passed in does not override the stored choice: with 11 stored, the result is 11.
        QCOMPARE(QuickNewDokTyp(base->DbMain(), 30), stored);
    }

    // Language, currency and the gross box of the new-document dialog.
    void newDokOptions()
    {
        TVariableList* s = base->DbMain();
        // The language choice hangs on this switch. The end of the test turns it off again and
        // expects the box disabled and the code 0.
        s->SetBool(QStringLiteral("ItfAllowForeignLanguage"), true);
        s->SetBool(QStringLiteral("ItfAllowForeignCurrency"), true);
        // 22 is the invoice of a seller without VAT, while this seller pays it. The dialog still
        // has to find the entry "Faktura".
        s->SetInt(QStringLiteral("NewDokTyp"), 22);
        TfrmNewDok d(s, nullptr);
        d.Prepare();
        QCOMPARE(d.TypeList()->currentItem()->text(), QStringLiteral("Faktura"));
        QVERIFY(d.GrossBox()->isChecked());
        QVERIFY(!d.TaxSumBox()->isChecked());
        d.CurrencyBox()->setFocus();
        d.CurrencyBox()->lineEdit()->clear();
        typeIn(d.CurrencyBox()->lineEdit(), QStringLiteral("eur"));
        // Typed in lower case, the code appears in capitals.
        QCOMPARE(d.CurrencyBox()->currentText(), QStringLiteral("EUR"));
        d.LanguageBox()->setCurrentIndex(1);
        d.PairBox()->setChecked(true);
        // The code combines the chosen language with the pair box: entry 1 with the box ticked
        // gives 1, entry 2 without it gives 4.
        QCOMPARE(d.LanguageCode(), 1);
        d.PairBox()->setChecked(false);
        d.LanguageBox()->setCurrentIndex(2);
        QCOMPARE(d.LanguageCode(), 4);
        d.SelectTyp(50);
        // Type 50 dictates the gross setting, so the box is ticked and locked.
        QVERIFY(!d.GrossBox()->isEnabled());
        QVERIFY(d.GrossBox()->isChecked());
        d.accept();
        // accept() stores type, currency and language together, for the next new document to start
        // from.
        QCOMPARE(s->GetInt(QStringLiteral("NewDokTyp")), 50);
        QCOMPARE(s->GetStr(QStringLiteral("NewDokWaluta")), QStringLiteral("EUR"));
        QCOMPARE(s->GetInt(QStringLiteral("NewDokJezyk")), 4);
        d.CurrencyBox()->lineEdit()->clear();
        // An empty currency field reads as PLN and not as an empty code.
        QCOMPARE(d.Currency(), QStringLiteral("PLN"));
        s->SetBool(QStringLiteral("ItfAllowForeignLanguage"), false);
        // The stored language is still 4, but it no longer counts once foreign languages are
        // switched off.
        d.Prepare();
        QCOMPARE(d.LanguageCode(), 0);
        QVERIFY(!d.LanguageBox()->isEnabled());
    }

    // Which controls of the data dialog a document type enables.
    void dataEnabling_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<QString>("waluta");
        QTest::addColumn<bool>("payment");
        QTest::addColumn<bool>("rate");
        QTest::addColumn<bool>("twoCurrencies");
        QTest::addColumn<bool>("reverseCharge");
        QTest::addColumn<bool>("saleDate");
        // Type and currency decide together. Type 30 has neither rate nor second currency in PLN
        // and both in EUR; type 32 in EUR has the rate, but no second currency and no reverse
        // charge.
        QTest::newRow("receipt") << 10 << "PLN" << false << false << false << false << true;
        QTest::newRow("invoice PLN") << 30 << "PLN" << true << false << false << true << true;
        QTest::newRow("invoice EUR") << 30 << "EUR" << true << true << true << true << true;
        QTest::newRow("margin EUR") << 32 << "EUR" << true << true << false << false << true;
        QTest::newRow("accounting note") << 50 << "PLN" << false << false << false << false << false;
    }
    void dataEnabling()
    {
        QFETCH(int, typ);
        QFETCH(QString, waluta);
        QFETCH(bool, payment);
        QFETCH(bool, rate);
        QFETCH(bool, twoCurrencies);
        QFETCH(bool, reverseCharge);
        QFETCH(bool, saleDate);
        // A new document takes its currency from this setting, so it must be written before the
        // window is made.
        base->DbMain()->SetStr(QStringLiteral("NewDokWaluta"), waluta);
        auto w = newWindow(typ);
        TfrmDokSet d(denv());
        // The second argument is called by the dialog when it has changed the document; here it
        // rebuilds the window's report.
        d.SetDok(w->Dok(), [&] { w->ReMakeReport(); });
        QCOMPARE(d.PaymentForm()->isEnabled(), payment);
        QCOMPARE(d.Wystawil()->isEnabled(), true);
        QCOMPARE(d.RateEditButton()->isEnabled(), rate);
        QCOMPARE(d.TwoCurrencies()->isEnabled(), twoCurrencies);
        QCOMPARE(d.ReverseChargeBox()->isEnabled(), reverseCharge);
        QCOMPARE(d.SaleDate()->isEnabled(), saleDate);
        // The margin box belongs to type 32 alone among the rows.
        QCOMPARE(d.MarginBox()->isEnabled(), typ == 32);
        if (twoCurrencies) {
            // Tested with isHidden(), because the dialog itself is not shown and isVisible() would
            // be false either way.
            QVERIFY(d.PaidPln()->isHidden());
            // Clicks 4 pixels from the left edge at half height, where the box is drawn. The
            // default, the centre of the widget, can lie beyond the text and miss.
            QTest::mouseClick(d.TwoCurrencies(), Qt::LeftButton, {}, QPoint(4, d.TwoCurrencies()->height() / 2));
            QVERIFY(w->Dok()->DwieWaluty());
            QVERIFY(!d.PaidPln()->isHidden());
            // With two amounts to enter, the label has to name the currency of the first.
            QCOMPARE(d.PaidLabel()->text(), QStringLiteral("&Zapłacono [EUR]:"));
        }
    }

    // The distance-sale mark is offered only where the document keeps it.
    void distanceSaleKept_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<bool>("offered");
        // Of these types only 22 has no distance-sale mark.
        for (int t : {20, 22, 30, 31, 32})
            QTest::newRow(qPrintable(QString::number(t))) << t << (t != 22);
    }
    void distanceSaleKept()
    {
        QFETCH(int, typ);
        QFETCH(bool, offered);
        auto w = newWindow(typ);
        TfrmDokSet d(denv());
        d.SetDok(w->Dok(), [&] { w->ReMakeReport(); });
        QCOMPARE(d.DistanceSaleBox()->isEnabled(), offered);
        if (offered) {
            // The click writes into the document at once; there is no OK step in between.
            d.DistanceSaleBox()->click();
            QVERIFY(w->Dok()->SprzedazWysylkowa());
        }
    }

    // A correction's reason is typed in the data dialog and kept by the correction; other
    // documents have no such field.
    void correctionReasonIsEdited()
    {
        // 230 is the correction type, which the static_cast below depends on.
        auto w = newWindow(230);
        TfrmDokSet d(denv());
        d.SetDok(w->Dok(), [&] { w->ReMakeReport(); });
        QVERIFY(!d.CorrectionReason()->isHidden());
        // Typed key by key, Polish quotes and letters included.
        for (const QChar c : QStringLiteral("Zwrot & „reklamacja” 5%_ż"))
            QTest::sendKeyEvent(QTest::Click, d.CorrectionReason(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        // The field has not lost the focus and nothing was confirmed, so the text must reach the
        // correction while it is being typed.
        QCOMPARE(static_cast<TDokKorekta*>(w->Dok())->PrzyczynaKorekty(), QStringLiteral("Zwrot & „reklamacja” 5%_ż"));
        auto inv = newWindow(30);
        TfrmDokSet other(denv());
        other.SetDok(inv->Dok(), [&] { inv->ReMakeReport(); });
        QVERIFY(other.CorrectionReason()->isHidden());
    }

    // A rate of zero or below, or one that is no number, never reaches the document.
    void rateRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        // Zero and negative are numbers but no usable rates; "4,5a" must not be cut down to 4,5.
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("negative") << "-4,5" << false;
        QTest::newRow("letters") << "4,5a" << false;
        QTest::newRow("grouped") << "4,3215" << true;
    }
    void rateRefused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        // The rate button is enabled only for a foreign currency, as dataEnabling() shows.
        base->DbMain()->SetStr(QStringLiteral("NewDokWaluta"), QStringLiteral("EUR"));
        auto w = newWindow(30);
        // Raw amounts count ten-thousandths, so 40000 is 4,0000 and the typed "4,3215" becomes
        // 43215.
        w->Dok()->SetKurs(Money::fromRaw(40000));
        TfrmDokSet d(denv());
        d.SetDok(w->Dok(), [&] { w->ReMakeReport(); });
        showActive(&d);
        // Queued before the click that opens the dialog. The captured references stay valid
        // because the click does not return until the dialog is closed.
        whenModal([&](QWidget* dlg) {
            retype(d.RateDialog()->RateEdit(), typed);
            QTest::keyClick(dlg, Qt::Key_Return);
            // A refused rate leaves the dialog open, so it is closed with Escape; otherwise the
            // click below would not return.
            if (!taken) {
                check(dlg->isVisible(), "rate dialog stays open");
                QTest::keyClick(dlg, Qt::Key_Escape);
            }
        });
        QTest::mouseClick(d.RateEditButton(), Qt::LeftButton);
        QCOMPARE(w->Dok()->Kurs(), taken ? Money::fromRaw(43215) : Money::fromRaw(40000));
        // A refusal gives exactly one message, an accepted rate none.
        QCOMPARE(messages.size(), taken ? 0 : 1);
        // The same rule holds for a rate set from code: zero is turned down with false, whatever
        // rate the document has.
        QCOMPARE(d.SetRate({Money(), QString(), QDate()}), false);
    }

    // "&Pobierz" of the data dialog: the national bank's rate of the day before the issue date
    // (stepping back over days without a table) goes into the document; a failure leaves the
    // document as it was and says why in Polish.
    void rateFetched_data()
    {
        QTest::addColumn<QString>("waluta");
        QTest::addColumn<QDate>("issued");
        QTest::addColumn<bool>("https");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<qint64>("rate"); // 0: none
        QTest::addColumn<QString>("table");
        QTest::addColumn<QDate>("tableDate");
        QTest::addColumn<QString>("message");
        // Issued on Monday 8 January 2024. The day before is a Sunday, Saturday has no table
        // either, so Friday 5 January supplies 4,3480.
        QTest::newRow("Monday: Friday's table, over TLS") << "EUR" << QDate(2024, 1, 8) << true << true << qint64(43480)
                                                         << "004/A/NBP/2024" << QDate(2024, 1, 5) << "";
        // Issued on 3 January, so 2 January is wanted first. It has no table, 1 January is a
        // holiday, 31 and 30 December are a weekend, and Friday 29 December is the first day with
        // one.
        QTest::newRow("Brak danych over New Year: back to December") << "EUR" << QDate(2024, 1, 3) << false << true
                                                                      << qint64(43480) << "251/A/NBP/2023"
                                                                      << QDate(2023, 12, 29) << "";
        // For this currency code the local server answers with 503, which the message has to pass
        // on.
        QTest::newRow("service down") << "ERR" << QDate(2024, 1, 8) << false << true << qint64(0) << "" << QDate()
                                      << "Nie można pobrać kursu waluty z serwera NBP. Serwis jest niedostępny: kod odpowiedzi 503.";
        // Uses https without the server's certificate among the trusted ones, so the connection
        // itself has to fail.
        QTest::newRow("certificate not trusted") << "EUR" << QDate(2024, 1, 8) << true << false << qint64(0) << "" << QDate()
                                                 << "Nie można pobrać kursu waluty z serwera NBP. Serwis jest niedostępny: "
                                                    "nie można potwierdzić tożsamości serwera (certyfikat).";
    }
    void rateFetched()
    {
        QFETCH(QString, waluta);
        QFETCH(QDate, issued);
        QFETCH(bool, https);
        QFETCH(bool, trusted);
        QFETCH(qint64, rate);
        QFETCH(QString, table);
        QFETCH(QDate, tableDate);
        QFETCH(QString, message);
        base->DbMain()->SetStr(QStringLiteral("NewDokWaluta"), waluta);
        auto w = newWindow(30);
        // Issue and sale date are made equal, so the result does not depend on which of them the
        // fetch goes by.
        w->Dok()->SetDataWyst(issued);
        w->Dok()->SetDataSprz(issued);
        // A known starting rate of 4,0000 shows afterwards whether the fetch touched the document.
        w->Dok()->SetKurs(Money::fromRaw(40000));
        TfrmDokSet d(serviceEnv(https, trusted));
        d.SetDok(w->Dok(), [&] { w->ReMakeReport(); });
        showActive(&d);
        QVERIFY(d.RateFetchButton()->isEnabled());
        QTest::mouseClick(d.RateFetchButton(), Qt::LeftButton);
        // The click only starts the request; the answer arrives later through the event loop.
        QVERIFY(d.FetchingRate());
        // The dialog stays usable while the bank answers; its button now stops the fetch.
        QCOMPARE(d.RateFetchButton()->text(), QStringLiteral("Przerwij"));
        // Runs the event loop until the fetch is over. The 15 seconds leave room beyond the
        // service timeout of 8.
        QTRY_VERIFY_WITH_TIMEOUT(!d.FetchingRate(), 15000);
        // The button fetches by the sale date unless the user chose the issue date.
        QCOMPARE(base->RegMain().GetInt(QStringLiteral("DefPobierzWgDaty")), 1);
        if (rate == 0) {
            // The failure says what went wrong and how to go on without the service.
            QCOMPARE(messages.size(), 1);
            // Only the beginning is compared, because advice on typing the rate by hand follows
            // the cause.
            QVERIFY2(messages.first().startsWith(message), qPrintable(messages.first()));
            QVERIFY(messages.first().contains(QStringLiteral("Kurs można wpisać samodzielnie w polu kursu")));
            QCOMPARE(w->Dok()->Kurs(), Money::fromRaw(40000));
            QVERIFY(w->Dok()->TabelaWalut().isEmpty());
            // A failed fetch leaves nothing stored, so the check of the repeated request below
            // applies to the successful rows only.
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('|'))));
        // Rate, table number and table date have to arrive together, since the document shows
        // where its rate comes from.
        QCOMPARE(w->Dok()->Kurs(), Money::fromRaw(rate));
        QCOMPARE(w->Dok()->TabelaWalut(), table);
        QCOMPARE(w->Dok()->DataWaluty(), tableDate);
        // The field shows four decimals with a comma, so 43480 reads "4,3480".
        QCOMPARE(d.RateEdit()->text(), Money::fromRaw(rate).toString(4, QLatin1Char(',')));
        // Asked again, the rate comes from the database without the service.
        const int asked = server->log().size();
        w->Dok()->SetKurs(Money::fromRaw(40000));
        d.FetchRate(true);
        QTRY_VERIFY(!d.FetchingRate());
        QCOMPARE(base->RegMain().GetInt(QStringLiteral("DefPobierzWgDaty")), 1);
        QCOMPARE(w->Dok()->Kurs(), Money::fromRaw(rate));
        QCOMPARE(server->log().size(), asked);
    }

    // "Zmiana kursu": the rate fetched for the date wanted fills the dialog, OK writes it into
    // the document; a fetch stopped half-way and "Anuluj" change nothing.
    void rateDialog_data()
    {
        QTest::addColumn<QString>("waluta");
        QTest::addColumn<bool>("stop");
        QTest::newRow("fetched and taken") << "EUR" << false;
        // For this currency code the local server is slow to answer, which leaves time to stop the
        // fetch.
        QTest::newRow("slow service stopped") << "SLO" << true;
    }
    void rateDialog()
    {
        QFETCH(QString, waluta);
        QFETCH(bool, stop);
        base->DbMain()->SetStr(QStringLiteral("NewDokWaluta"), waluta);
        auto w = newWindow(30);
        // Issued on Saturday 20 January and sold on Monday the 22nd. The last working day before
        // either of them is Friday the 19th.
        w->Dok()->SetDataWyst(QDate(2024, 1, 20));
        w->Dok()->SetDataSprz(QDate(2024, 1, 22));
        w->Dok()->SetKurs(Money::fromRaw(40000));
        TfrmDokSet d(serviceEnv(false));
        d.SetDok(w->Dok(), [&] { w->ReMakeReport(); });
        showActive(&d);
        // The dialog belongs to `d` and is at hand before it opens, so the lambda can check that
        // this very dialog came up.
        TfrmKurs* k = d.RateDialog();
        whenModal([k, stop](QWidget* dlg) {
            check(dlg == k, "the rate dialog opens");
            // Sold on a Monday: the rate of the Friday before.
            check(k->WantedDate()->date() == QDate(2024, 1, 19), "the working day before the sale is the date wanted");
            // The table of the day shown: none on 2 January, so the last one of December.
            k->WantedDate()->setDate(QDate(2024, 1, 2));
            // The date in the dialog is that of the table itself, not of the document. 2 January
            // has none, so the search goes back to 29 December.
            QTest::mouseClick(k->FetchButton(), Qt::LeftButton);
            // OK has to wait: confirming during the fetch would write the old figures into the
            // document.
            check(k->Fetching() && !k->OkButton()->isEnabled(), "fetching, OK waits");
            check(!k->Status()->text().isEmpty(), "the status line tells what happens");
            // The same button stops a running fetch. The status line must be empty afterwards, and
            // Escape then leaves the document unchanged.
            if (stop) {
                QTest::mouseClick(k->FetchButton(), Qt::LeftButton);
                check(!k->Fetching() && k->Status()->text().isEmpty(), "stopped");
                QTest::keyClick(dlg, Qt::Key_Escape);
                return;
            }
            // Handles events while it waits. Its result needs no check, since the comparisons
            // below fail if the answer did not come.
            QTest::qWaitFor([k] { return !k->Fetching(); }, 15000);
            check(k->RateEdit()->text() == QStringLiteral("4,3480"), "rate shown");
            check(k->TableEdit()->text() == QStringLiteral("251/A/NBP/2023"), "table shown");
            check(k->PublishedDate()->date() == QDate(2023, 12, 29), "publication date shown");
            QTest::keyClick(dlg, Qt::Key_Return);
        });
        // Blocks until the lambda above has closed the dialog, so the document can be checked
        // right after it.
        QTest::mouseClick(d.RateEditButton(), Qt::LeftButton);
        QVERIFY(messages.isEmpty());
        // Stopped: the rate stays at 4,0000. Taken: it becomes 4,3480 along with its table number.
        QCOMPARE(w->Dok()->Kurs(), stop ? Money::fromRaw(40000) : Money::fromRaw(43480));
        QCOMPARE(w->Dok()->TabelaWalut(), stop ? QString() : QStringLiteral("251/A/NBP/2023"));
        if (!stop)
            QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("edtKurs"))->text(), QStringLiteral("4,3480"));
    }

    // The NIP check asks VIES without blocking the dialog; its mark stays while the number
    // and the country stand, and a service that does not answer is never taken for a verdict.
    void viesMarks_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("nip");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("asked");
        // The hint of a number without a verdict; it goes with the mark "?".
        const QString unchecked = QStringLiteral("Kliknij ikonę / przycisk aby zweryfikować poprawność numeru.");
        QTest::newRow("confirmed") << "PL" << "PL5260250274" << "Numer poprawny / zweryfikowany w bazie VIES." << "✔" << true;
        // Ticked even though VIES does not confirm it, because the check digit is right: the
        // weights 6, 5, 7, 2, 3, 4, 5, 6, 7 give 162, and 162 mod 11 is 8, the last digit.
        QTest::newRow("Polish NIP not confirmed") << "PL" << "526-104-08-28"
                                                  << "Numer zgodny z polskim NIP ale niezweryfikowany w bazie VIES" << "✔" << true;
        // For a foreign number there is no such fallback, so an unconfirmed one is crossed out.
        QTest::newRow("German number not confirmed") << "DE" << "DE111111111"
                                                     << "Numer nieprawidłowy / niezweryfikowany w bazie VIES." << "✘" << true;
        QTest::newRow("Greek number asked as EL") << "GR" << "094014201" << "Numer poprawny / zweryfikowany w bazie VIES."
                                                  << "✔" << true;
        // The prefix contradicts the chosen country, which can be seen without the service, so no
        // request is made. The same goes for a country outside the EU in the next row.
        QTest::newRow("prefix of another country") << "PL" << "DE123456789" << "Kod kraju niepoprawny." << "✘" << false;
        QTest::newRow("not an EU country") << "NO" << "123456789" << "Kod kraju niepoprawny." << "✘" << false;
        // The last two rows differ in how the service fails, with an error or with silence, but
        // both must end as "?" and not as a cross.
        QTest::newRow("member state unavailable") << "PL" << "000000000" << unchecked << "?" << true;
        QTest::newRow("no answer in time") << "PL" << "999999999" << unchecked << "?" << true;
    }
    void viesMarks()
    {
        QFETCH(QString, country);
        QFETCH(QString, nip);
        QFETCH(QString, hint);
        QFETCH(QString, mark);
        QFETCH(bool, asked);
        auto w = newWindow(30);
        // The short timeout of 1,5 seconds ends the row without an answer well inside the 10
        // seconds waited below.
        TfrmDokSet d(serviceEnv(false, true, 1500));
        d.SetDok(w->Dok(), [&] { w->ReMakeReport(); });
        // Entries begin with the code and two spaces; including the spaces makes sure that the
        // whole code is matched.
        d.PartyCountry()->setCurrentIndex(d.PartyCountry()->findText(country + QStringLiteral("  "), Qt::MatchStartsWith));
        typeIn(d.PartyNip(), nip);
        // The log covers the whole run, so the length before the click is what counts.
        const int before = server->log().size();
        QTest::mouseClick(d.NipCheck(), Qt::LeftButton);
        // A number rejected on the spot starts no request, so nothing is in progress right after
        // the click.
        QCOMPARE(d.CheckingNip(), asked);
        QTRY_VERIFY_WITH_TIMEOUT(!d.CheckingNip(), 10000);
        QCOMPARE(server->log().size() > before, asked);
        QCOMPARE(d.NipCheck()->toolTip(), hint);
        QCOMPARE(d.NipCheck()->text(), mark);
        const bool unavailable = mark == QLatin1String("?");
        // A verdict is shown by the mark alone; only a service that can't be reached brings up a
        // message.
        QCOMPARE(messages.size(), unavailable ? 1 : 0);
        if (unavailable)
            QVERIFY(messages.first().startsWith(QStringLiteral("Serwis sprawdzania numerów VAT UE jest niedostępny")));
        // Refilled (the dialog activated again), the verdict stands; an edit clears it.
        d.RefreshData();
        QCOMPARE(d.NipCheck()->toolTip(), hint);
        // Removing one character makes it a different number, so the old verdict must not stay.
        QTest::keyClick(d.PartyNip(), Qt::Key_Backspace);
        QCOMPARE(d.NipCheck()->text(), QStringLiteral("?"));
    }

    void whiteListOfTheBuyer_data()
    {
        QTest::addColumn<QString>("nip");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("kept");
        QTest::newRow("active, kept with the customer") << "5260250274" << "podatnik VAT czynny" << true;
        QTest::newRow("a slow answer is unavailable") << "3333333333" << "niedostępny" << false;
        // The customer is saved with one NIP and the document carries another, so the answer is
        // shown but must not be stored with the customer.
        QTest::newRow("another NIP than the customer's is not kept") << "1234563218" << "podatnik VAT zwolniony" << false;
    }
    // The buyer's NIP on the VAT-payer list from the data dialog, as of the issue date.
    void whiteListOfTheBuyer()
    {
        QFETCH(QString, nip);
        QFETCH(QString, shown);
        QFETCH(bool, kept);
        TCustomerRecord c;
        // The time in milliseconds goes into the symbol to make it unlike any other customer's.
        c.symbol = QStringLiteral("WL-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        c.nazwa = QStringLiteral("Łąka & Syn");
        c.adres = QStringLiteral("ul. Długa 2");
        // Only the last row gives the customer a NIP that differs from the document's.
        c.nip = nip == QLatin1String("1234563218") ? QStringLiteral("5260250274") : nip;
        const int id = SaveCustomer(db(), TRights::All(1), c);
        auto w = newWindow(30);
        // The buyer as picked from the customers table (its fields are then the customer's).
        w->Dok()->Nabywca().ID = id;
        w->Dok()->Nabywca().SetNIP(nip);
        TfrmDokSet d(serviceEnv(false, true, 1500));
        d.SetDok(w->Dok(), [&] { w->ReMakeReport(); });
        QTest::mouseClick(d.WhiteListButton(), Qt::LeftButton);
        // The request must be under way after the click. If not, the output shows the number and
        // the label that say why.
        QVERIFY2(d.CheckingWhiteList(), qPrintable(d.PartyNip()->text() + QStringLiteral(": ") + d.WhiteListLabel()->text()));
        QTRY_VERIFY_WITH_TIMEOUT(!d.CheckingWhiteList(), 10000);
        QVERIFY2(d.WhiteListLabel()->text().contains(shown), qPrintable(d.WhiteListLabel()->text()));
        // The check is made as of the issue date but not for a day still to come: a document dated
        // tomorrow is checked as of today.
        const QDate day = w->Dok()->DataWyst() <= QDate::currentDate() ? w->Dok()->DataWyst() : QDate::currentDate();
        const std::optional<TCustomerWlCheck> check = LoadCustomerWlCheck(db(), id);
        // The optional is empty when nothing was stored, which is expected for a missing answer
        // and for a foreign NIP.
        QCOMPARE(bool(check), kept);
        if (kept) {
            QCOMPARE(check->Date, day);
            QCOMPARE(check->Status, QStringLiteral("active"));
            // The request identifier shown to the user must be the one kept with the customer, so
            // that the check can be traced later.
            QVERIFY(d.WhiteListLabel()->text().contains(check->RequestId));
        }
        // Even an unavailable service is reported in the label and not in a message box, unlike
        // the VIES check.
        QVERIFY(messages.isEmpty());
        // The recipient's page shows no answer about the buyer.
        d.ShowParty(true);
        QVERIFY(d.WhiteListLabel()->text().isEmpty());
    }

    // The NIP box and its check: the seller's country stands in for no country.
    void nipRules_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("nip");
        QTest::addColumn<QString>("hint");
        // With no country chosen, the seller's, PL, is used, and the prefix, space and dashes do
        // not get in the way of the check.
        QTest::newRow("no country, Polish NIP") << "" << "PL 526-104-08-28"
                                                << "Numer zgodny z polskim NIP ale niezweryfikowany w bazie VIES";
        // The first nine digits give 162, and 162 mod 11 is 8; the number ends in 9, so it can't
        // be a Polish NIP.
        QTest::newRow("Poland, wrong check digit") << "PL" << "5261040829"
                                                   << "Numer nieprawidłowy / niezweryfikowany w bazie VIES.";
        QTest::newRow("Germany") << "DE" << "DE123456789" << "Numer nieprawidłowy / niezweryfikowany w bazie VIES.";
    }
    void nipRules()
    {
        QFETCH(QString, country);
        QFETCH(QString, nip);
        QFETCH(QString, hint);
        auto w = newWindow(30);
        // This environment installs no service hooks, so the verdicts here are reached without the
        // local server.
        TfrmDokSet d(denv());
        d.SetDok(w->Dok(), [&] { w->ReMakeReport(); });
        // Index -1 selects no country at all.
        d.PartyCountry()->setCurrentIndex(country.isEmpty() ? -1 : d.PartyCountry()->findText(country, Qt::MatchStartsWith));
        QVERIFY(d.PartyNip()->isEnabled());
        typeIn(d.PartyNip(), nip);
        // The document keeps the number exactly as typed, with its prefix and separators.
        QCOMPARE(w->Dok()->Nabywca().NIP(), nip);
        QCOMPARE(w->Dok()->Nabywca().CountryCode(), country);
        // Without the hooks the verdict is there as soon as the click returns, so there is nothing
        // to wait for.
        QTest::mouseClick(d.NipCheck(), Qt::LeftButton);
        QCOMPARE(d.NipCheck()->toolTip(), hint);
        QTest::keyClick(d.PartyNip(), Qt::Key_Backspace);
        QCOMPARE(d.NipCheck()->toolTip(), QStringLiteral("Kliknij ikonę / przycisk aby zweryfikować poprawność numeru."));
        // A buyer taken from the customers table keeps the table's number.
        w->Dok()->Nabywca().ID = 7;
        d.RefreshData();
        QVERIFY(!d.PartyNip()->isEnabled());
        QCOMPARE(d.CorrectionInfo()->isHidden(), true);
    }

    // Net and gross prices follow each other at the chosen rate; numbers are parsed strictly.
    void linePrices_data()
    {
        QTest::addColumn<bool>("gross");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("other");
        // 10,00 × 1,23 = 12,30. The next row goes the other way, 12,30 / 1,23 = 10,00, and types a
        // dot instead of a comma.
        QTest::newRow("net 10 at 23%") << false << "10,00" << "12,30";
        QTest::newRow("gross 12.30 at 23%") << true << "12.30" << "10,00";
        // A space may group thousands: 1000,50 × 1,23 = 1230,615, which is rounded up to 1230,62.
        QTest::newRow("grouped net") << false << "1 000,5" << "1 230,62";
        // The second character is the letter O, not a zero.
        QTest::newRow("not a number") << false << "1O" << "";
    }
    void linePrices()
    {
        QFETCH(bool, gross);
        QFETCH(QString, typed);
        QFETCH(QString, other);
        auto w = newWindow(30);
        TfrmDokTowar t(denv());
        // A null line means a new one is being entered.
        t.Fill(nullptr, w->Dok());
        // The box holds rates in ten-thousandths, so 2300 is 23%.
        t.RateBox()->setCurrentIndex(t.RateBox()->findData(QVariant::fromValue<qlonglong>(2300)));
        QVERIFY(t.RateBox()->currentIndex() >= 0);
        typeIn(gross ? t.GrossEdit() : t.NetEdit(), typed);
        // Text that is no number must not be read as one, so the other price stays at zero.
        QCOMPARE((gross ? t.NetEdit() : t.GrossEdit())->text(), other.isEmpty() ? QStringLiteral("0,00") : other);
        if (other.isEmpty()) {
            // Name and unit are filled in so that the price is the one thing left to complain
            // about.
            typeIn(t.NameEdit(), QStringLiteral("Śruba"));
            t.UnitBox()->setEditText(QStringLiteral("szt."));
            t.accept();
            // accept() found the price invalid and did not close, so the result is still the
            // initial Rejected.
            QCOMPARE(t.result(), int(QDialog::Rejected));
            QCOMPARE(messages.last(), QStringLiteral("Niepoprawna wartość w polu \"Cena netto\""));
        }
    }

    // A line's proposed rate follows its document: an intra-EU invoice proposes and remembers
    // nothing for the domestic ones, which propose the remembered rate or the standard one.
    void lineRateFollowsDocument()
    {
        TVariableList& reg = base->RegMain();
        // The remembered rate of 8%, which the intra-EU line must neither use nor overwrite.
        reg.SetDouble(QStringLiteral("SD_DefStawka"), 0.08);
        auto eu = newWindow(31);
        TfrmDokTowar ue(denv());
        ue.Fill(nullptr, eu->Dok());
        // Type 31 proposes zero although 8% is remembered.
        QCOMPARE(ue.RateBox()->currentData().toLongLong(), qlonglong(0));
        typeIn(ue.NameEdit(), QStringLiteral("Usługa UE"));
        ue.UnitBox()->setEditText(QStringLiteral("szt."));
        retype(ue.NetEdit(), QStringLiteral("100"));
        ue.accept();
        // The line has to be accepted, since that is the moment when a rate could be remembered.
        QCOMPARE(ue.result(), int(QDialog::Accepted));
        QCOMPARE(reg.GetDouble(QStringLiteral("SD_DefStawka")), 0.08);

        auto domestic = newWindow(30);
        TfrmDokTowar t(denv());
        t.Fill(nullptr, domestic->Dok());
        // 0,08 comes out as 800 ten-thousandths, the same scale as 2300 for 23%.
        QCOMPARE(t.RateBox()->currentData().toLongLong(), qlonglong(800));
        // A zero remembered by an older release is no proposal: the standard rate is.
        reg.SetDouble(QStringLiteral("SD_DefStawka"), 0.0);
        // The proposal is made while Fill() sets up a new line, so a changed setting is tried with
        // a new dialog.
        TfrmDokTowar t2(denv());
        t2.Fill(nullptr, domestic->Dok());
        QCOMPARE(t2.RateBox()->currentData().toLongLong(), qlonglong(2300));
        reg.Delete(QStringLiteral("SD_DefStawka"));
    }

    // A CSV sheet in either encoding adds its lines; a bad row adds nothing and names its line.
    void csvImport_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("error");
        // The header decides what each column means; "Cena brutto" makes the prices gross. The
        // empty third line is to be skipped, and the last line has no line break at its end.
        const QString sheet = QStringLiteral("Symbol;Nazwa;Cena brutto;Ilość;Jednostka\r\n"
                                             "Ż-1;Żółta łódź \"Ala\" & 50%;1 230,00;2;szt.\r\n"
                                             "\r\n"
                                             "K/s2;Kłódka;12.30;1;kpl.");
        QStringEncoder cp1250("windows-1250");
        // Both encodings hold the same sheet, so the importer has to tell them apart by the bytes
        // alone.
        QTest::newRow("UTF-8, no final break") << sheet.toUtf8() << 2 << QString();
        QTest::newRow("Windows-1250") << QByteArray(cp1250(sheet)) << 2 << QString();
        QTest::newRow("row without quantity")
            << (sheet + QStringLiteral("\r\nX;Bez ilości;5,00;;szt.\r\n")).toUtf8() << 0
            << "Błąd w wierszu 5 pliku CSV: brak ilości. Nie zaimportowano żadnej pozycji.";
        // This sheet breaks its lines with a bare line feed. "1,2,3" has two commas and must be
        // refused, not read as 1,2.
        QTest::newRow("price not a number")
            << QStringLiteral("Nazwa;Cena;Ilość\nA;1,2,3;1\n").toUtf8() << 0
            << "Błąd w wierszu 2 pliku CSV: wartość \"1,2,3\" w kolumnie \"Cena\" nie jest liczbą. Nie zaimportowano "
               "żadnej pozycji.";
    }
    void csvImport()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, added);
        QFETCH(QString, error);
        auto w = newWindow(30);
        TfrmDokTowary l(denv());
        l.SetDok(w->Dok(), [&] { w->ReMakeReport(); });
        const QString path = writeFile(QStringLiteral("towary ż.csv"), bytes);
        // Takes the place of the file chooser; the string it is passed is not needed here.
        l.CsvFileName = [&](const QString&) { return path; };
        showActive(&l);
        QTest::keyClick(l.List(), Qt::Key_I, Qt::ControlModifier);
        // For a faulty sheet this is 0, even when correct rows come before the bad one.
        QCOMPARE(w->Dok()->Towary().Count(), added);
        QCOMPARE(messages.isEmpty() ? QString() : messages.last(), error);
        if (added) {
            const TTowar* t = w->Dok()->Towary().Item(0);
            QCOMPARE(t->Nazwa(1), QStringLiteral("Żółta łódź \"Ala\" & 50%"));
            QCOMPARE(t->Symbol(), QStringLiteral("Ż-1"));
            // Follows from the header "Cena brutto".
            QVERIFY(t->IsCenaBrutto());
            QCOMPARE(t->Cena(), Money::fromUnits(1230));
            // The sheet has no rate column, so the lines get 23%.
            QCOMPARE(t->StawkaVat(), Money::fromRaw(2300));
            // The cell says "K/s2": a semicolon separates the columns, so one inside a value is
            // written as "/s" and turned back on import.
            QCOMPARE(w->Dok()->Towary().Item(1)->Symbol(), QStringLiteral("K;2"));
            QCOMPARE(l.List()->count(), 2);
            // The last line imported is the one selected.
            QCOMPARE(l.List()->currentRow(), 1);
            // The folder of the file is remembered, without the file name.
            QCOMPARE(base->DbMain()->GetStr(QStringLiteral("DefaultCSVTowPath")), dir.path());
        }
    }

    // The lines list's commands: delete asks, duplicate and moves keep the selection; the lines a
    // correction takes over stay where they are.
    void linesCommands()
    {
        auto w = newWindow(30);
        TTowary& list = w->Dok()->Towary();
        for (const char* n : {"A", "B"})
            list.NewTowar(QString(), QLatin1String(n), QString(), QString(), QStringLiteral("szt."), QString(), QString(), -1,
                          1, Money::fromUnits(10), false, false, 0, Money::fromRaw(2300), Money(), -1, Money(), QString(),
                          QString(), QDate(), Money(), false);
        TfrmDokTowary l(denv());
        l.SetDok(w->Dok(), [&] { w->ReMakeReport(); });
        l.RefreshData(0);
        showActive(&l);
        QVERIFY(l.List()->item(0)->text().startsWith(QStringLiteral("1. A\n")));
        // Moves A below B. The selection goes with the line, so A is still current, now at index
        // 1.
        QTest::keyClick(l.List(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(list.Item(1)->Nazwa(1), QStringLiteral("A"));
        QCOMPARE(l.CurrentIndex(), 1);
        // Copies the current line to the position after it: B, A becomes B, A, A.
        QTest::keyClick(l.List(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.Item(2)->Nazwa(1), QStringLiteral("A"));
        answer = mrNo;
        // Answered with No, so the three lines remain; the same key with Yes then leaves two.
        QTest::keyClick(l.List(), Qt::Key_Delete);
        QCOMPARE(list.Count(), 3);
        answer = mrYes;
        QTest::keyClick(l.List(), Qt::Key_Delete);
        QCOMPARE(list.Count(), 2);
        QCOMPARE(messages.last(), QStringLiteral("Czy usunąć wybraną pozycję z dokumentu?"));

        QCOMPARE(w->Gotowe(), TIssueResult::Refused); // no buyer yet
        w->Dok()->Nabywca().SetName(QStringLiteral("Nabywca"));
        w->Dok()->Nabywca().SetAddress(QStringLiteral("Adres"));
        // With buyer, address and form of payment set, the invoice that was just refused can be
        // issued, and only an issued one is corrected here.
        w->Dok()->SetFormaPl(1, QStringLiteral("gotówka"));
        QVERIFY2(w->Gotowe() == TIssueResult::Issued, qPrintable(messages.join(QLatin1Char('\n'))));
        std::unique_ptr<TfrmDok> kor(w->Korekta());
        QVERIFY(kor);
        // Same reason as in newWindow(): the unique_ptr alone must delete the window.
        kor->setAttribute(Qt::WA_DeleteOnClose, false);
        // One lines dialog can be switched from one document to another; SetDok() replaces both
        // the document and the callback.
        l.SetDok(kor->Dok(), [&] { kor->ReMakeReport(); });
        l.RefreshData(0);
        // The correction begins with the invoice's two lines. These can't be removed or moved, or
        // they would no longer match the invoice.
        QVERIFY(!l.Command(QStringLiteral("actUsun"))->isEnabled());
        QVERIFY(!l.Command(QStringLiteral("actWDol"))->isEnabled());
        QTest::keyClick(l.List(), Qt::Key_D, Qt::ControlModifier);
        // Duplicating is allowed. The third line belongs to the correction itself and becomes the
        // current one, so it can be deleted again.
        QCOMPARE(kor->Dok()->Towary().Count(), 3);
        QVERIFY(l.Command(QStringLiteral("actUsun"))->isEnabled());
    }

    // The document-settings dialog: items the document holds, the inverted item and the country.
    void documentSettings()
    {
        auto w = newWindow(10);
        TfrmDokUstawienia d(base->DbMain());
        d.Fill(w->Dok());
        // The rows of the list follow the order of OtherSettings(), so an index there is also the
        // row.
        const int receipt = TfrmDokUstawienia::OtherSettings().indexOf(QStringLiteral("DokParagonBezNabywcy"));
        const int inverted = TfrmDokUstawienia::OtherSettings().indexOf(QStringLiteral("DokDataZakDostAlwaysVisible"));
        // An item can be used only if the document holds that setting at all.
        QCOMPARE(bool(d.OtherList()->item(receipt)->flags() & Qt::ItemIsEnabled),
                 w->Dok()->Stngs().Exists(QStringLiteral("DokParagonBezNabywcy")));
        if (w->Dok()->Stngs().Exists(QStringLiteral("DokDataZakDostAlwaysVisible"))) {
            d.OtherList()->item(inverted)->setCheckState(Qt::Checked);
        }
        // No country selected, which is stored as an empty code.
        d.SellerCountry()->setCurrentIndex(-1);
        retype(d.SellerName(), QStringLiteral("Nowa \"Firma\" & Co"));
        d.accept();
        // This item is inverted: ticking it stores false.
        if (w->Dok()->Stngs().Exists(QStringLiteral("DokDataZakDostAlwaysVisible")))
            QCOMPARE(w->Dok()->Stngs().GetBool(QStringLiteral("DokDataZakDostAlwaysVisible")), false);
        // The dialog writes to two places: the country is read here from the program's settings,
        // the seller's name below from the document.
        QCOMPARE(base->DbMain()->GetStr(QStringLiteral("SprzedKodKraju")), QString());
        QCOMPARE(w->Dok()->Sprzedawca().Name(), QStringLiteral("Nowa \"Firma\" & Co"));
    }

    // A VAT invoice, its correction and an accounting note made entirely through the dialogs
    // with the keyboard, then issued: the stored rows and the printed amounts.
    void wholeInvoiceByKeyboard()
    {
        // "Nowy dokument": Faktura is the first entry; Enter confirms.
        TfrmNewDok nd(base->DbMain(), nullptr);
        // Queued first, because Execute() below does not return until the dialog is closed.
        whenModal([](QWidget* dlg) {
            auto* d = static_cast<TfrmNewDok*>(dlg);
            check(d->TypeList()->hasFocus(), "type list focused");
            // Home goes to the first entry, wherever the selection was.
            QTest::keyClick(d->TypeList(), Qt::Key_Home);
            QTest::keyClick(dlg, Qt::Key_Return);
        });
        QVERIFY(nd.Execute());
        // Checked now instead of waiting for cleanup(), since everything that follows builds on
        // this choice.
        QVERIFY2(g_fails.isEmpty(), qPrintable(g_fails.join(QLatin1Char(','))));
        const int typ = QuickNewDokTyp(base->DbMain(), nd.SelectedDokTyp);
        QCOMPARE(typ, 30);
        auto w = newWindow(typ);
        w->show();

        // Lines: Ins opens "Dodaj towar"; fields by Tab; Enter accepts.
        TfrmDokTowary lines(denv());
        lines.SetDok(w->Dok(), [&] { w->ReMakeReport(); });
        lines.RefreshData(0);
        showActive(&lines);
        // The cast relies on Ins opening a TfrmDokTowar for this kind of document; an accounting
        // note opens a different dialog.
        whenModal([](QWidget* dlg) {
            auto* t = static_cast<TfrmDokTowar*>(dlg);
            check(t->windowTitle() == QStringLiteral("Dodaj towar"), "Dodaj towar");
            typeIn(t->NameEdit(), QStringLiteral("Usługa \"A&B\" 100%_x"));
            // The box may already propose a unit, so its text is selected for the typing to
            // replace it.
            t->UnitBox()->lineEdit()->selectAll();
            typeIn(t->UnitBox()->lineEdit(), QStringLiteral("godz."));
            t->RateBox()->setCurrentIndex(t->RateBox()->findData(QVariant::fromValue<qlonglong>(2300)));
            retype(t->QuantityEdit(), QStringLiteral("2"));
            retype(t->NetEdit(), QStringLiteral("1 000,50"));
            QTest::keyClick(t->NetEdit(), Qt::Key_Return);
        });
        // Opens the dialog and returns once the queued lambda has accepted it, so the new line can
        // be counted at once.
        QTest::keyClick(lines.List(), Qt::Key_Insert);
        QCOMPARE(w->Dok()->Towary().Count(), 1);
        QCOMPARE(lines.List()->count(), 1);

        // Buyer on the data dialog's page "Nabywca".
        TfrmDokSet data(denv());
        data.SetDok(w->Dok(), [&] { w->ReMakeReport(); });
        data.show();
        // Page 2 holds the parties and page 3, used below, the payment.
        data.Pages()->setCurrentIndex(2);
        typeIn(data.PartyName(), QStringLiteral("Odbiorca & Syn \"Ł\""));
        data.PartyAddress()->setFocus();
        typeIn(data.PartyAddress(), QStringLiteral("ul. Długa 5, Łódź"));
        // Address and form of payment reach the document while they are typed; nothing has to be
        // confirmed.
        QCOMPARE(w->Dok()->Nabywca().Address(), QStringLiteral("ul. Długa 5, Łódź"));
        data.Pages()->setCurrentIndex(3);
        QVERIFY(data.PaymentForm()->isEnabled());
        QVERIFY(data.PaymentForm()->findText(QStringLiteral("przelew")) >= 0);
        data.PaymentForm()->lineEdit()->selectAll();
        typeIn(data.PaymentForm()->lineEdit(), QStringLiteral("przelew"));
        QCOMPARE(w->Dok()->FormaPl(1), QStringLiteral("przelew"));
        data.TermBox()->setChecked(true);
        data.TermDays()->setValue(14);
        // The term counts from the issue date, so 14 days are added to it.
        QCOMPARE(w->Dok()->TerminPl(), w->Dok()->DataWyst().addDays(14));
        // Unticking "paid in full" leaves nothing paid behind, in the document and the field.
        data.PaidInFullBox()->setChecked(true);
        // Makes sure that ticking the box did enter an amount; otherwise the zero after unticking
        // would prove nothing.
        QVERIFY(w->Dok()->Zaplacono() > Money());
        data.PaidInFullBox()->setChecked(false);
        QCOMPARE(w->Dok()->Zaplacono(), Money());
        QCOMPARE(FieldMoney(data.Paid()), Money());

        // The messages are shown on failure, because they say why issuing was refused.
        QVERIFY2(w->Gotowe() == TIssueResult::Issued, qPrintable(messages.join(QLatin1Char('\n'))));
        // The line now names a stored goods record; the list shows its name, never its key.
        lines.RefreshData(0);
        QVERIFY(w->Dok()->Towary().Item(0)->TowID() > 0);
        QVERIFY2(!lines.List()->item(0)->text().contains(QLatin1String("ID")), qPrintable(lines.List()->item(0)->text()));
        const QString id = QString::number(w->Dok()->ID());
        // 1000,50 × 1,23 is rounded to 1230,62 for one unit, and twice that is 2461,24. Worked out
        // from the net total it would be 2001,00 × 1,23 = 2461,23.
        QCOMPARE(scalar(db(), QStringLiteral("SELECT `dozaplaty` FROM `dokument` WHERE `dok_id` = ") + id).toDouble(),
                 2461.24); // from gross prices: 2 × 1 230,62
        w->ReMakeReport();
        // In ten-thousandths: 24612400 is 2461,24.
        QCOMPARE(w->Dok()->GetValue(QStringLiteral("DoZaplaty")), FormatCurrency(Money::fromRaw(24612400), 2, true));

        // The correction: the line taken over is changed through Enter, and the quantity lowered.
        std::unique_ptr<TfrmDok> kor(w->Korekta());
        QVERIFY(kor);
        kor->setAttribute(Qt::WA_DeleteOnClose, false);
        // The dialog that served the invoice is now given the correction.
        lines.SetDok(kor->Dok(), [&] { kor->ReMakeReport(); });
        lines.RefreshData(0);
        // The polling starts here and simply goes on until Return, further down, opens the dialog.
        whenModal([](QWidget* dlg) {
            auto* t = static_cast<TfrmDokTowar*>(dlg);
            check(t->windowTitle() == QStringLiteral("Zmień towar"), "Zmień towar");
            check(t->findChild<QLabel*>(QStringLiteral("lblPrzedKorekta"))->text().contains(QStringLiteral("Przed korektą")), "before shown");
            retype(t->QuantityEdit(), QStringLiteral("1"));
            QTest::keyClick(t->QuantityEdit(), Qt::Key_Return);
        });
        showActive(&lines);
        QTest::keyClick(lines.List(), Qt::Key_Return);
        // The quantity after correction replaces the 2 taken over from the invoice.
        QCOMPARE(kor->Dok()->Towary().Item(0)->Ilosc(), 1.0);
        data.SetDok(kor->Dok(), [&] { kor->ReMakeReport(); });
        QVERIFY(!data.CorrectionInfo()->isHidden());
        QCOMPARE(kor->Gotowe(), TIssueResult::Issued);
        // A correction stores the difference: 1230,62 after it less 2461,24 before it is -1230,62.
        QCOMPARE(scalar(db(), QStringLiteral("SELECT `dozaplaty` FROM `dokument` WHERE `dok_typ` = 230")).toDouble(),
                 -1230.62);

        // An accounting note: positions instead of lines.
        auto nota = newWindow(50);
        lines.SetDok(nota->Dok(), [&] { nota->ReMakeReport(); });
        lines.RefreshData(0);
        // For an accounting note the same Ins key opens the dialog for a position, a TfrmPozNK,
        // hence the other cast.
        whenModal([](QWidget* dlg) {
            auto* p = static_cast<TfrmPozNK*>(dlg);
            check(p->windowTitle() == QStringLiteral("Dodaj pozycję"), "Dodaj pozycję");
            typeIn(p->TextEdit(), QStringLiteral("Kara umowna za 5% opóźnienia"));
            retype(p->ChargedEdit(), QStringLiteral("1 234,56"));
            QTest::keyClick(p->ChargedEdit(), Qt::Key_Return);
        });
        showActive(&lines);
        QTest::keyClick(lines.List(), Qt::Key_Insert);
        // Null if the document were of another class, which the next line rules out before it is
        // used.
        auto* nk = dynamic_cast<TDokNotaKsiegowa*>(nota->Dok());
        QVERIFY(nk);
        QCOMPARE(nk->Pozycje().Count(), 1);
        QVERIFY(lines.List()->item(0)->text().contains(QStringLiteral("Obciążono: 1 234,56")));
        data.SetDok(nota->Dok(), [&] { nota->ReMakeReport(); });
        data.Pages()->setCurrentIndex(2);
        typeIn(data.PartyName(), QStringLiteral("Kontrahent"));
        data.PartyAddress()->setFocus();
        typeIn(data.PartyAddress(), QStringLiteral("Adres"));
        QCOMPARE(nota->Gotowe(), TIssueResult::Issued);
        // The invoice, its correction and the note.
        QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM `dokument`")), QStringLiteral("3"));
        // A note keeps its amounts only in the stored document.
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("SELECT `fileblob` FROM `dokument` WHERE `dok_typ` = 50")) && q.next());
        TDokLoader back;
        // Reads the stored bytes back into a new document, so the amounts come from the database
        // and not from the window.
        back.OpenFromStream(q.value(0).toByteArray());
        auto* stored = dynamic_cast<TDokNotaKsiegowa*>(back.Dok());
        QVERIFY(stored && stored->Pozycje().Count() == 1);
        // In ten-thousandths: 12345600 is 1234,56.
        QCOMPARE(stored->Pozycje().Item(0)->KwotaObc(), Money::fromRaw(12345600));
        QCOMPARE(stored->Pozycje().Item(0)->Tresc(), QStringLiteral("Kara umowna za 5% opóźnienia"));
        // Both dialogs were declared before the correction and the note and so are destroyed after
        // them. Detaching them leaves no pointer to a document that is already gone.
        lines.SetDok(nullptr, {});
        data.SetDok(nullptr, {});
    }

    // Each dialog opens in the bounds stored under its class name and stores them again when
    // it is closed.
    void boundsRestoredAndStored_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("data dialog") << "TfrmDokSet";
        QTest::newRow("lines list") << "TfrmDokTowary";
        QTest::newRow("line dialog") << "TfrmDokTowar";
        QTest::newRow("document settings") << "TfrmDokUstawienia";
    }
    void boundsRestoredAndStored()
    {
        QFETCH(QString, dialog);
        auto w = newWindow(30);
        std::unique_ptr<QDialog> d;
        TfrmDokUstawienia* ustawienia = nullptr;
        if (dialog == QLatin1String("TfrmDokSet"))
            d = std::make_unique<TfrmDokSet>(hookedEnv());
        else if (dialog == QLatin1String("TfrmDokTowary"))
            d = std::make_unique<TfrmDokTowary>(hookedEnv());
        else if (dialog == QLatin1String("TfrmDokTowar"))
            d = std::make_unique<TfrmDokTowar>(hookedEnv());
        else {
            // Kept under its own type as well, because Hooks and Execute() are not part of
            // QDialog. The unique_ptr takes over ownership below.
            ustawienia = new TfrmDokUstawienia(base->DbMain());
            ustawienia->Hooks = hookedEnv().Hooks;
            d.reset(ustawienia);
        }
        // The bounds are stored under the class name, so the names in the table have to be the
        // real ones.
        QCOMPARE(QString::fromLatin1(d->metaObject()->className()), dialog);
        const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
        // Larger than any minimum of the dialog, which would otherwise stretch the stored bounds.
        // A minimum of 250 × 180 is first raised to 300 × 200 and then becomes 316 × 212.
        const QSize size = d->minimumSizeHint().expandedTo(d->minimumSize()).expandedTo(QSize(300, 200)) + QSize(16, 12);
        QVERIFY2(size.width() + 40 <= desktop.width() && size.height() + 40 <= desktop.height(), "fits the screen");
        const QRect stored(desktop.topLeft() + QPoint(23, 31), size);
        // Written after the dialog was built and before it is shown, so the bounds have to be read
        // at showing time.
        settings->SaveFormBounds(dialog, stored);
        // Different in place and size, so that what is stored at the end can only come from the
        // closing.
        const QRect moved(desktop.topLeft() + QPoint(7, 9), size + QSize(5, 3));
        if (ustawienia) {
            // This dialog runs modally inside Execute(), so its bounds are checked and changed
            // from the queued lambda; the others are simply shown.
            whenModal([stored, moved](QWidget* dlg) {
                if (dlg->geometry() != stored)
                    g_fails << QStringLiteral("settings dialog not in its stored bounds");
                dlg->setGeometry(moved);
                static_cast<QDialog*>(dlg)->reject();
            });
            ustawienia->Execute(w->Dok());
        } else {
            d->show();
            QCOMPARE(d->geometry(), stored);
            d->setGeometry(moved);
            // Escape rejects the dialog; the bounds must be stored on this way out too.
            QTest::keyClick(d.get(), Qt::Key_Escape);
            QVERIFY(!d->isVisible());
        }
        // The default passed is an empty rectangle, so a match means that a stored one was found.
        QCOMPARE(settings->LoadFormBounds(dialog, QRect(), desktop, false), std::optional<QRect>(moved));
    }

    // One remarks group is open at a time, with the page's height; the last one opened is open
    // again at the next showing.
    void remarksFold()
    {
        auto w = newWindow(30);
        auto d = std::make_unique<TfrmDokSet>(hookedEnv());
        // No callback is given: the dialog must work with an empty one.
        d->SetDok(w->Dok(), {});
        d->show();
        // The group that is open when nothing has been remembered.
        QCOMPARE(d->OpenRemarksGroup(), QStringLiteral("gbxUwagi"));
        // Page 4 holds the remarks.
        d->Pages()->setCurrentIndex(4);
        auto* header = d->findChild<QToolButton*>(QStringLiteral("btnUwagiSp"));
        QVERIFY(header);
        QTest::mouseClick(header, Qt::LeftButton);
        QCOMPARE(d->OpenRemarksGroup(), QStringLiteral("gbxUwagiSp"));
        auto* open = d->findChild<QFrame*>(QStringLiteral("gbxUwagiSp"));
        auto* folded = d->findChild<QFrame*>(QStringLiteral("gbxUwagi"));
        QVERIFY(d->findChild<QPlainTextEdit*>(QStringLiteral("memUwagiSp"))->isVisible());
        QVERIFY(!d->findChild<QPlainTextEdit*>(QStringLiteral("memUwagi"))->isVisible());
        QVERIFY(!d->findChild<QPlainTextEdit*>(QStringLiteral("memUwagiStale"))->isVisible());
        // Retried, because the layout takes up the new heights only when events are handled.
        QTRY_VERIFY(open->height() > 3 * folded->height());
        // The open group still edits the document.
        auto* memo = d->findChild<QPlainTextEdit*>(QStringLiteral("memUwagiSp"));
        memo->setFocus();
        QTest::keyClicks(memo, "BDO 123");
        QCOMPARE(w->Dok()->UwagiSp(), QStringLiteral("BDO 123"));
        // Already stored while the dialog is open, as soon as the group was opened.
        QCOMPARE(settings->RegForms().GetStr(QStringLiteral("DefaultUwagiGbx")), QStringLiteral("gbxUwagiSp"));
        d->close();

        // A second dialog reads the setting afresh, as it would at the next start.
        auto again = std::make_unique<TfrmDokSet>(hookedEnv());
        again->SetDok(w->Dok(), {});
        again->show();
        QCOMPARE(again->OpenRemarksGroup(), QStringLiteral("gbxUwagiSp"));
        QTest::mouseClick(again->findChild<QToolButton*>(QStringLiteral("btnUwagiStale")), Qt::LeftButton);
        QCOMPARE(again->OpenRemarksGroup(), QStringLiteral("gbxUwagiStale"));
        again->close();
    }

    // F1 in each dialog opens its own help topic, and the topic is one of the program's pages.
    void helpByF1_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("topic");
        QTest::newRow("data dialog") << "TfrmDokSet" << "DokSet";
        QTest::newRow("lines list") << "TfrmDokTowary" << "DokTowary";
        QTest::newRow("line dialog") << "TfrmDokTowar" << "DokTowar";
        QTest::newRow("note position") << "TfrmPozNK" << "PozycjaNK";
        QTest::newRow("foreign price") << "TfrmPrzeliczWalute" << "PrzeliczWalute";
        QTest::newRow("new document") << "TfrmNewDok" << "NowyDokument";
        QTest::newRow("document settings") << "TfrmDokUstawienia" << "UstawieniaDokumentu";
        QTest::newRow("manual number") << "TfrmNumerOdreczny" << "NumerOdreczny";
    }
    void helpByF1()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, topic);
        // Declared before the dialog, so it is destroyed after it; the position dialog is given a
        // pointer to the hooks in here.
        const TDokDialogEnv e = hookedEnv();
        std::unique_ptr<QWidget> d;
        if (dialog == QLatin1String("TfrmDokSet"))
            d = std::make_unique<TfrmDokSet>(e);
        else if (dialog == QLatin1String("TfrmDokTowary"))
            d = std::make_unique<TfrmDokTowary>(e);
        else if (dialog == QLatin1String("TfrmDokTowar"))
            d = std::make_unique<TfrmDokTowar>(e);
        else if (dialog == QLatin1String("TfrmPozNK"))
            d = std::make_unique<TfrmPozNK>(nullptr, &e.Hooks);
        else if (dialog == QLatin1String("TfrmPrzeliczWalute"))
            d = std::make_unique<TfrmPrzeliczWalute>(e);
        else if (dialog == QLatin1String("TfrmNewDok")) {
            // This dialog takes no environment, so the hooks are set on the object before it is
            // shown. The next two are treated the same way.
            auto n = std::make_unique<TfrmNewDok>(base->DbMain(), nullptr);
            n->Hooks = e.Hooks;
            d = std::move(n);
        } else if (dialog == QLatin1String("TfrmDokUstawienia")) {
            auto u = std::make_unique<TfrmDokUstawienia>(base->DbMain());
            u->Hooks = e.Hooks;
            d = std::move(u);
        } else {
            auto m = std::make_unique<TfrmNumerOdreczny>(db());
            m->Hooks = e.Hooks;
            d = std::move(m);
        }
        QVERIFY(activate(d.get()));
        QTest::keyClick(d.get(), Qt::Key_F1);
        // Compared as a whole list: one key press must ask for exactly one topic.
        QCOMPARE(topics, QStringList{topic});
        // The dialogs with buttons also have a help button.
        if (auto* b = d->findChild<QPushButton*>(QStringLiteral("btnPomoc"))) {
            QTest::mouseClick(b, Qt::LeftButton);
            // The button adds a second request to the one from F1.
            QCOMPARE(topics.size(), 2);
        }
        const THelpTopics::Topic* page = THelpTopics::Instance().Find(topic);
        // A topic that has no page would leave the user without help, so it is looked up in the
        // program's own list.
        QVERIFY2(page, qPrintable(topic));
        QVERIFY(!page->Title.isEmpty());
        // A rough lower bound that tells a written page from an empty one.
        QVERIFY(page->Html.size() > 200);
    }

    // "&Odręczny..." of the data dialog opens the numbering module's dialog: the parts of a
    // scheme's number with a live preview, or the whole number as text; a number that a stored
    // document of the type already has is refused and the dialog stays open.
    void manualNumber()
    {
        // A stored invoice with a number.
        auto first = newWindow(30);
        TDokSprzedazy* f = first->Dok();
        // The line is entered in code, since only the stored number matters for this test.
        f->Towary().NewTowar(QString(), QStringLiteral("Usługa"), QString(), QString(), QStringLiteral("szt."), QString(),
                             QString(), -1, 1, Money::fromUnits(100), false, false, 0, Money::fromRaw(2300), Money(), -1,
                             Money(), QString(), QString(), QDate(), Money(), false);
        f->Nabywca().SetName(QStringLiteral("Nabywca"));
        f->Nabywca().SetAddress(QStringLiteral("Adres"));
        f->SetFormaPl(1, QStringLiteral("gotówka"));
        first->ReMakeReport(); // takes the seller from the settings
        QVERIFY2(first->Gotowe() == TIssueResult::Issued, qPrintable(messages.join(QLatin1Char('\n'))));
        // The number that the new document will be refused.
        const QString taken = f->Numer();
        QVERIFY(!taken.isEmpty());

        auto w = newWindow(30);
        TfrmDokSet data(hookedEnv());
        // Counts how often the dialog reports a change of the document.
        int rebuilt = 0;
        data.SetDok(w->Dok(), [&] { ++rebuilt; });
        QVERIFY(activate(&data));
        QVERIFY(w->Dok()->Num_num >= 1);
        auto* button = data.findChild<QPushButton*>(QStringLiteral("btnOdreczny"));
        QVERIFY(button && button->isEnabled());

        // Parts: the preview follows the fields; the taken number is refused first.
        const int year = w->Dok()->DataWyst().year();
        whenModal([this, taken, year](QWidget* dlg) {
            auto* m = qobject_cast<TfrmNumerOdreczny*>(dlg);
            // If the wrong dialog came up, it is closed here, because the click that opened it is
            // still waiting.
            if (!m || m->TextMode()) {
                g_fails << QStringLiteral("parts dialog expected");
                static_cast<QDialog*>(dlg)->reject();
                return;
            }
            if (m->windowTitle() != QStringLiteral("Ustaw odręcznie numer dokumentu"))
                g_fails << QStringLiteral("caption");
            // The scheme's parts are shown; counter 1 gives the number already stored.
            m->CounterBox()->setValue(1);
            if (m->NumberText() != taken)
                g_fails << QStringLiteral("counter 1 gives ") + m->NumberText();
            // The number belongs to the stored invoice, so Return must bring a message and leave
            // the dialog open for the next attempt.
            QTest::keyClick(m->CounterBox(), Qt::Key_Return);
            if (!m->isVisible())
                g_fails << QStringLiteral("a taken number was accepted");
            if (messages.isEmpty() || !messages.last().contains(taken))
                g_fails << QStringLiteral("no refusal naming the number");
            m->PrefixEdit()->setText(QStringLiteral("Ręczny/"));
            m->CounterBox()->setValue(7);
            m->SizeBox()->setValue(3);
            m->SufixEdit()->setText(QStringLiteral("/%R"));
            // The parts are joined in order: the prefix, the counter 7 filled up to 3 digits as
            // 007, and the suffix, in which %R becomes the year of issue. For 2024 that gives
            // "Ręczny/007/2024".
            if (m->Preview()->text() != QStringLiteral("Ręczny/007/%1").arg(year))
                g_fails << QStringLiteral("preview: ") + m->Preview()->text();
            QTest::keyClick(m->SizeBox(), Qt::Key_Return);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(g_fails.isEmpty(), qPrintable(g_fails.join(QLatin1Char(','))));
        QCOMPARE(w->Dok()->Numer(), QStringLiteral("Ręczny/007/%1").arg(year));
        // The number no longer belongs to a scheme, hence the id -1, but the counter 7 is kept.
        QVERIFY(w->Dok()->ManualNum);
        QCOMPARE(w->Dok()->NumerId, -1);
        QCOMPARE(w->Dok()->Num_num, 7);
        QVERIFY(rebuilt > 0);
        QCOMPARE(data.NumberBox()->currentText(), QStringLiteral("Użytkownika [Ręczny/007/%1]").arg(year));

        // A number typed whole: the stored one is refused, another is taken.
        SetManualNumberText(*w->Dok(), QStringLiteral("A"));
        // Emptied so that the single refusal expected below can be counted.
        messages.clear();
        // The document now carries a number set as plain text, so the same button opens the dialog
        // in its text form.
        whenModal([taken](QWidget* dlg) {
            auto* m = qobject_cast<TfrmNumerOdreczny*>(dlg);
            if (!m || !m->TextMode()) {
                g_fails << QStringLiteral("text dialog expected");
                static_cast<QDialog*>(dlg)->reject();
                return;
            }
            // The spaces around it must not make a number that is already used look like a new
            // one.
            m->TextEdit()->setText(QStringLiteral("  ") + taken + QStringLiteral(" "));
            QTest::keyClick(m->TextEdit(), Qt::Key_Return);
            if (!m->isVisible())
                g_fails << QStringLiteral("a taken number was accepted");
            m->TextEdit()->setText(QStringLiteral("Zał. „A&B” 5%_1"));
            QTest::keyClick(m->TextEdit(), Qt::Key_Return);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(g_fails.isEmpty(), qPrintable(g_fails.join(QLatin1Char(','))));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(w->Dok()->Numer(), QStringLiteral("Zał. „A&B” 5%_1"));
        // A number typed as text has no counter.
        QCOMPARE(w->Dok()->Num_num, 0);
        // The callback refers to `rebuilt`, which is destroyed before the dialog, so the dialog is
        // detached first.
        data.SetDok(nullptr, {});
    }

    // A quantity above the known stock of the goods item is questioned; No keeps the dialog open.
    void stockQuestion_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("above stock, no") << "2" << "5" << int(mrNo) << true << false;
        QTest::newRow("above stock, yes") << "2" << "5" << int(mrYes) << true << true;
        QTest::newRow("within stock") << "2" << "1,5" << int(mrNo) << false << true;
        // NULL means that the stock was never entered, so there is nothing to compare with and no
        // question.
        QTest::newRow("stock unknown") << "NULL" << "5" << int(mrNo) << false << true;
    }
    void stockQuestion()
    {
        QFETCH(QString, stock);
        QFETCH(QString, quantity);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, accepted);
        QSqlQuery q(db());
        // The stock is put in unquoted, so that the row with NULL stores a real NULL.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO `towar` (`symbol`, `nazwa`, `jm`, `ilosc`) VALUES ('K1', 'Kabel', 'm', %1)")
                           .arg(stock)));
        const int towId = q.lastInsertId().toInt();
        auto w = newWindow(30);
        // The id ties the line to the goods record, which is where the stock is looked up.
        TTowar* t = w->Dok()->Towary().NewTowar(QStringLiteral("K1"), QStringLiteral("Kabel"), QString(), QString(),
                                                 QStringLiteral("m"), QString(), QString(), towId, 1, Money::fromUnits(10),
                                                 false, false, 0, Money::fromRaw(2300), Money(), -1, Money(), QString(),
                                                 QString(), QDate(), Money(), false);
        TfrmDokTowar d(hookedEnv());
        d.Fill(t, w->Dok());
        d.show();
        d.QuantityEdit()->setText(quantity);
        // The local value from the table hides the member of the same name; the answerer reads the
        // member.
        this->answer = answer;
        d.accept();
        // Asked only above the stock: 5 against 2 is, 1,5 against 2 is not.
        QCOMPARE(messages.contains(QStringLiteral("Podana ilość towaru przewyższa stan towaru w magazynie. Czy mimo to "
                                                  "chcesz wprowadzić towar do dokumentu?")),
                 asked);
        QCOMPARE(d.result() == QDialog::Accepted, accepted);
        // A No has to leave the dialog on the screen so that the quantity can be corrected.
        QCOMPARE(d.isVisible(), !accepted);
    }
};

int main(int argc, char* argv[])
{
    // Created first and so destroyed last, after the application and the test object.
    TAppTestHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    TestDokDialogs t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dokdialogs.moc"
