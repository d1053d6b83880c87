/*
 * Tests the extra behaviour of the document dialogs: window bounds kept between showings, folding
 * remarks, F1 help, numbers set by hand and the question about stock. Each test, and each row of a
 * data-driven one, gets a new database and settings store, and a document window supplies the
 * document that the dialogs edit. Messages are answered by one handler installed for the whole
 * run, and help requests are caught in a list instead of opening pages. Dialogs that block their
 * caller are driven by callbacks scheduled beforehand, whose failures are collected and checked
 * after the dialog has closed.
 */
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/dokdialogenv.h"
#include "app/frmdok.h"
#include "app/frmdokset.h"
#include "app/frmdoktowary.h"
#include "app/frmdokustawienia.h"
#include "app/frmnewdok.h"
#include "app/frmnumerodreczny.h"
#include "app/helptopics.h"
#include "app/messagedlg.h"
#include "document/currencyformat.h"
#include "document/doksprzedazy.h"
#include "document/lang.h"
#include "document/modelsettings.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/variablelist.h"
#include "storage/numbering.h"
#include "storage/settingsmanager.h"
#include "support/apptestenv.h"

namespace {

// A QVERIFY in such a callback would only leave the callback, with the dialog still open and its
// caller still waiting. Failures are therefore noted here as text, and the callback goes on to
// close the dialog.
QStringList g_fails; // checks made inside a modal dialog's event loop

// Runs `f` on the modal dialog that the next call opens, once it is shown.
void whenModal(std::function<void(QWidget*)> f, int tries = 200)
{
    // Must be called before the blocking call, as the timer fires inside the dialog's own event
    // loop. It looks every 10 ms, at most 201 times, so it gives up after about two seconds. Each
    // retry is a new timer, not a deeper call, and f is copied because the caller's temporary is
    // gone by then.
    QTimer::singleShot(10, [f, tries] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            if (tries > 0)
                whenModal(f, tries - 1);
            else
                g_fails << QStringLiteral("no modal dialog");
            return;
        }
        // The callback has to close the dialog on every path, or the call that opened it never
        // returns.
        f(w);
    });
}

// Simulated keys depend on focus, which needs an active window. Returns false if the window does
// not become active in time, so callers check the result.
bool activate(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

} // namespace

