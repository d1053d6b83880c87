/*
 * Tests the goods list, the goods, price and name dialogs, the document line that takes goods from
 * the catalogue, and the CSV export. Each test gets a fresh database, made in init and dropped in
 * cleanup. Dialogs run through the Exec hook of the goods environment, which hands them to the
 * function a test has put in modal, so no window waits for a user. Message boxes go to one
 * answerer that records their texts, and the tests compare those with the expected refusals.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include "app/dialogs/frmtowprop.h"
#include "app/docwindow/dokdialogenv.h"
#include "app/docwindow/frmdok.h"
#include "app/docwindow/frmdoktowary.h"
#include "app/views/frmtowary.h"
#include "app/widgets/messagedlg.h"
#include "document/currencyformat.h"
#include "document/doksprzedazy.h"
#include "document/lang.h"
#include "document/modelsettings.h"
#include "document/variablelist.h"
#include "output/goodsexport.h"
#include "masterdata/dictionaries.h"
#include "masterdata/goods.h"
#include "support/apptestenv.h"

// The goods windows over a fresh database, and goods picked into a document line.
class TestFrmTowary : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Created anew by init and dropped by cleanup, which runs after the test's local windows are
    // gone, so no window outlives its database.
    std::unique_ptr<TDokWindowDb> base;
    // Texts of the message boxes in the order they appeared; emptied before each test.
    QStringList messages;
    // The reply to boxes with more than one button; those with a single button get mrOk whatever
    // is set here.
    int answer = mrYes;
    // What the next modal dialog does; it returns its result.
    std::function<int(QDialog&)> modal;

    QSqlDatabase& db() { return base->Db(); }

    // Exec reads modal when a dialog opens, not when the environment is made, so a test may
    // replace the function after its window has been built. With no function set, a dialog counts
    // as cancelled.
    TGoodsEnv env()
    {
        TGoodsEnv e;
        e.Db = db();
        e.DbMain = base->DbMain();
        e.AutoAddOther = true;
        e.Exec = [this](QDialog& d) { return modal ? modal(d) : int(QDialog::Rejected); };
        return e;
    }

    int addGoods(const QString& symbol, const QString& nazwa, const QString& jm = QStringLiteral("sztuka"))
    {
        TGoods g;
        g.symbol = symbol;
        g.nazwa = nazwa;
        g.jm = jm;
        return SaveGoods(db(), g);
    }

    // The rate is a fraction: at 0.23 a net price of 10 has a gross price of 12.30. The flag
    // brutto tells which of the two cena is.
    void addPrice(int towId, const QString& waluta, const QString& cena, bool brutto, const QString& rate = QStringLiteral("0.23"))
    {
        TGoodsPrice p;
        p.towarId = towId;
        p.waluta = waluta;
        p.cena = Money::parse(cena);
        p.jestBrutto = brutto;
        p.stawkaVat = Money::parse(rate);
        SaveGoodsPrice(db(), p);
    }

    // Clears the result before accepting: a dialog that refuses leaves Rejected in place, while
    // one that agrees sets Accepted. The returned value therefore tells a refusal from a success
    // without running an event loop.
    static int accepted(QDialog& d)
    {
        d.setResult(QDialog::Rejected);
        d.accept();
        return d.result();
    }

private slots:
    void initTestCase()
    {
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
        // Serves the whole test run. Each text is recorded before the reply, so messages shows
        // also which boxes were answered automatically.
        SetMessageAnswerer([this](TMessageRequest& r) {
            messages << r.Text;
            return r.Buttons.size() > 1 ? answer : mrOk;
        });
    }
    void cleanupTestCase() { SetMessageAnswerer({}); }

    void init()
    {
        // Survives from one test to the next, so that each one, and each data row, gets a database
        // folder not used before.
        static int folder = 0;
        // The currency and the model settings are not part of the database, so a new database
        // alone would not undo what an earlier test changed.
        ChangeLocales(QStringLiteral("PLN"));
        SetModelSettings(TModelSettings());
        base = std::make_unique<TDokWindowDb>(dir.path() + QStringLiteral("/db") + QString::number(++folder));
        QVERIFY(base->Connected());
        // Stored in the new database, and so set again for each test after the database is
        // connected.
        base->DbMain()->SetBool(QStringLiteral("SprzedVAT"), true);
        messages.clear();
        answer = mrYes;
        modal = nullptr;
    }
    void cleanup() { base.reset(); }

    // Picking from the catalogue fills the line: name by the document language, unit with its
    // translation, PKWiU, GTU, rate, and the price converted by the document's rate.
    void pickFillsLine_data()
    {
        QTest::addColumn<QString>("dokWaluta");
        QTest::addColumn<QString>("kurs");
        QTest::addColumn<int>("jezyk");
        QTest::addColumn<QString>("priceWaluta");
        QTest::addColumn<QString>("cena");
        QTest::addColumn<bool>("brutto");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("gross");
        QTest::addColumn<QString>("name2");
        QTest::addColumn<QString>("unit2");
        QTest::addColumn<QString>("message");
        // 10.00 net at 0.23 gives 12.30 gross. Language 0 asks for no translation, so both
        // translated fields stay empty.
        QTest::newRow("PLN net price in PLN") << "PLN" << "0" << 0 << "PLN" << "10.00" << false << "10,00" << "12,30" << ""
                                              << "" << "";
        // Worked back from gross: 12.30 / 1.23 = 10.00. Language 2 takes the German name stored
        // for the goods and the German word for the unit.
        QTest::newRow("gross price, German document") << "PLN" << "0" << 2 << "PLN" << "12.30" << true << "10,00" << "12,30"
                                                      << "Schraube" << "Stück" << "";
        // Price and document share a currency, so no rate is needed and 5.00 stays as it is. The
        // goods has only a German name, so with language 3 the unit is translated and the name
        // stays empty.
        QTest::newRow("EUR price in EUR document") << "EUR" << "0" << 3 << "EUR" << "5.00" << false << "5,00" << "6,15"
                                                   << "" << "piece" << "";
        // 10.00 PLN / 4.0000 = 2.50 EUR net; the gross 2.50 × 1.23 = 3.075 is rounded to 3.08.
        QTest::newRow("PLN price divided by the rate") << "EUR" << "4.0000" << 0 << "PLN" << "10.00" << false << "2,50"
                                                       << "3,08" << "" << "" << "";
        // A rate of 0 means none is set. The price fields stay empty and the message says why,
        // while the name, unit and codes are still filled.
        QTest::newRow("PLN price without a rate") << "EUR" << "0" << 0 << "PLN" << "10.00" << false << "" << "" << ""
                                                  << ""
                                                  << "Nie ustalono kursu waluty w dokumencie i cena w walucie nie może być "
                                                     "zastosowana.\r\nMusisz wprowadzić do dokumentu kurs waluty aby przeliczyć cenę.";
    }
    void pickFillsLine()
    {
        QFETCH(QString, dokWaluta);
        QFETCH(QString, kurs);
        QFETCH(int, jezyk);
        QFETCH(QString, priceWaluta);
        QFETCH(QString, cena);
        QFETCH(bool, brutto);
        QFETCH(QString, net);
        QFETCH(QString, gross);
        QFETCH(QString, name2);
        QFETCH(QString, unit2);
        QFETCH(QString, message);
        TGoods g;
        g.symbol = QStringLiteral("ŚR-6");
        g.nazwa = QStringLiteral("Śruba \"M6\" & podkładka");
        g.jm = QStringLiteral("sztuka");
        g.pkwiu = QStringLiteral("25.94.11");
        g.gtu = 8;
        g.ilosc = 0.5;
        // Saved first, because the translation and the price are both stored under the id this
        // returns.
        const int id = SaveGoods(db(), g);
        AddTowarTransl(db(), id, QStringLiteral("DE"), QStringLiteral("Schraube"));
        addPrice(id, priceWaluta, cena, brutto);

        std::unique_ptr<TfrmDok> w(TfrmDok::CreateNew(base->Env(dir.path()), 30));
        TDokSprzedazy* dok = w->Dok();
        dok->SetWaluta(dokWaluta);
        dok->SetKurs(Money::parse(kurs));
        dok->SetJezyk(jezyk);
        TDokDialogEnv de;
        de.Db = db();
        de.DbMain = base->DbMain();
        QString seenWaluta;
        // Replaces the catalogue window: it notes the currency asked for and hands over the goods
        // with its only price. It refers to locals by reference, so it may be called only while
        // this test runs.
        de.SelectGoods = [&](int, const QString& waluta, Money, int& towId, std::optional<TGoodsPrice>& price) {
            seenWaluta = waluta;
            towId = id;
            price = LoadGoodsPrices(db(), id).first();
            return true;
        };
        TfrmDokTowar line(de);
        line.Fill(nullptr, dok);
        line.Browse();
        QCOMPARE(seenWaluta, dokWaluta);
        QCOMPARE(line.TowId(), id);
        QCOMPARE(line.NameEdit()->text(), g.nazwa);
        QCOMPARE(line.SymbolEdit()->text(), g.symbol);
        QCOMPARE(line.PkwiuEdit()->text(), g.pkwiu);
        QCOMPARE(line.UnitBox()->currentText(), g.jm);
        // The position in the list equals the GTU number, so goods with code 8 select index 8.
        QCOMPARE(line.GtuBox()->currentIndex(), 8);
        QCOMPARE(line.TranslatedNameEdit()->text(), name2);
        QCOMPARE(line.TranslatedUnitEdit()->text(), unit2);
        // Stock of half a piece proposes half a piece.
        QCOMPARE(line.QuantityEdit()->text(), QStringLiteral("0,5"));
        QCOMPARE(line.NetEdit()->text(), net);
        QCOMPARE(line.GrossEdit()->text(), gross);
        // Joined so that one comparison covers both cases: an empty expected text also proves that
        // no box appeared at all.
        QCOMPARE(messages.join(QLatin1Char('|')), message);
        // The rate is compared only for rows where the price was applied.
        if (message.isEmpty())
            QCOMPARE(line.RateBox()->currentData().toLongLong(), Money::parse(QStringLiteral("0.23")).raw());
    }

    // The catalogue opened by the line dialog's "Przeglądaj..." shows the ID and symbol columns,
    // the first time and after a pick, and leaves them to the browsing window.
    void pickerKeepsColumns()
    {
        // Symbols run from S00 to S29, padded to two digits. The long names make the table wide
        // for the small window, so a wrong scroll position would push the first columns out of
        // view.
        for (int i = 0; i < 30; ++i)
            addGoods(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Towar o dość długiej nazwie %1").arg(i));
        const int id = addGoods(QStringLiteral("ŻW-1"), QStringLiteral("Żwir płukany"));
        addPrice(id, QStringLiteral("PLN"), QStringLiteral("10"), false);
        std::unique_ptr<TfrmDok> w(TfrmDok::CreateNew(base->Env(dir.path()), 30));
        TGoodsEnv ge = env();
        // Both rounds and the browsing window at the end share this ini file, so a column state
        // saved by one of them would show up in the next.
        ge.IniFile = dir.filePath(QStringLiteral("picker.ini"));
        QStringList seen;
        ge.Exec = [&](QDialog& d) {
            auto* t = qobject_cast<TfrmTowary*>(&d);
            // Any dialog other than the goods list is cancelled, so a price choice opening here
            // would make the pick fail instead of being mistaken for the list.
            if (!t)
                return int(QDialog::Rejected);
            t->resize(640, 420);
            t->show();
            // Lets the layout settle after show; header sizes and positions read earlier might not
            // be final.
            QApplication::processEvents();
            QHeaderView* h = t->Grid()->horizontalHeader();
            QStringList cols;
            // A column counts as seen if it is not hidden, is at least 20 pixels wide, and has its
            // left edge inside the view: a negative position means that it is scrolled away to the
            // left.
            for (int c : {int(TGoodsModel::ColId), int(TGoodsModel::ColSymbol)})
                if (!h->isSectionHidden(c) && h->sectionSize(c) >= 20 && h->sectionViewportPosition(c) >= 0)
                    cols << t->Grid()->model()->headerData(c, Qt::Horizontal).toString();
            seen << cols.join(QLatin1Char(','));
            // Saves a picture only when the environment variable names a folder; the checks do not
            // depend on it.
            if (qEnvironmentVariableIsSet("KV_SCREENSHOTS"))
                t->grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + QStringLiteral("/towary_wybor.png"));
            t->MoveTo(id);
            t->Wybierz();
            return t->result();
        };
        TDokDialogEnv de;
        de.Db = db();
        de.DbMain = base->DbMain();
        de.SelectGoods = [&](int current, const QString& waluta, Money kurs, int& towId, std::optional<TGoodsPrice>& price) {
            return PickGoods(ge, nullptr, current, waluta, kurs, towId, price);
        };
        // The first round opens the catalogue with nothing picked before, the second after a pick.
        // Each uses a new line dialog, so only the shared environment and the settings carry over.
        for (int round = 0; round < 2; ++round) {
            TfrmDokTowar line(de);
            line.Fill(nullptr, w->Dok());
            line.Browse();
            QCOMPARE(line.TowId(), id);
        }
        // Two entries also prove that each Browse opened the catalogue exactly once.
        QCOMPARE(seen, (QStringList{QStringLiteral("ID,Symbol"), QStringLiteral("ID,Symbol")}));
        // The goods table opens on the goods last picked, its first columns in view.
        TfrmTowary browse(ge);
        browse.Open();
        browse.resize(640, 420);
        browse.show();
        QApplication::processEvents();
        QCOMPARE(browse.CurrentId(), id);
        QCOMPARE(browse.Grid()->horizontalHeader()->sectionViewportPosition(TGoodsModel::ColId), 0);
    }

    // A confirmed line of a foreign-language document stores its name as the goods item's
    // name in that language, replacing the one there.
    void translatedNameStoredOnOk()
    {
        const int id = addGoods(QStringLiteral("K1"), QStringLiteral("Kabel"));
        addPrice(id, QStringLiteral("PLN"), QStringLiteral("10"), false);
        AddTowarTransl(db(), id, QStringLiteral("EN"), QStringLiteral("Cable (old)"));
        std::unique_ptr<TfrmDok> w(TfrmDok::CreateNew(base->Env(dir.path()), 30));
        // Language 3 works with the names stored under EN, as the check after FillFromGoods shows.
        w->Dok()->SetJezyk(3);
        TDokDialogEnv de;
        de.Db = db();
        de.DbMain = base->DbMain();
        TfrmDokTowar line(de);
        line.Fill(nullptr, w->Dok());
        line.FillFromGoods(id, LoadGoodsPrices(db(), id).first(), false);
        QCOMPARE(line.TranslatedNameEdit()->text(), QStringLiteral("Cable (old)"));
        // The apostrophe and the ampersand have to reach the database and come back unchanged.
        line.TranslatedNameEdit()->setText(QStringLiteral("Cable 'flat' & round"));
        line.accept();
        QCOMPARE(line.result(), int(QDialog::Accepted));
        // One name in all: the old English one was replaced and not joined by a second.
        QCOMPARE(LoadGoodsNames(db(), id).size(), 1);
        QCOMPARE(GoodsNameIn(db(), id, QStringLiteral("EN")), QStringLiteral("Cable 'flat' & round"));
    }

    // The quick search fills the dialog from the first match, Polish letters folded, and steps on.
    void quickSearch()
    {
        const int a = addGoods(QStringLiteral("A1"), QStringLiteral("ŚRUBA długa"));
        const int b = addGoods(QStringLiteral("A2"), QStringLiteral("Śruba krótka"));
        // Only the second goods gets a price, so the net field tells the two matches apart.
        addPrice(b, QStringLiteral("PLN"), QStringLiteral("12.30"), true);
        std::unique_ptr<TfrmDok> w(TfrmDok::CreateNew(base->Env(dir.path()), 30));
        TDokDialogEnv de;
        de.Db = db();
        de.DbMain = base->DbMain();
        TfrmDokTowar line(de);
        line.Fill(nullptr, w->Dok());
        // Typed in small letters, it has to find the first goods too, whose name has ŚRUBA in
        // capitals.
        line.SearchBox()->setEditText(QStringLiteral("śruba"));
        line.RunSearch();
        QCOMPARE(line.TowId(), a);
        QVERIFY(line.NextButton()->isEnabled());
        // The first match has no price, so there is nothing to put into the field.
        QVERIFY(line.NetEdit()->text().isEmpty());
        line.NextMatch();
        QCOMPARE(line.TowId(), b);
        // The stored gross price gives the net one: 12.30 / 1.23 = 10.00.
        QCOMPARE(line.NetEdit()->text(), QStringLiteral("10,00"));
        // After the last match the search starts again from the first.
        line.NextMatch();
        QCOMPARE(line.TowId(), a);
    }

    // The price choice refuses a missing row and a PLN price for a foreign document without rate.
    void priceChoiceRefusal_data()
    {
        // The currency of the chosen price; an empty text stands for no price chosen and is passed
        // on as a null pointer.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("dokWaluta");
        QTest::addColumn<QString>("kurs");
        QTest::addColumn<bool>("refused");
        QTest::newRow("PLN price, EUR document without rate") << "PLN" << "EUR" << "0" << true;
        QTest::newRow("PLN price, EUR document with rate") << "PLN" << "EUR" << "4.3" << false;
        QTest::newRow("EUR price, EUR document without rate") << "EUR" << "EUR" << "0" << false;
        QTest::newRow("PLN price, PLN document") << "PLN" << "PLN" << "0" << false;
        QTest::newRow("no row") << "" << "PLN" << "0" << true;
    }
    void priceChoiceRefusal()
    {
        QFETCH(QString, row);
        QFETCH(QString, dokWaluta);
        QFETCH(QString, kurs);
        QFETCH(bool, refused);
        TGoodsPrice p;
        p.waluta = row;
        // An empty answer means that the price may be used; otherwise it is the text to show the
        // user.
        const QString why = TfrmTowProp::PriceRefusal(row.isEmpty() ? nullptr : &p, dokWaluta, Money::parse(kurs));
        QCOMPARE(!why.isEmpty(), refused);
        // The text is checked only for a currency refusal, since a missing row has another reason
        // and so another message.
        if (refused && !row.isEmpty())
            QVERIFY(why.startsWith(QStringLiteral("Nie można wybrać ceny w walucie PLN. Dokument do którego dodajesz towar jest "
                                                  "wyrażony w EUR")));
    }

    // The goods window with a price: a cancelled price choice keeps it open, a refused one too.
    void chooseWithPrice()
    {
        const int id = addGoods(QStringLiteral("Z1"), QStringLiteral("Zawias"));
        // Two prices, so that the window has to ask which one to take. Their order gives the row
        // numbers used below: 0 is PLN, 1 is EUR.
        addPrice(id, QStringLiteral("PLN"), QStringLiteral("8"), false);
        addPrice(id, QStringLiteral("EUR"), QStringLiteral("2"), false);
        TfrmTowary w(env());
        // These fields are set before Open, which makes the goods in SelectedTowId the current
        // row.
        w.Choosing = true;
        w.TryGetCena = true;
        w.DokWaluta = QStringLiteral("EUR");
        w.SelectedTowId = id;
        w.Open();
        QCOMPARE(w.CurrentId(), id);
        modal = [](QDialog&) { return int(QDialog::Rejected); };
        w.Wybierz();
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(!w.ChosenPrice);
        // Selects the PLN price for a EUR document without a rate. The price dialog refuses it, so
        // accepted returns Rejected and the window must stay as it was.
        modal = [](QDialog& d) {
            auto& p = static_cast<TfrmTowProp&>(d);
            p.PriceGrid()->selectRow(0);
            return accepted(d);
        };
        w.Wybierz();
        QVERIFY(!w.ChosenPrice);
        // A single message: cancelling said nothing, and the refusal spoke once.
        QCOMPARE(messages.size(), 1);
        // The EUR price matches the document, so the same window, still usable after two failed
        // attempts, now completes the choice.
        modal = [](QDialog& d) {
            auto& p = static_cast<TfrmTowProp&>(d);
            p.PriceGrid()->selectRow(1);
            return accepted(d);
        };
        w.Wybierz();
        QVERIFY(w.ChosenPrice);
        QCOMPARE(w.ChosenPrice->waluta, QStringLiteral("EUR"));
        QCOMPARE(w.SelectedTowId, id);
    }

    // Goods with one price that fits the document: it is taken without a choice; one that does
    // not fit still opens the choice, which says why.
    void chooseWithOnePrice_data()
    {
        QTest::addColumn<QString>("priceCurrency");
        QTest::addColumn<bool>("asked");
        QTest::newRow("the document's currency") << "EUR" << false;
        QTest::newRow("another currency") << "PLN" << true;
    }
    void chooseWithOnePrice()
    {
        QFETCH(QString, priceCurrency);
        QFETCH(bool, asked);
        const int id = addGoods(QStringLiteral("J") + priceCurrency, QStringLiteral("Jedna cena ") + priceCurrency);
        addPrice(id, priceCurrency, QStringLiteral("3"), false);
        TfrmTowary w(env());
        w.Choosing = true;
        w.TryGetCena = true;
        w.DokWaluta = QStringLiteral("EUR");
        w.SelectedTowId = id;
        w.Open();
        bool shown = false;
        // Records that a dialog was opened and cancels it. In the row for another currency the
        // window must then end up without a price.
        modal = [&](QDialog&) {
            shown = true;
            return int(QDialog::Rejected);
        };
        w.Wybierz();
        QCOMPARE(shown, asked);
        // The choice is cancelled whenever it opens, so a price can be present only if it was
        // taken without asking.
        QCOMPARE(bool(w.ChosenPrice), !asked);
        if (!asked)
            QCOMPARE(w.ChosenPrice->waluta, priceCurrency);
    }

    // Adding from the window: written on OK with the typed unit offered to the dictionary and the
    // shown group joined; rolled back on cancel with its prices.
    void addInGroup()
    {
        const int group = AddGoodsGroup(db(), 0, QStringLiteral("Okucia"));
        // Both settings are written before the window is created, as it takes the shown group from
        // them when it opens.
        base->DbMain()->SetBool(QStringLiteral("TowarPnlGroupsVisible"), true);
        base->DbMain()->SetInt(QStringLiteral("DefaultTowarGroupID"), group);
        TfrmTowary w(env());
        w.Open();
        QCOMPARE(w.GroupId(), group);
        // Plays the user in the goods dialog. Before adding a price it replaces modal, because the
        // price dialog opens through the same hook while this one is still running.
        modal = [this](QDialog& d) {
            auto& p = static_cast<TfrmTowProp&>(d);
            p.NameEdit()->setText(QStringLiteral("Klamka „Łódź”"));
            p.UnitBox()->setEditText(QStringLiteral("komplet"));
            modal = [](QDialog& c) {
                auto& cena = static_cast<TfrmTowCena&>(c);
                cena.NetEdit()->setText(QStringLiteral("10"));
                // setText does not send textEdited, and the dialog works out the other price on
                // that signal, so it is sent by hand.
                emit cena.NetEdit()->textEdited(cena.NetEdit()->text());
                return accepted(c);
            };
            // Done before the goods is confirmed: a price can be added to goods that is still
            // being entered.
            p.AddPrice();
            return accepted(d);
        };
        w.Dodaj();
        // The window shows only the chosen group, so the new goods being listed means that it
        // joined that group.
        QCOMPARE(w.Model().rowCount(), 1);
        const int id = w.CurrentId();
        QCOMPARE(LoadGoods(db(), id)->nazwa, QStringLiteral("Klamka „Łódź”"));
        QCOMPARE(LoadGoodsPrices(db(), id).size(), 1);
        // 10 net became 12.30 gross although no rate was chosen here, so the new price started
        // with the 23% rate.
        QCOMPARE(LoadGoodsPrices(db(), id).first().Brutto(), Money::parse(QStringLiteral("12.30")));
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM `jm` WHERE `tekst` = 'komplet'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);

        // Accepts a price first and then cancels the goods, so that something has already been
        // added when the cancel has to undo it.
        modal = [this](QDialog& d) {
            auto& p = static_cast<TfrmTowProp&>(d);
            p.NameEdit()->setText(QStringLiteral("Porzucony"));
            modal = [](QDialog& c) { return accepted(c); };
            p.AddPrice();
            d.reject();
            return int(QDialog::Rejected);
        };
        w.Dodaj();
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM `towar`")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // Still the one price of the first goods: the price accepted in the inner dialog went away
        // with the goods it belonged to.
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM `tow_cena`")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // The dialogs' refusals keep them open with their message.
    void dialogRefusals()
    {
        TfrmTowProp prop(env());
        modal = [](QDialog& d) { return accepted(d); };
        // The hook accepts the dialog at once with an empty name. The refusal leaves it at
        // Rejected, which Edit returns.
        QCOMPARE(prop.Edit(TGoods()), int(QDialog::Rejected));
        // Taken out of the list, so that each later check finds its own message in first place.
        QCOMPARE(messages.takeFirst(), QStringLiteral("Nazwa towaru nie może być pusta."));
        TfrmTowCena cena(env());
        TGoodsPrice p;
        p.towarId = addGoods(QStringLiteral("X"), QStringLiteral("X"));
        cena.Fill(p, QString());
        // The box is editable, so both the selected entry and the typed text have to be cleared to
        // leave no currency.
        cena.CurrencyBox()->setCurrentIndex(-1);
        cena.CurrencyBox()->setEditText(QString());
        QCOMPARE(accepted(cena), int(QDialog::Rejected));
        QCOMPARE(messages.takeFirst(),
                 QStringLiteral("Nie wybrano żadnej waluty. Wybierz walutę z listy lub dopisz samemu oznaczenie waluty."));
        TfrmTowNazwa nazwa;
        // The language is given and the name left empty, so only the missing name can be the cause
        // of the refusal.
        nazwa.Fill({QStringLiteral("FR"), QString()}, QString());
        QCOMPARE(accepted(nazwa), int(QDialog::Rejected));
        QCOMPARE(messages.takeFirst(), QStringLiteral("Nie wpisano nazwy towaru. Wpisz nazwę towaru w wybranym języku obcym."));
    }

    // Net and gross follow each other in the price dialog; a typed currency joins the table.
    void netAndGross()
    {
        TfrmTowCena cena(env());
        TGoodsPrice p;
        p.towarId = addGoods(QStringLiteral("X"), QStringLiteral("X"));
        p.stawkaVat = Money::parse(QStringLiteral("0.23"));
        cena.Fill(p, QStringLiteral("X"));
        QCOMPARE(cena.windowTitle(), QStringLiteral("Cena towaru: X"));
        cena.NetEdit()->setText(QStringLiteral("10,00"));
        // The signal of a user's edit is sent by hand after setText; only then is the gross price
        // worked out as 10.00 × 1.23 = 12.30.
        emit cena.NetEdit()->textEdited(cena.NetEdit()->text());
        QCOMPARE(cena.GrossEdit()->text(), QStringLiteral("12,30"));
        cena.GrossEdit()->setText(QStringLiteral("12,30"));
        emit cena.GrossEdit()->textEdited(cena.GrossEdit()->text());
        QCOMPARE(cena.NetEdit()->text(), QStringLiteral("10,00"));
        // The side edited last is the one the price is based on, so after the gross field was
        // edited the price counts as gross.
        QVERIFY(cena.Price().jestBrutto);
        cena.CurrencyBox()->setCurrentIndex(-1);
        // Typed in small letters and not picked from the list; it has to be stored in capitals and
        // added to the currency table.
        cena.CurrencyBox()->setEditText(QStringLiteral("nok"));
        QCOMPARE(accepted(cena), int(QDialog::Accepted));
        QCOMPARE(LoadGoodsPrices(db(), p.towarId).first().waluta, QStringLiteral("NOK"));
        // Entries of the list start with the code and a space, so the pattern cannot match a
        // longer code that begins the same.
        QVERIFY(!GetAllWal(db()).filter(QRegularExpression(QStringLiteral("^NOK "))).isEmpty());
    }

    // Deleting: a record with warehouse stock is hidden on the user's word.
    void deleteOrHide()
    {
        const int kept = addGoods(QStringLiteral("M"), QStringLiteral("Magazynowy"));
        addGoods(QStringLiteral("W"), QStringLiteral("Wolny"));
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO `storage` (`symbol`, `name`, `added_by`) VALUES ('M1', 'Główny', 1)")));
        // The warehouse is the first one in a fresh database, hence id 1. Two pieces in it keep
        // the first goods from being deleted, while the second has no stock.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO `storeprod` (`stor_id`, `prod_id`, `added_by`, `quantity`) "
                                      "VALUES (1, %1, 1, 2)").arg(kept)));
        TfrmTowary w(env());
        w.Open();
        QCOMPARE(w.Model().rowCount(), 2);
        w.Grid()->selectAll();
        w.Usun();
        // Both boxes are answered Yes. The second one lists the goods that cannot be deleted, here
        // only the first, by id and symbol.
        QCOMPARE(messages.size(), 2);
        QVERIFY(messages.at(1).startsWith(QStringLiteral("Nie można usunąć tej pozycji:\r\n%1 M\r\n").arg(kept)));
        // Both rows leave the list for different reasons: the one without stock was deleted, the
        // other is only hidden and can still be loaded.
        QCOMPARE(w.Model().rowCount(), 0);
        QVERIFY(LoadGoods(db(), kept)->ukryty);
    }

    // The goods export: price groups by description shared by the file, a missing one left empty,
    // a repeated one in a group of its own, fields quoted, UTF-16 big-endian with its mark.
    void exportCsv()
    {
        const int a = addGoods(QStringLiteral("S;1"), QStringLiteral("Śruba \"M6\"\nocynkowana"));
        // Saves a net price in PLN at 23% under a description; the description decides which
        // column group of the file the price goes to.
        auto described = [this](int id, const QString& opis, const QString& cena) {
            TGoodsPrice p;
            p.towarId = id;
            p.waluta = QStringLiteral("PLN");
            p.cena = Money::parse(cena);
            p.jestBrutto = false;
            p.stawkaVat = Money::parse(QStringLiteral("0.23"));
            p.opis = opis;
            SaveGoodsPrice(db(), p);
        };
        described(a, QStringLiteral("A"), QStringLiteral("10"));
        described(a, QStringLiteral("B"), QStringLiteral("20"));
        const int b = addGoods(QStringLiteral("N"), QStringLiteral("Nakrętka"));
        described(b, QStringLiteral("B"), QStringLiteral("1"));
        // A second price with the same description on one goods, which makes the file need two B
        // groups.
        described(b, QStringLiteral("B"), QStringLiteral("2"));
        described(b, QString(), QStringLiteral("3"));
        addGoods(QStringLiteral("P"), QStringLiteral("Pusty"));
        const QByteArray bytes = ExportGoodsCsv(db());
        // The bytes FE FF mark UTF-16 big-endian. They are skipped before decoding, so the first
        // header cell starts with plain text.
        QVERIFY(bytes.startsWith("\xfe\xff"));
        QStringDecoder dec(QStringDecoder::Utf16BE);
        const QStringList lines = QString(dec.decode(bytes.mid(2))).split(QStringLiteral("\r\n"));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // Each price group takes three cells: gross, net and currency, with the description above
        // the first. Prices without a description come last, under a heading of their own.
        QCOMPARE(lines.at(0), QStringLiteral("ID;Symbol;Nazwa;PKWIU;Ilość;Limit;Jednostka miary;Data;A;;;B;;;B;;;brak opisu ceny;;"));
        // The line break inside the quoted name is written as CR LF, so the split cut this record
        // in two and it is joined again here. Quotes in the name are doubled, and the symbol is
        // quoted because of its semicolon. 10 net gives 12,3000 gross and 20 gives 24,6000.
        QCOMPARE(lines.at(1) + QStringLiteral("\r\n") + lines.at(2),
                 QStringLiteral("%1;\"S;1\";\"Śruba \"\"M6\"\"\r\nocynkowana\";;;;sztuka;%2;12,3000;10,0000;PLN;24,6000;20,0000;PLN")
                     .arg(a)
                     .arg(today));
        // No price described A, so three empty cells hold its place and keep the rest under their
        // headings. Then 1, 2 and 3 net give 1,2300, 2,4600 and 3,6900 gross.
        QCOMPARE(lines.at(3), QStringLiteral("%1;N;Nakrętka;;;;sztuka;%2;;;;1,2300;1,0000;PLN;2,4600;2,0000;PLN;3,6900;3,0000;PLN")
                                  .arg(b)
                                  .arg(today));
        // Goods without prices ends at the date, with no empty cells for the groups. It was added
        // right after the second goods, so its id is one higher.
        QCOMPARE(lines.at(4), QStringLiteral("%1;P;Pusty;;;;sztuka;%2").arg(b + 1).arg(today));
    }

    void quantityAlert_data()
    {
        QTest::addColumn<double>("ilosc");
        // A negative number stands for no limit, as the data column cannot be left empty.
        QTest::addColumn<double>("limit");
        QTest::addColumn<bool>("red");
        QTest::newRow("at the limit") << 5.0 << 5.0 << true;
        QTest::newRow("above the limit") << 6.0 << 5.0 << false;
        // Without a limit only an empty stock raises the alert; with one, reaching it is enough.
        QTest::newRow("zero without limit") << 0.0 << -1.0 << true;
        QTest::newRow("some without limit") << 1.0 << -1.0 << false;
    }
    void quantityAlert()
    {
        QFETCH(double, ilosc);
        QFETCH(double, limit);
        QFETCH(bool, red);
        TGoods g;
        g.ilosc = ilosc;
        // Without a limit the field is left unset, which is different from a limit of zero.
        if (limit >= 0)
            g.limit = limit;
        QCOMPARE(TGoodsModel::QuantityAlert(g), red);
        // Goods whose quantity is unknown raises no alert, whatever its limit; this is checked
        // again for each data row.
        g.ilosc.reset();
        QVERIFY(!TGoodsModel::QuantityAlert(g));
    }
};

int main(int argc, char* argv[])
{
    // Constructed before the application and so destroyed after it.
    TAppTestHome home;
    QApplication app(argc, argv);
    TestFrmTowary t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_frmtowary.moc"
