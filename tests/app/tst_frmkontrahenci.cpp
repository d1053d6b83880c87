/*
 * Runs the customers window, the customer and group dialogs and the buyer picker against one
 * database in a temporary folder. env() builds the environment the windows take, with the modal
 * run replaced by a function that picks the customer in chooseId. Messages other than questions
 * are collected in errors, which is emptied before each test row. The database is not reset
 * between tests, and some later ones count or reuse customers added earlier, so the order of the
 * slots matters. The VAT-payer list tests send their requests to a local server.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QSqlQuery>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/dialogs/frmdokset.h"
#include "app/dialogs/frmkontrprop.h"
#include "app/docwindow/frmdok.h"
#include "app/models/customersmodel.h"
#include "app/views/frmgrupy.h"
#include "app/views/frmkontrahenci.h"
#include "app/widgets/messagedlg.h"
#include "app/wiring/customerswiring.h"
#include "app/wiring/servicehooks.h"
#include "document/doksprzedazy.h"
#include "document/podmiot.h"
#include "document/variablelist.h"
#include "masterdata/customertable.h"
#include "support/apptestenv.h"
#include "support/servicetestserver.h"

// The customers window, its dialog and picking a buyer into a document.
class TestFrmKontrahenci : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Declared after dir and therefore destroyed before it, so the database is closed before its
    // folder is removed. cleanupTestCase() normally does this earlier.
    std::unique_ptr<TDokWindowDb> base;
    // Texts of the messages shown since the current test row began, without the questions.
    QStringList errors;
    // Set by the picking tests and left in place afterwards; groupDialog() adds this customer as a
    // member, so it depends on one of them having run.
    int chooseId = -1; // the customer the window's test run picks

    QSqlDatabase& db() { return base->Db(); }

    // Builds a fresh environment per call, but all of them share the database and the registry.ini
    // file, so stored settings and layout pass from one window to the next. The user id decides
    // whose rights the windows work with.
    TKontrahenciEnv env(int userId = 1)
    {
        TKontrahenciEnv e;
        e.Db = db();
        e.UserId = userId;
        e.DbMain = base->DbMain();
        e.IniFile = dir.filePath(QStringLiteral("registry.ini"));
        // Replaces the modal loop, which would wait for a user. Dialogs other than the customers
        // window are answered as cancelled.
        e.Exec = [this](QDialog& d) {
            auto* k = qobject_cast<TfrmKontrahenci*>(&d);
            if (!k)
                return int(QDialog::Rejected);
            k->show();
            QApplication::processEvents();
            const int row = k->Model()->RowOf(chooseId);
            // A customer missing from the list ends as a cancel, so a wrong chooseId shows up as
            // no choice and not as a hang.
            if (row < 0)
                return int(QDialog::Rejected);
            // Choose() takes the grid's current row, so the row has to be made current first.
            k->Grid()->setCurrentIndex(k->Model()->index(row, 0));
            k->Choose();
            return k->result();
        };
        return e;
    }

    // Stores a customer with full rights as user 1 and returns the new id. No value for termin
    // means the customer has no payment term of its own, which differs from a term of 0 days.
    int addCustomer(const QString& symbol, const QString& rabat, std::optional<int> termin)
    {
        TCustomerRecord r;
        r.symbol = symbol;
        r.nazwa = symbol + QStringLiteral(" sp. z o.o.");
        r.adres = QStringLiteral("ul. Żeglarska 5\r\n87-100 Toruń");
        r.kraj = QStringLiteral("PL");
        r.nip = QStringLiteral("5260250995");
        r.rabat = Money::parse(rabat);
        r.termin = termin;
        return SaveCustomer(db(), TRights::All(1), r);
    }

private slots:
    void initTestCase()
    {
        // Questions are answered yes; every other message is kept for the checks.
        SetMessageAnswerer([this](TMessageRequest& r) {
            // Questions do not reach errors, so a test that expects an empty list still passes
            // when a confirmation was asked.
            if (r.Type == mtConfirmation)
                return mrYes;
            errors << r.Text;
            return mrOk;
        });
        QVERIFY(dir.isValid());
        base = std::make_unique<TDokWindowDb>(dir.path());
        QVERIFY(base->Connected());
        // User 7 gets no role, which makes it the user without rights in
        // pickerRefusesWithoutRights().
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO `user` (`user_id`, `lang_id`, `firstname`, `created`, `enabled`) "
                                      "VALUES (7, 1, 'Bez', '2026-01-01 00:00:00', 1)")));
    }
    void cleanupTestCase()
    {
        // The answerer captures this object, so it is removed before the object is destroyed.
        SetMessageAnswerer({});
        base.reset();
    }
    // Qt Test calls this before each data row too, which lets the tests compare errors with an
    // exact list.
    void init() { errors.clear(); }

    // Picking a buyer takes the name, address, country, NIP, standing discount and term.
    void pickingFillsTheParty_data()
    {
        QTest::addColumn<QString>("rabat");
        QTest::addColumn<int>("termin");
        QTest::addColumn<int>("days");
        QTest::newRow("discount and a 14-day term") << "7.5" << 14 << 14;
        // In termin, -1 stands for a customer without a term; in days, it means the document's own
        // payment date must stay.
        QTest::newRow("no term keeps the document's") << "0" << -1 << -1;
    }
    void pickingFillsTheParty()
    {
        QFETCH(QString, rabat);
        QFETCH(int, termin);
        QFETCH(int, days);
        // The term is part of the symbol, which gives ŁOŚ14 and ŁOŚ-1. browsingAndStoredState()
        // later searches for "łoś" and expects exactly these two.
        chooseId = addCustomer(QStringLiteral("ŁOŚ%1").arg(termin), rabat, termin >= 0 ? std::optional<int>(termin) : std::nullopt);
        std::unique_ptr<TfrmDok> w(TfrmDok::CreateNew(base->Env(dir.path()), 1));
        // The unique_ptr owns the window. With delete-on-close left on, closing the window would
        // delete it a second time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // Read before the pick, as this is the date a customer without a term must leave alone.
        const QDate termBefore = w->Dok()->TerminPl();
        TDokDialogEnv de;
        de.Db = db();
        de.DbMain = base->DbMain();
        de.RegForms = &base->RegMain();
        const TKontrahenciEnv ke = env();
        // The environment is captured by value, so the hook carries its own copy. The call goes
        // through Exec above, which picks chooseId and returns its id.
        de.SelectCustomer = [ke](int current) { return SelectKontrahent(ke, current, nullptr); };
        de.LoadCustomer = [this](int id, TKontrahent& p) { return LoadKontrahentParty(db(), TRights::Load(db(), 1), id, p); };
        TfrmDokSet d(de);
        d.SetDok(w->Dok(), [] {});
        QPushButton* take = nullptr;
        // The button is found by its caption, mnemonic included; if the caption changes, take
        // stays null and the next check fails before the click.
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Po&bierz..."))
                take = b;
        QVERIFY(take && take->isEnabled());
        // One click covers the whole path: the picker returns an id, the party is loaded with the
        // user's rights, and the document's buyer is filled from it.
        take->click();
        const TKontrahent& n = w->Dok()->Nabywca();
        QCOMPARE(n.ID, chooseId);
        QCOMPARE(n.Name(), QStringLiteral("ŁOŚ%1 sp. z o.o.").arg(termin));
        QCOMPARE(n.Address(), QStringLiteral("ul. Żeglarska 5\r\n87-100 Toruń"));
        QCOMPARE(n.CountryCode(), QStringLiteral("PL"));
        QCOMPARE(n.NIP(), QStringLiteral("5260250995"));
        QCOMPARE(n.Rabat(), Money::parse(rabat));
        // With a term of 14 days the payment date is the issue date plus 14 days; without one it
        // equals the date read before the click.
        QCOMPARE(w->Dok()->TerminPl(), days >= 0 ? w->Dok()->DataWyst().addDays(days) : termBefore);
        QVERIFY(errors.isEmpty());
    }

    // A user without roles is refused by the window and the picker's read alike.
    void pickerRefusesWithoutRights()
    {
        chooseId = addCustomer(QStringLiteral("TAJNY"), QStringLiteral("0"), std::nullopt);
        QCOMPARE(SelectKontrahent(env(7), -1, nullptr), -1);
        QCOMPARE(errors, QStringList{QStringLiteral("Brak uprawnień: przeglądanie kontrahentów.")});
        TKontrahent party;
        // The read is checked apart from the window, since it can be called without it. The same
        // id loads for user 1, so the refusal comes from the rights and not from a missing
        // customer.
        QVERIFY(!LoadKontrahentParty(db(), TRights::Load(db(), 7), chooseId, party));
        QVERIFY(LoadKontrahentParty(db(), TRights::Load(db(), 1), chooseId, party));
    }

    // The dialog's checks keep it open; an empty country is stored empty.
    void dialogRefusals_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("nazwa");
        QTest::addColumn<QString>("adres");
        QTest::addColumn<QString>("rabat");
        QTest::addColumn<QString>("error");
        QTest::newRow("symbol of spaces") << "   " << "Firma" << "Adres" << "0" << "Należy wpisać dowolną treść w polu \"Symbol\".";
        QTest::newRow("address of spaces") << "S1" << "Firma" << "  \n " << "0" << "Należy wpisać dowolną treść w polu \"Adres\".";
        QTest::newRow("discount not a number") << "S2" << "Firma" << "Adres" << "5%" << "Niepoprawna wartość w polu \"Rabat [%]\"";
        // The quotes, the percent sign and the underscore have a meaning in SQL text or patterns;
        // the symbol has to come back exactly as typed. The discount is typed with a decimal
        // comma.
        QTest::newRow("accepted, no country") << "O'Brien & „Syn”" << "50% taniej_" << "Łąkowa 1" << "2,5" << "";
    }
    void dialogRefusals()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, nazwa);
        QFETCH(QString, adres);
        QFETCH(QString, rabat);
        QFETCH(QString, error);
        TfrmKontrProp d(env(), TRights::All(1), TCustomerRecord{});
        QCOMPARE(d.windowTitle(), QStringLiteral("Dane kontrahenta"));
        // Index -1 means no country is selected for a new record, and the accepted row stores it
        // as empty.
        QCOMPARE(d.CountryBox()->currentIndex(), -1);
        d.SymbolBox()->setText(symbol);
        d.NameBox()->setPlainText(nazwa);
        d.AddressBox()->setPlainText(adres);
        d.DiscountBox()->setText(rabat);
        d.accept();
        if (!error.isEmpty()) {
            QCOMPARE(errors, QStringList{error});
            // The dialog is never run modally, so Rejected (0) is simply its starting value:
            // accept() returned without finishing.
            QCOMPARE(d.result(), int(QDialog::Rejected));
            return;
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Read back from the database by the id the dialog received on saving, so the checks below
        // see what was stored and not what the boxes hold.
        const std::optional<TCustomerRecord> r = LoadCustomerRecord(db(), TRights::All(1), d.Record().id);
        QVERIFY(r);
        QCOMPARE(r->symbol, symbol);
        QCOMPARE(r->kraj, QString());
        QCOMPARE(r->rabat, Money::parse(QStringLiteral("2.5")));
        QCOMPARE(r->ownerId, 1);
    }

    // The NIP box's marks after a check's answer and after an edit.
    void nipMarks_data()
    {
        QTest::addColumn<QString>("nip");
        // 0 is the service's confirmation and 1 its denial; -1 marks the row where the service
        // must not be asked at all.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("mark");
        QTest::addColumn<QString>("hint");
        QTest::newRow("confirmed") << "5260250995" << 0 << 1 << "Numer poprawny / zweryfikowany w bazie VIES.";
        // Mark 1 is the good one: a number that passes the Polish checksum keeps it even when VIES
        // does not confirm it, and just the hint differs.
        QTest::newRow("Polish NIP not confirmed") << "PL5260250995" << 1 << 1 << "Numer zgodny z polskim NIP ale niezweryfikowany w bazie VIES";
        // The checksum fails here. The weights 6, 5, 7, 2, 3, 4, 5, 6, 7 give 230, and 230 mod 11
        // is 10, which no single check digit can match.
        QTest::newRow("unknown number") << "1234567890" << 1 << 2 << "Numer nieprawidłowy / niezweryfikowany w bazie VIES.";
        // The record's country is PL, so the DE prefix contradicts it and is refused without a
        // request.
        QTest::newRow("prefix of another country") << "DE123456789" << -1 << 2 << "Kod kraju niepoprawny.";
    }
    void nipMarks()
    {
        QFETCH(QString, nip);
        QFETCH(int, status);
        QFETCH(int, mark);
        QFETCH(QString, hint);
        TKontrahenciEnv e = env();
        int asked = 0;
        std::function<void(int, const QString&)> pending;
        // Keeps the callback instead of calling it, so the test can look at the dialog while the
        // answer is still outstanding and then deliver it itself.
        e.CheckVat = [&](const QString&, const QString&, std::function<void(int, const QString&)> done) {
            ++asked;
            pending = done;
        };
        TCustomerRecord rec;
        rec.kraj = QStringLiteral("PL");
        TfrmKontrProp d(e, TRights::All(1), rec);
        d.NipBox()->setText(nip);
        d.CheckNip();
        if (status >= 0) {
            QCOMPARE(asked, 1);
            QCOMPARE(d.NipMark(), 0); // the window goes on while the service answers
            pending(status, QString());
        } else {
            QCOMPARE(asked, 0);
        }
        QCOMPARE(d.NipMark(), mark);
        QCOMPARE(d.NipHint(), hint);
        // An edit drops the mark and restores the prompt, because the verdict belonged to the
        // number as it was before.
        QTest::keyClick(d.NipBox(), Qt::Key_1);
        QCOMPARE(d.NipMark(), 0);
        QCOMPARE(d.NipHint(), QStringLiteral("Kliknij ikonę / przycisk aby zweryfikować poprawność numeru."));
    }

    // Browsing: "Dokumenty" only while browsing; the sort and the search stay after closing.
    // Every column shows its whole caption, and the name, NIP and account columns their usual content.
    void columnsFitTheirContent()
    {
        TKontrahenciEnv e = env();
        // Other tests share registry.ini, and a layout stored there would replace the default
        // widths measured here.
        e.IniFile.clear(); // the default layout
        TfrmKontrahenci w(e, false);
        w.resize(1200, 600);
        w.show();
        QApplication::processEvents();
        auto* grid = w.findChild<QTableView*>(QStringLiteral("dbgKontr"));
        QVERIFY(grid);
        // The header and the cells may use different fonts, so captions are measured with the
        // header's metrics and the samples further down with the grid's.
        const QFontMetrics fm = grid->horizontalHeader()->fontMetrics();
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(grid->columnWidth(c) >= fm.horizontalAdvance(caption) + 16, qPrintable(caption));
        }
        const QFontMetrics cells = grid->fontMetrics();
        // Samples of the usual full length: a NIP with hyphens, an account number grouped with
        // spaces, and an ISO date. The enum value doubles as the column index.
        const std::pair<KontrCol, QString> samples[] = {
            {KontrCol::Nip, QStringLiteral("123-456-78-90")},
            {KontrCol::Konto, QStringLiteral("12 3456 7890 1234 5678 9012 3456")},
            {KontrCol::Data, QStringLiteral("2027-01-04")}};
        for (const auto& [col, text] : samples)
            QVERIFY2(grid->columnWidth(int(col)) >= cells.horizontalAdvance(text) + 8, qPrintable(text));
        if (qEnvironmentVariableIsSet("KV_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + QStringLiteral("/kontrahenci.png"));
    }

    // Opens the window twice on the same settings: what the first one stores when closed, the
    // second must show. The customers searched for come from pickingFillsTheParty().
    void browsingAndStoredState()
    {
        {
            TKontrahenciEnv e = env();
            e.ShowDocuments = [](int) { return int(QDialog::Rejected); };
            TfrmKontrahenci w(e, false);
            w.show();
            QApplication::processEvents();
            QVERIFY(w.Model()->rowCount() > 0);
            QVERIFY(w.Command(QStringLiteral("actDokumenty"))->isEnabled());
            QVERIFY(!w.Command(QStringLiteral("actWybierz"))->isVisible());
            w.SortBox()->setCurrentIndex(1);
            // setCurrentIndex() does not emit activated(), which Qt sends for a user's choice, so
            // the signal is emitted by hand.
            emit w.SortBox()->activated(1);
            w.Command(QStringLiteral("actSzukajBar"))->trigger();
            // Typed in lower case, while the symbols are in capitals, so the search also has to
            // ignore case for Polish letters.
            w.SearchBox()->setText(QStringLiteral("łoś"));
            w.Search();
            QCOMPARE(w.Model()->rowCount(), 2);
            w.reject();
        }
        QCOMPARE(base->DbMain()->GetStr(QStringLiteral("DefaultKontrIndexFields")), QStringLiteral("symbol"));
        QVERIFY(base->DbMain()->GetBool(QStringLiteral("KontrTbrSearchShow")));
        TKontrahenciEnv e = env();
        // The hook is set for the chooser too, so "Dokumenty" is disabled there because of the
        // choosing mode and not for lack of a hook.
        e.ShowDocuments = [](int) { return int(QDialog::Rejected); };
        TfrmKontrahenci chooser(e, true);
        chooser.show();
        QApplication::processEvents();
        QCOMPARE(chooser.SortBox()->currentText(), QStringLiteral("Symbol"));
        QVERIFY(!chooser.Command(QStringLiteral("actDokumenty"))->isEnabled());
        chooser.reject();
    }

    // "Raport sprzedaży" (Ctrl+R) asks for the register of the current customer, only while browsing.
    void salesReportOfTheCustomer()
    {
        TKontrahenciEnv e = env();
        QList<int> asked;
        e.SalesReport = [&asked](int id) { asked << id; };
        TfrmKontrahenci w(e, false);
        w.show();
        QApplication::processEvents();
        QAction* a = w.Command(QStringLiteral("actRaport"));
        QVERIFY(a);
        QCOMPARE(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
        QVERIFY(a->isEnabled());
        a->trigger();
        // Comparing the whole list shows both that the right customer was passed and that the hook
        // ran once.
        QCOMPARE(asked, QList<int>{w.CurrentId()});
        w.reject();
        TfrmKontrahenci chooser(e, true);
        chooser.show();
        QApplication::processEvents();
        QVERIFY(!chooser.Command(QStringLiteral("actRaport"))->isEnabled());
        chooser.reject();
    }

    // A member is added once; a new group written for its members is removed again by "Anuluj".
    void groupDialog()
    {
        TGroupRecord g;
        g.nazwa = QStringLiteral("<Bez nazwy>");
        TKontrahenciEnv e = env();
        {
            TfrmGrupaProp d(e, g);
            d.NameBox()->setText(QStringLiteral("Hurt"));
            // Turning to the members' page has to save the group first, as members need the id of
            // a stored group. PostedIns() then tells that this dialog inserted the row.
            d.Pages()->setCurrentIndex(1);
            QVERIFY(d.PostedIns());
            QVERIFY(d.Group().id > 0);
            d.AddMember(chooseId);
            d.AddMember(chooseId);
            QCOMPARE(errors, QStringList{DuplicateMemberMessage()});
            QCOMPARE(d.Members()->rowCount(), 1);
            const int id = d.Group().id;
            // Cancelling has to delete the row that was already written for the members; otherwise
            // a group the user gave up would remain.
            d.reject();
            QVERIFY(!LoadGroup(db(), id));
        }
        // The plain path, without a visit to the members' page: the group is first written by
        // accept().
        TfrmGrupaProp d(e, g);
        d.NameBox()->setText(QStringLiteral("Stali klienci"));
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(LoadGroup(db(), d.Group().id)->nazwa, QStringLiteral("Stali klienci"));
    }

    // The VAT-payer list from the customer dialog against the local stand-in of the service:
    // the answer comes while the window stays usable, with its request identifier; a service
    // that fails or a refused request says nothing about the customer; a NIP failing its
    // checksum is not sent.
    void whiteListCheck_data()
    {
        QTest::addColumn<QString>("nip");
        QTest::addColumn<QString>("shown");
        // Tells whether a request must reach the server.
        QTest::addColumn<bool>("asked");
        QTest::newRow("active") << "526-025-02-74" << "podatnik VAT czynny" << true;
        QTest::newRow("exempt") << "1234563218" << "podatnik VAT zwolniony" << true;
        QTest::newRow("unknown") << "7770000005" << "podmiot niezarejestrowany" << true;
        QTest::newRow("error code") << "1111111111" << "WL-113" << true;
        QTest::newRow("5xx is unavailable") << "2222222222" << "niedostępny" << true;
        // The weighted sum of the first nine digits is 169, and 169 mod 11 is 4, so the last digit
        // would have to be 4. With 5 the number is refused before a request is made.
        QTest::newRow("checksum refused first") << "5260250275" << "cyfra kontrolna" << false;
    }
    void whiteListCheck()
    {
        QFETCH(QString, nip);
        QFETCH(QString, shown);
        QFETCH(bool, asked);
        // Static, so the rows share one running server. Its log grows from row to row, which is
        // why the size is noted before each check.
        static ServiceTestServer server;
        QVERIFY(server.started());
        // Declared before the dialog and so destroyed after it; the hook's owner is there for as
        // long as the dialog can use the hook.
        QObject owner;
        TKontrahenciEnv e = env();
        e.CheckWhiteList = whiteListHook(server, &owner);
        TCustomerRecord rec;
        rec.kraj = QStringLiteral("PL");
        TfrmKontrProp d(e, TRights::All(1), rec);
        d.NipBox()->setText(nip);
        const int before = server.log().size();
        d.CheckWhiteList();
        if (asked)
            QVERIFY(d.CheckingWhiteList()); // the window goes on while the list answers
        // Runs the event loop until the check is over; without it the answer could not arrive.
        QTRY_VERIFY(!d.CheckingWhiteList());
        QVERIFY2(d.WhiteListLabel()->text().contains(shown), qPrintable(d.WhiteListLabel()->text()));
        // A failure of the service must not read as "not registered", so this word may appear for
        // the one unknown number and nowhere else.
        QCOMPARE(d.WhiteListLabel()->text().contains(QStringLiteral("niezarejestrowany")), nip == QLatin1String("7770000005"));
        QCOMPARE(server.log().size() > before, asked);
        // Texts with these beginnings are real answers about the customer. They carry the request
        // identifier and leave a check to be stored, while errors and refusals leave none.
        if (shown.startsWith(QLatin1String("podatnik")) || shown.startsWith(QLatin1String("podmiot"))) {
            QVERIFY(d.WhiteListLabel()->text().contains(QStringLiteral("Identyfikator zapytania: test-")));
            QVERIFY(d.WhiteListCheck());
        } else {
            QVERIFY(!d.WhiteListCheck());
        }
    }

    // A new account is checked before it is stored; the check is remembered with the customer
    // and shown when the dialog opens again. An account the list does not hold is stored only
    // after the user confirms it.
    void whiteListBeforeTheAccount()
    {
        static ServiceTestServer server;
        QVERIFY(server.started());
        QObject owner;
        TKontrahenciEnv e = env();
        e.CheckWhiteList = whiteListHook(server, &owner);
        // After the loop this holds the second customer, the one whose account is not on the list;
        // the part that opens the dialog again relies on that.
        int id = -1;
        // Both rows use the same account, once with the PL prefix and spaces and once as bare
        // digits, and both must be stored as the same 26 digits.
        for (const auto& [nip, account, assigned] :
             {std::tuple{QStringLiteral("5260250274"), QStringLiteral("PL 61 1090 1014 0000 0712 1981 2874"), true},
              std::tuple{QStringLiteral("1234563218"), QStringLiteral("61109010140000071219812874"), false}}) {
            // Both passes run inside one test function, so init() does not clear the list between
            // them.
            errors.clear();
            TCustomerRecord rec;
            rec.kraj = QStringLiteral("PL");
            TfrmKontrProp d(e, TRights::All(1), rec);
            d.SymbolBox()->setText(QStringLiteral("WL") + nip);
            d.NameBox()->setPlainText(QStringLiteral("Łąka & Syn"));
            d.AddressBox()->setPlainText(QStringLiteral("ul. Długa 2"));
            d.NipBox()->setText(nip);
            d.findChild<QLineEdit*>(QStringLiteral("edKonto"))->setText(account);
            d.accept();
            QVERIFY(d.CheckingWhiteList());
            // accept() has started the check and returned with the dialog still open; result 0
            // means that nothing is decided yet. The save follows when the answer arrives.
            QCOMPARE(d.result(), 0);
            QTRY_COMPARE(d.result(), int(QDialog::Accepted));
            // For the unlisted account the question is answered yes by the handler of
            // initTestCase(), which does not record it, so the list stays empty in both passes.
            QCOMPARE(errors, QStringList{});
            id = d.Record().id;
            const std::optional<TCustomerWlCheck> c = LoadCustomerWlCheck(db(), id);
            QVERIFY(c);
            QCOMPARE(c->Nip, nip);
            QCOMPARE(c->Date, QDate::currentDate());
            QCOMPARE(c->Account, QStringLiteral("61109010140000071219812874"));
            QCOMPARE(c->AccountAssigned, std::optional<bool>(assigned));
            // The test server builds the identifier from the last four digits and the date:
            // 5260250274 gives "test-0274-" followed by today's date.
            QCOMPARE(c->RequestId, QStringLiteral("test-%1-%2").arg(nip.right(4), QDate::currentDate().toString(Qt::ISODate)));
        }
        // Opened again: the last check is shown, and no request is made for it.
        const int asked = server.log().size();
        TfrmKontrProp again(e, TRights::All(1), *LoadCustomerRecord(db(), TRights::All(1), id));
        QVERIFY(again.WhiteListLabel()->text().startsWith(QStringLiteral("Ostatnie sprawdzenie")));
        QVERIFY(again.WhiteListLabel()->text().contains(QStringLiteral("NIE figuruje")));
        again.accept();
        // Accepted at once, without waiting: the account has not changed, so no new check is
        // needed, as the unchanged log size confirms.
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QCOMPARE(server.log().size(), asked);
        if (qEnvironmentVariableIsSet("KV_SCREENSHOTS")) {
            again.show();
            again.grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + QStringLiteral("/kontrahent.png"));
        }
        // Deleting the customer takes its check along.
        DeleteCustomer(db(), TRights::All(1), id);
        QVERIFY(!LoadCustomerWlCheck(db(), id));
    }

private:
    // Installs the service hooks in a temporary environment, with the list's address pointed at
    // the test server, and hands back just the white list hook. The tests thus exercise the same
    // request code as the hooks set up by InstallServiceHooks(). The hook is returned by value, so
    // it outlives the temporary environment.
    static std::function<TCancel(const QString&, const QString&, const QDate&, TWlDone)> whiteListHook(ServiceTestServer& server,
                                                                                                       QObject* owner)
    {
        TDokDialogEnv de;
        TServiceOptions o;
        o.WhiteListBase = server.httpBase();
        InstallServiceHooks(de, o, owner);
        return de.CheckWhiteList;
    }
};

// The home is declared first, so it exists before the application starts and is destroyed after
// the application and the test object.
int main(int argc, char* argv[])
{
    TAppTestHome home;
    QApplication app(argc, argv);
    TestFrmKontrahenci t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_frmkontrahenci.moc"