// The additions to the document dialogs: stored bounds, the folding remarks, help, the manual
// number and the stock question of the line dialog.
class TestDokDialogExtras : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // One database and one settings store per test. The dialog environments point into both, so
    // dialogs and windows are kept as locals of the tests and are gone before cleanup() releases
    // these.
    std::unique_ptr<TDokWindowDb> base;
    std::unique_ptr<TSettingsManager> settings;
    // Texts of all messages shown since init(), in order; the help topics asked for are kept the
    // same way in the next list.
    QStringList messages;
    QStringList topics;
    // The reply to messages that offer a choice; init() sets it back to Yes.
    int answer = mrYes;

    QSqlDatabase& db() { return base->Db(); }

    // Builds a new environment on each call, with borrowed pointers to the current database and
    // settings. The help hook only notes the topic, so no help window opens.
    TDokDialogEnv denv()
    {
        TDokDialogEnv e;
        e.Db = db();
        e.DbMain = base->DbMain();
        e.RegForms = &settings->RegForms();
        e.Hooks = FormSettingsHooks(*settings, [this](const QString& t) { topics << t; });
        return e;
    }

    std::unique_ptr<TfrmDok> newWindow(int typ)
    {
        TFrmDokEnv e = base->Env(dir.path());
        // Does nothing after a document is issued, so the window stays as the test left it.
        e.AfterIssue = [](TfrmDok*) {};
        auto w = std::unique_ptr<TfrmDok>(TfrmDok::CreateNew(e, typ));
        // The unique_ptr owns the window. If closing also deleted it, it would be freed twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }

private slots:
    void initTestCase()
    {
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
        // Captures this and is installed once for the whole run, so cleanupTestCase() has to
        // remove it. A message with a single button gets mrOk whatever the answer is set to.
        SetMessageAnswerer([this](TMessageRequest& r) {
            messages << r.Text;
            return r.Buttons.size() > 1 ? answer : mrOk;
        });
    }
    void cleanupTestCase() { SetMessageAnswerer({}); }

    void init()
    {
        // Static, so that it keeps counting across tests and data rows. The number goes into both
        // the database folder and the settings path, so nothing stored by one run is seen by the
        // next.
        static int folder = 0;
        // The currency format and model settings are global, so they are put back to a known state
        // for each test.
        ChangeLocales(QStringLiteral("PLN"));
        SetModelSettings(TModelSettings());
        base = std::make_unique<TDokWindowDb>(dir.path() + QStringLiteral("/db") + QString::number(++folder));
        QVERIFY(base->Connected());
        // The seller's details are needed by the test that issues an invoice.
        base->DbMain()->SetBool(QStringLiteral("SprzedVAT"), true);
        base->DbMain()->SetStr(QStringLiteral("SprzedNazwa"), QStringLiteral("Sprzedawca"));
        base->DbMain()->SetStr(QStringLiteral("SprzedAdres"), QStringLiteral("Rynek 1, Kraków"));
        base->DbMain()->SetStr(QStringLiteral("SprzedKodKraju"), QStringLiteral("PL"));
        settings = std::make_unique<TSettingsManager>(QStringLiteral("Software\\Orvelt\\kalvero2test") +
                                                      QString::number(folder));
        messages.clear();
        topics.clear();
        answer = mrYes;
        g_fails.clear();
    }
    void cleanup()
    {
        // Catches callback failures that the test body did not check itself, as in the bounds
        // test.
        QVERIFY2(g_fails.isEmpty(), qPrintable(g_fails.join(QLatin1Char(','))));
        // The settings go before the database, the reverse of the order in which they were made.
        settings.reset();
        base.reset();
    }

    // Each dialog opens in the bounds stored under its class name and stores them again when
    // it is closed.
    void boundsRestoredAndStored_data()
    {
        // The value is both the class to create and the key under which its bounds are stored.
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
        // Stays null except for the settings dialog, the one that is run through its blocking
        // Execute(). It points to the same object that d owns.
        TfrmDokUstawienia* ustawienia = nullptr;
        if (dialog == QLatin1String("TfrmDokSet"))
            d = std::make_unique<TfrmDokSet>(denv());
        else if (dialog == QLatin1String("TfrmDokTowary"))
            d = std::make_unique<TfrmDokTowary>(denv());
        else if (dialog == QLatin1String("TfrmDokTowar"))
            d = std::make_unique<TfrmDokTowar>(denv());
        else {
            ustawienia = new TfrmDokUstawienia(base->DbMain());
            ustawienia->Hooks = denv().Hooks;
            d.reset(ustawienia);
        }
        // Makes sure the key used here is the class name the dialog itself reports. A class
        // without Q_OBJECT would report the name of its base.
        QCOMPARE(QString::fromLatin1(d->metaObject()->className()), dialog);
        const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
        // The size must exceed each minimum, or the layout would enlarge the dialog and the exact
        // comparison would fail. For example, a minimum hint of 400 x 150 grows to 400 x 200 and
        // then to 416 x 212.
        const QSize size = d->minimumSizeHint().expandedTo(d->minimumSize()).expandedTo(QSize(300, 200)) + QSize(16, 12);
        // The spare 40 pixels cover the offsets used below, at most 31, so neither rectangle
        // leaves the screen and gets moved back.
        QVERIFY2(size.width() + 40 <= desktop.width() && size.height() + 40 <= desktop.height(), "fits the screen");
        const QRect stored(desktop.topLeft() + QPoint(23, 31), size);
        settings->SaveFormBounds(dialog, stored);
        // Differs from the stored bounds in both position and size, so a dialog that never saves
        // cannot pass. The 416 x 212 of the example becomes 421 x 215.
        const QRect moved(desktop.topLeft() + QPoint(7, 9), size + QSize(5, 3));
        if (ustawienia) {
            // Scheduled first, because Execute() returns only when the dialog closes. The callback
            // checks the restored bounds, moves the dialog and rejects it.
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
            // Escape rejects the dialog, so the bounds must be saved on cancelling too, not only
            // on accepting.
            QTest::keyClick(d.get(), Qt::Key_Escape);
            QVERIFY(!d->isVisible());
        }
        // The whole optional is compared, so missing bounds fail the test just as wrong ones do.
        QCOMPARE(settings->LoadFormBounds(dialog, QRect(), desktop, false), std::optional<QRect>(moved));
    }

    // One remarks group is open at a time, with the page's height; the last one opened is open
    // again at the next showing.
    void remarksFold()
    {
        // Declared before the dialogs, so the document outlives the dialogs that edit it.
        auto w = newWindow(30);
        auto d = std::make_unique<TfrmDokSet>(denv());
        d->SetDok(w->Dok(), {});
        d->show();
        QCOMPARE(d->OpenRemarksGroup(), QStringLiteral("gbxUwagi"));
        // The remarks are on this page, and widgets on a page that is not current never count as
        // visible.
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
        // The heights settle only as layout events are processed, so the check is repeated for a
        // while. With a folded group 30 pixels high, the open one has to be taller than 90.
        QTRY_VERIFY(open->height() > 3 * folded->height());
        // The open group still edits the document.
        auto* memo = d->findChild<QPlainTextEdit*>(QStringLiteral("memUwagiSp"));
        // Typing goes through real key events, and the document must follow without the dialog
        // being accepted.
        memo->setFocus();
        QTest::keyClicks(memo, "BDO 123");
        QCOMPARE(w->Dok()->UwagiSp(), QStringLiteral("BDO 123"));
        // Already stored while the dialog is still open, so it does not depend on how the dialog
        // is closed.
        QCOMPARE(settings->RegForms().GetStr(QStringLiteral("DefaultUwagiGbx")), QStringLiteral("gbxUwagiSp"));
        d->close();

        // A separate object, so the group it opens with cannot come from fields of the first
        // dialog.
        auto again = std::make_unique<TfrmDokSet>(denv());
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
        // Kept in a local declared before the dialog: one of the dialogs takes a pointer to its
        // hooks, so they have to outlive it.
        const TDokDialogEnv e = denv();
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
            // The concrete type is kept until the hooks are set, because d only knows a plain
            // widget. The next two branches do the same.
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
        // Exactly one topic: a key handled twice, by the dialog and again by a parent, would fail
        // here.
        QCOMPARE(topics, QStringList{topic});
        // The dialogs with buttons also have a help button.
        if (auto* b = d->findChild<QPushButton*>(QStringLiteral("btnPomoc"))) {
            QTest::mouseClick(b, Qt::LeftButton);
            QCOMPARE(topics.size(), 2);
        }
        // Find() gives null for an unknown topic, so a dialog naming a page that does not exist is
        // caught. The length check also rejects a page with almost no content.
        const THelpTopics::Topic* page = THelpTopics::Instance().Find(topic);
        QVERIFY2(page, qPrintable(topic));
        QVERIFY(!page->Title.isEmpty());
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
        // One line, a buyer and a form of payment are filled in before the document is issued. The
        // -1 stands where the stock test passes the id of a goods row, so this line belongs to no
        // stored goods.
        f->Towary().NewTowar(QString(), QStringLiteral("Usługa"), QString(), QString(), QStringLiteral("szt."), QString(),
                             QString(), -1, 1, Money::fromUnits(100), false, false, 0, Money::fromRaw(2300), Money(), -1,
                             Money(), QString(), QString(), QDate(), Money(), false);
        f->Nabywca().SetName(QStringLiteral("Nabywca"));
        f->Nabywca().SetAddress(QStringLiteral("Adres"));
        f->SetFormaPl(1, QStringLiteral("gotówka"));
        first->ReMakeReport(); // takes the seller from the settings
        // A refusal to issue would arrive as a message, so the collected texts serve as the
        // failure report.
        QVERIFY2(first->Gotowe() == TIssueResult::Issued, qPrintable(messages.join(QLatin1Char('\n'))));
        const QString taken = f->Numer();
        QVERIFY(!taken.isEmpty());

        auto w = newWindow(30);
        TfrmDokSet data(denv());
        int rebuilt = 0;
        // The callback counts how often the dialog asks for the document to be rebuilt after a
        // change.
        data.SetDok(w->Dok(), [&] { ++rebuilt; });
        QVERIFY(activate(&data));
        // The new document already has a counter of its own, which the dialog can split into
        // parts.
        QVERIFY(w->Dok()->Num_num >= 1);
        auto* button = data.findChild<QPushButton*>(QStringLiteral("btnOdreczny"));
        QVERIFY(button && button->isEnabled());

        // Parts: the preview follows the fields; the taken number is refused first.
        const int year = w->Dok()->DataWyst().year();
        // The taken number and the year are captured by value and the messages through this. The
        // whole exchange runs while the click below is still waiting.
        whenModal([this, taken, year](QWidget* dlg) {
            auto* m = qobject_cast<TfrmNumerOdreczny*>(dlg);
            // A wrong dialog is noted and rejected at once, so the click returns and the test can
            // report it.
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
            // Return tries to accept. The refusal is answered at once by the handler, so the
            // dialog's state can be checked on the next line.
            QTest::keyClick(m->CounterBox(), Qt::Key_Return);
            if (!m->isVisible())
                g_fails << QStringLiteral("a taken number was accepted");
            if (messages.isEmpty() || !messages.last().contains(taken))
                g_fails << QStringLiteral("no refusal naming the number");
            // Prefix, counter and suffix are joined: 7 padded to three digits gives 007, and %R
            // becomes the year of issue, so the preview reads Ręczny/007/ followed by that year.
            m->PrefixEdit()->setText(QStringLiteral("Ręczny/"));
            m->CounterBox()->setValue(7);
            m->SizeBox()->setValue(3);
            m->SufixEdit()->setText(QStringLiteral("/%R"));
            if (m->Preview()->text() != QStringLiteral("Ręczny/007/%1").arg(year))
                g_fails << QStringLiteral("preview: ") + m->Preview()->text();
            // This number is free, so Return closes the dialog and lets the click return.
            QTest::keyClick(m->SizeBox(), Qt::Key_Return);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(g_fails.isEmpty(), qPrintable(g_fails.join(QLatin1Char(','))));
        QCOMPARE(w->Dok()->Numer(), QStringLiteral("Ręczny/007/%1").arg(year));
        QVERIFY(w->Dok()->ManualNum);
        // A number set by hand leaves this at -1, while the counter typed in the dialog is kept.
        QCOMPARE(w->Dok()->NumerId, -1);
        QCOMPARE(w->Dok()->Num_num, 7);
        QVERIFY(rebuilt > 0);
        QCOMPARE(data.NumberBox()->currentText(), QStringLiteral("Użytkownika [Ręczny/007/%1]").arg(year));

        // A number typed whole: the stored one is refused, another is taken.
        SetManualNumberText(*w->Dok(), QStringLiteral("A"));
        // Emptied so that the count checked below covers only this second round.
        messages.clear();
        whenModal([taken](QWidget* dlg) {
            auto* m = qobject_cast<TfrmNumerOdreczny*>(dlg);
            if (!m || !m->TextMode()) {
                g_fails << QStringLiteral("text dialog expected");
                static_cast<QDialog*>(dlg)->reject();
                return;
            }
            // Spaces around the number must not get it past the check for duplicates.
            m->TextEdit()->setText(QStringLiteral("  ") + taken + QStringLiteral(" "));
            QTest::keyClick(m->TextEdit(), Qt::Key_Return);
            if (!m->isVisible())
                g_fails << QStringLiteral("a taken number was accepted");
            // Quotation marks, an ampersand and the SQL wildcards % and _ must reach the document
            // exactly as typed.
            m->TextEdit()->setText(QStringLiteral("Zał. „A&B” 5%_1"));
            QTest::keyClick(m->TextEdit(), Qt::Key_Return);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(g_fails.isEmpty(), qPrintable(g_fails.join(QLatin1Char(','))));
        // One message: the taken number was refused and the second one passed without a question.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(w->Dok()->Numer(), QStringLiteral("Zał. „A&B” 5%_1"));
        // A number typed as text has no counter part, so the counter is 0.
        QCOMPARE(w->Dok()->Num_num, 0);
        // The callback refers to rebuilt, which is declared after the dialog and so dies first.
        // Detaching the document drops the callback before that happens.
        data.SetDok(nullptr, {});
    }

    // A quantity above the known stock of the goods item is questioned; No keeps the dialog open.
    void stockQuestion_data()
    {
        // Text rather than a number, because it goes into the SQL statement as it stands and one
        // row needs NULL.
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("above stock, no") << "2" << "5" << int(mrNo) << true << false;
        QTest::newRow("above stock, yes") << "2" << "5" << int(mrYes) << true << true;
        // In this row and the next no question is expected, yet the answer is No: a question asked
        // by mistake would also stop the dialog from being accepted. The quantity 1,5 is written
        // with a decimal comma and is below the stock of 2.
        QTest::newRow("within stock") << "2" << "1,5" << int(mrNo) << false << true;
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
        QVERIFY(q.exec(QStringLiteral("INSERT INTO `towar` (`symbol`, `nazwa`, `jm`, `ilosc`) VALUES ('K1', 'Kabel', 'm', %1)")
                           .arg(stock)));
        // The id links the document line to the goods row, which is where the known stock comes
        // from.
        const int towId = q.lastInsertId().toInt();
        auto w = newWindow(30);
        TTowar* t = w->Dok()->Towary().NewTowar(QStringLiteral("K1"), QStringLiteral("Kabel"), QString(), QString(),
                                                 QStringLiteral("m"), QString(), QString(), towId, 1, Money::fromUnits(10),
                                                 false, false, 0, Money::fromRaw(2300), Money(), -1, Money(), QString(),
                                                 QString(), QDate(), Money(), false);
        TfrmDokTowar d(denv());
        d.Fill(t, w->Dok());
        d.show();
        d.QuantityEdit()->setText(quantity);
        // The fetched value hides the member of the same name, so the member has to be reached
        // through this.
        this->answer = answer;
        d.accept();
        // The exact text is looked for, so another message cannot pass for the stock question.
        QCOMPARE(messages.contains(QStringLiteral("Podana ilość towaru przewyższa stan towaru w magazynie. Czy mimo to "
                                                  "chcesz wprowadzić towar do dokumentu?")),
                 asked);
        QCOMPARE(d.result() == QDialog::Accepted, accepted);
        // A refused quantity must leave the dialog open, so visible and accepted are opposites
        // here.
        QCOMPARE(d.isVisible(), !accepted);
    }
};

int main(int argc, char* argv[])
{
    // Declared before the application, so it is ready when the application starts and is destroyed
    // after it.
    TAppTestHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    TestDokDialogExtras t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dokdialogextras.moc"
