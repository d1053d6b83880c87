/*
 * Drives the warehouse windows, dialogs and printout through Qt Test, calling their methods
 * directly and replacing their questions, pickers and printing with lambdas. initTestCase builds
 * one database with a warehouse, two goods and a customer, and most test slots work on it in
 * declaration order. The order matters: the opening balance brings in stock, the customer checks
 * issue part of it, and the contents and history windows then expect exactly those quantities and
 * documents. The main window test uses an environment of its own from g_home, and the printout
 * test builds its documents in memory.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "app/dialogs/frmprzyjtow.h"
#include "app/dialogs/frmstorageprop.h"
#include "app/docwindow/frmdoktowary.h"
#include "app/docwindow/frmstoragedok.h"
#include "app/docwindow/storedokprint.h"
#include "app/views/frmstorage.h"
#include "app/views/frmstoragehistory.h"
#include "app/widgets/messagedlg.h"
#include "app/wiring/dokwindowwiring.h"
#include "document/doksprzedazy.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/variablelist.h"
#include "masterdata/goods.h"
#include "support/apptestenv.h"
#include "warehouse/storedocstore.h"
#include "warehouse/warehouse.h"

// Points at the TAppTestHome on main's stack, which outlives the test run. mainWindowMenu takes
// its environment from here, because the test class itself has no access to main's locals.
TAppTestHome* g_home = nullptr;

// The warehouse windows offscreen over a database of their own. With KV_SCREENSHOTS set to a
// folder, each window and each printout is saved there as a PNG to be looked at.
class TstWarehouseWindows : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Null until initTestCase creates it and again after cleanupTestCase. It is declared after
    // dir, so even without the explicit reset it would be destroyed before the temporary folder
    // that holds its files.
    std::unique_ptr<TDokWindowDb> wdb;
    int storId = 0;
    int goodsA = 0;
    int goodsB = 0;
    int kontr = 0;
    // Questions collected by the lambdas from answer() and contentsWindow. The list is shared by
    // the tests and is not emptied between them, so a test that checks its content clears it
    // first; openingBalanceWindow can skip that because it is the first to add anything.
    QStringList asked;

    // Dereferences wdb, so it may be called only between initTestCase and cleanupTestCase.
    QSqlDatabase& db() { return wdb->Db(); }

    // Does nothing when KV_SCREENSHOTS is unset or empty, so an ordinary run neither shows the
    // window here nor writes a file. A test must therefore not rely on this call having made the
    // window visible.
    void shot(QWidget& w, const QString& name)
    {
        const QString folder = qEnvironmentVariable("KV_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        w.show();
        // Lets the pending show, layout and paint events run, so that the grab gets the laid-out
        // window.
        QCoreApplication::processEvents();
        w.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // Overload for a page already rendered to an image, which needs no showing and no event
    // processing.
    void shot(const QImage& img, const QString& name)
    {
        const QString folder = qEnvironmentVariable("KV_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        img.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Environment for a document window with no dialogs behind it: the customer picker answers at
    // once with kontr, and the printout is counted or copied instead of shown. The two pointers
    // are captured by value and may be null; when given, their targets must outlive the window
    // that gets this environment.
    TStorDokEnv docEnv(TDokMagazynowy* printed = nullptr, int* prints = nullptr)
    {
        TStorDokEnv e;
        e.Db = db();
        e.DbMain = wdb->DbMain();
        e.UserId = 1;
        // Knows only the customer inserted by initTestCase and reports failure for any other id,
        // leaving k untouched.
        e.LoadCustomer = [this](int id, TKontrahent& k) {
            if (id != kontr)
                return false;
            k.SetName(QStringLiteral("Hurtownia \"Żółw\" & syn"));
            k.SetAddress(QStringLiteral("ul. Łąkowa 5, 00-950 Warszawa"));
            k.SetNIP(QStringLiteral("5260250995"));
            k.SetCountryCode(QStringLiteral("PL"));
            return true;
        };
        e.SelectCustomer = [this](int) { return kontr; };
        e.ShowPrintout = [printed, prints](TDokMagazynowy& dok) {
            // The comma operator keeps all three calls under the one if. The number and the kind
            // are set separately after Assign, so the copy holds them whatever Assign itself
            // carries over.
            if (printed)
                printed->Assign(&dok), printed->SetNumer(dok.Numer()), printed->SetMagDokTyp(dok.MagDokTyp());
            if (prints)
                ++*prints;
        };
        return e;
    }

    // Gives the same reply to every question the window asks and records its text. Call it before
    // Open(), which may already ask something.
    void answer(TfrmStorageDok& w, int reply)
    {
        w.Ask = [this, reply](const QString& msg, int, int) {
            asked << msg;
            return reply;
        };
    }

    // Saves the goods first, because the price row needs the id that SaveGoods returns. The raw
    // Money scale is four decimal places, so the VAT rate 2300 is 0.23 and a price of 4500 is
    // 0.45. The quantity 4 belongs to the goods table and is separate from the warehouse lots;
    // goodsReceipt later counts on it.
    static int addGoods(QSqlDatabase& db, const QString& symbol, const QString& nazwa, std::optional<double> limit,
                        Money price, bool gross, const QString& waluta = QStringLiteral("PLN"))
    {
        TGoods g;
        g.symbol = symbol;
        g.nazwa = nazwa;
        g.jm = QStringLiteral("szt.");
        g.ilosc = 4;
        g.limit = limit;
        const int id = SaveGoods(db, g);
        TGoodsPrice p;
        p.towarId = id;
        p.waluta = waluta;
        p.cena = price;
        p.jestBrutto = gross;
        p.stawkaVat = Money::fromRaw(2300);
        SaveGoodsPrice(db, p);
        return id;
    }

private slots:
    // Qt Test runs this before the other slots and skips them if a check here fails, so they can
    // take the ids and the open database for granted.
    void initTestCase()
    {
        wdb = std::make_unique<TDokWindowDb>(dir.path());
        QVERIFY(wdb->Connected());
        TWarehouse w;
        w.symbol = QStringLiteral("MAG1");
        w.name = QStringLiteral("Magazyn główny");
        storId = SaveWarehouse(db(), w, 1);
        // Goods A has a gross price of 123 and a limit of 10, goods B a net price of 0.45 and a
        // limit of 2. The limits matter in contentsWindow, where the remaining stock has to stay
        // above them.
        goodsA = addGoods(db(), QStringLiteral("ŚR-6"), QStringLiteral("Śruba M6 \"ocynk\" 50%"), 10, Money::fromUnits(123), true);
        goodsB = addGoods(db(), QStringLiteral("NAK_6"), QStringLiteral("Nakrętka M6"), 2, Money::fromRaw(4500), false);
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO `kontrahent` (`symbol`, `nazwa`, `adres`, `kraj`, `nip`) VALUES "
                                      "('ZOLW', 'Hurtownia', 'ul. Łąkowa 5', 'PL', '5260250995')")));
        // The id comes from the insert just executed on the same query. It is what docEnv hands
        // out as the picked customer and the only id it can load.
        kontr = q.lastInsertId().toInt();
        wdb->DbMain()->SetStr(QStringLiteral("SprzedNazwa"), QStringLiteral("Orvelt & Spółka"));
        wdb->DbMain()->SetStr(QStringLiteral("SprzedAdres"), QStringLiteral("ul. Długa 1, 80-001 Gdańsk"));
        wdb->DbMain()->SetStr(QStringLiteral("DokMiejsceWyst"), QStringLiteral("Gdańsk"));
    }
    // Destroys the database object while both the temporary folder and the QApplication still
    // exist.
    void cleanupTestCase() { wdb.reset(); }

    // The opening balance entered through the panel, stored, then printed.
    void openingBalanceWindow()
    {
        TDokMagazynowy printed;
        int prints = 0;
        // The window gets pointers to printed and prints, so both are declared before it and
        // destroyed after it.
        TfrmStorageDok w(docEnv(&printed, &prints), mdBO);
        // The reply mrNo declines the offer to load the goods table, so the document starts
        // without lines and the later count of two is exact.
        answer(w, mrNo);
        w.Open();
        QCOMPARE(asked.size(), 1); // the offer to load the goods table
        QCOMPARE(w.windowTitle(), QStringLiteral("Nowy dokument: Bilans otwarcia"));
        QVERIFY(w.DoneButton()->isEnabled());
        QVERIFY(!w.Pages()->isTabVisible(1));
        // The number is made of the kind, a counter, the warehouse symbol and the current month,
        // so the expected text is built from today's date.
        QCOMPARE(w.NumberLabel()->text(), QStringLiteral("BO/0001/MAG1/%1").arg(QDate::currentDate().toString(QStringLiteral("MM/yyyy"))));
        w.FillPanelFromGoods(goodsA, true);
        // A gross price row fills the gross box and the net box follows.
        QCOMPARE(w.GrossEdit()->text(), QStringLiteral("123,00"));
        // The net amount is derived from the gross one with the 23% rate: 123.00 / 1.23 = 100.00.
        QCOMPARE(w.NetEdit()->text(), QStringLiteral("100,00"));
        QVERIFY(w.IsBrutto());
        w.QuantityEdit()->setText(QStringLiteral("12,5"));
        QVERIFY(w.SavePanel());
        w.FillPanelFromGoods(goodsB, true);
        QCOMPARE(w.NetEdit()->text(), QStringLiteral("0,45"));
        w.QuantityEdit()->setText(QStringLiteral("3"));
        QVERIFY(w.SavePanel());
        QCOMPARE(w.LineList()->count(), 2);
        QCOMPARE(w.LineTitle(0), QStringLiteral("1. [ID:%1] ŚR-6 (Śruba M6 \"ocynk\" 50%)").arg(goodsA));
        QVERIFY2(w.LineCaption(1).contains(QStringLiteral("3,00 szt.")), qPrintable(w.LineCaption(1)));
        // Moves the second line up by one, which puts goods B in front of goods A.
        w.MoveLine(1, -1);
        QCOMPARE(w.Dok().Line(0)->TowID(), goodsB);
        QVERIFY(w.Dok().Modified());
        shot(w, QStringLiteral("storagedok_bo"));
        QVERIFY(w.Gotowe());
        QCOMPARE(prints, 1);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // The stored document created a single lot of goods A. Raw 125000 is the 12,5 typed into
        // the panel, and later tests start from this quantity.
        QCOMPARE(ReadLots(db(), storId, goodsA).size(), 1);
        QCOMPARE(ReadLots(db(), storId, goodsA).first().quantity, Money::fromRaw(125000));
    }

    // PZ and WZ refuse a document without a customer; with one, they store and print it.
    void counterpartyChecks()
    {
        TfrmStorageDok w(docEnv(), mdWZ);
        answer(w, mrYes);
        w.Open();
        QVERIFY(w.Pages()->isTabVisible(1));
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("btnBrowse"))->text(), QStringLiteral("Magazyn..."));
        w.FillPanelFromGoods(goodsA, true);
        w.QuantityEdit()->setText(QStringLiteral("2"));
        QVERIFY(w.SavePanel());
        // Drops what Open() and the panel may have asked, so that the comparison below sees only
        // the refusal.
        asked.clear();
        // The refusal leaves the window usable: the same document is finished below once a
        // customer is picked.
        QVERIFY(!w.Gotowe());
        QCOMPARE(asked, QStringList{QStringLiteral("Nie wybrano kontrahenta. Dokument nie może być wystawiony.")});
        w.PickCustomer();
        w.Pages()->setCurrentIndex(1);
        shot(w, QStringLiteral("storagedok_wz_kontrahent"));
        QVERIFY(w.Gotowe());
        // The issue of 2 comes off the opening balance: 12.5 - 2 = 10.5, which is raw 105000.
        QCOMPARE(ReadLots(db(), storId, goodsA).first().quantity, Money::fromRaw(105000));
        // Cancelling a changed document asks; an unchanged one closes at once.
        TfrmStorageDok fresh(docEnv(), mdRW);
        // This document is never finished with Gotowe(), so it neither changes the stock nor shows
        // up in historyWindow.
        answer(fresh, mrNo);
        fresh.Open();
        asked.clear();
        fresh.reject();
        QVERIFY(asked.isEmpty());
        fresh.FillPanelFromGoods(goodsB, true);
        fresh.SavePanel();
        fresh.reject();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().startsWith(QStringLiteral("W dokumencie Nowy dokument: Rozchód wewnętrzny zostały wykonane zmiany.")));
    }

    // A PLN price for a document in another currency without a rate is not divided by zero.
    void priceWithoutRate()
    {
        // Only the price conversion in the panel is checked. The document is not finished, so the
        // stock stays as it was.
        TfrmStorageDok w(docEnv(), mdPW);
        answer(w, mrYes);
        w.Open();
        w.Dok().SetWaluta(QStringLiteral("EUR"));
        w.Dok().SetKurs(Money());
        w.FillPanelFromGoods(goodsB, true);
        // With a zero rate the net box is left empty instead of showing a wrong price.
        QCOMPARE(w.NetEdit()->text(), QString());
        w.Dok().SetKurs(Money::fromRaw(45000));
        // The price is converted while the panel is being filled, so the goods are loaded again
        // after the rate changes: 0.45 PLN / 4.5 = 0.10 EUR.
        w.FillPanelFromGoods(goodsB, true);
        QCOMPARE(w.NetEdit()->text(), QStringLiteral("0,10"));
    }

    // Needs the stock left by openingBalanceWindow and counterpartyChecks, so it fails when run on
    // its own.
    void contentsWindow()
    {
        TStorageEnv e;
        e.Goods.Db = db();
        e.Goods.DbMain = wdb->DbMain();
        e.Ask = [this](const QString& msg, int, int) {
            asked << msg;
            return mrNo;
        };
        TfrmStorage w(e);
        w.Open();
        QCOMPARE(w.StoreBox()->currentText(), QStringLiteral("[%1] Magazyn główny").arg(storId));
        // Goods B: 3 in stock at a limit of 2 (normal); goods A: 10.5 at a limit of 10 (normal).
        QCOMPARE(w.Model().rowCount(), 2);
        QVERIFY(w.MoveTo(goodsA));
        w.ShowLots(true);
        QCOMPARE(w.Lots()->rowCount(), 1);
        QCOMPARE(w.Lots()->item(0, 5)->text(), QStringLiteral("10,5000"));
        shot(w, QStringLiteral("storage_contents"));
        // Both goods are in the normal state, so switching off this one filter empties the list.
        w.FilterAction(0)->setChecked(false);
        QCOMPARE(w.Model().rowCount(), 0);
        w.FilterAction(0)->setChecked(true);
        w.SortBox()->setCurrentIndex(2); // Nazwa
        // By name, Nakrętka comes before Śruba, so goods B moves to the top.
        QCOMPARE(w.Model().Row(0).goods.id, goodsB);
        // Rows dropped on a group join it; the group and "no group" nodes list their goods.
        const int group = AddGoodsGroup(db(), 0, QStringLiteral("Złączki & śruby"));
        w.LinkToGroup({goodsA}, group);
        w.SetGroupId(group);
        QCOMPARE(w.Model().rowCount(), 1);
        QCOMPARE(w.Model().Row(0).goods.id, goodsA);
        // The id -1 selects goods without a group. Goods A has just joined one, which leaves only
        // goods B.
        w.SetGroupId(-1);
        QCOMPARE(w.Model().rowCount(), 1);
        QCOMPARE(w.Model().Row(0).goods.id, goodsB);
        w.SetGroupId(0);
    }

    // Expects the two documents finished by the earlier tests, the opening balance and the WZ,
    // with the later one first.
    void historyWindow()
    {
        TDokMagazynowy printed;
        TfrmStorageHistory h(db(), wdb->DbMain());
        // A failing QCOMPARE returns only from this lambda, not from the test function, but Qt
        // Test still records the failure.
        h.ShowPrintout = [&](TDokMagazynowy& dok) {
            QCOMPARE(dok.MagDokTyp(), int(mdWZ));
            // Issues are held with a negative quantity: the 2 typed into the WZ panel comes back
            // as -2.
            QCOMPARE(dok.Towary().Item(0)->Ilosc(), -2.0);
            TStoreDokReport rep;
            rep.Build(dok, TStorDokIssuer{QStringLiteral("Orvelt"), QStringLiteral("Gdańsk"), QString(), QString()});
            QCOMPARE(rep.Pages(), 1);
            shot(rep.RenderPage(0, 100), QStringLiteral("storagedok_reopened_wz"));
        };
        h.Open(storId);
        QCOMPARE(h.Rows().size(), 2);
        QCOMPARE(h.Rows().first().kind, int(mdWZ));
        QCOMPARE(h.Items()->rowCount(), 1);
        shot(h, QStringLiteral("storage_history"));
        h.Otworz();
    }

    // A new warehouse starts in PLN; a name another warehouse has is refused and the dialog stays.
    void warehouseDialog()
    {
        TfrmStorageProp d(db(), 1);
        QStringList errors;
        // Collects the messages in a list, so a refused save can be checked without a message box.
        d.ShowError = [&](const QString& m) { errors << m; };
        d.SetWarehouse(TWarehouse{});
        QCOMPARE(d.windowTitle(), QStringLiteral("Dane magazynu"));
        QCOMPARE(d.CurrencyEdit()->text(), QStringLiteral("PLN"));
        d.SymbolEdit()->setText(QStringLiteral("MAG2"));
        d.NameEdit()->setText(QStringLiteral("Magazyn główny"));
        shot(d, QStringLiteral("storage_prop"));
        d.accept();
        QCOMPARE(errors, QStringList{QStringLiteral("Magazyn o nazwie \"Magazyn główny\" już istnieje.")});
        // The result is still 0 after accept(), which shows that the refused save did not close
        // the dialog.
        QCOMPARE(d.result(), 0);
        d.NameEdit()->setText(QStringLiteral("Magazyn \"Żuraw\" & 50%"));
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Reads the warehouse back by the id the dialog holds after saving, so the quotes,
        // ampersand and percent sign are checked as stored in the database.
        QCOMPARE(LoadWarehouse(db(), d.Warehouse().id)->name, QStringLiteral("Magazyn \"Żuraw\" & 50%"));
    }

    // With the warehouse on, the line dialog's browsing picks from a warehouse and the line
    // keeps that warehouse; with it off, the goods table is asked.
    void lineDialogBrowsesTheWarehouse()
    {
        std::unique_ptr<TfrmDok> w(TfrmDok::CreateNew(wdb->Env(dir.path()), 30));
        TDokDialogEnv de;
        de.Db = db();
        de.DbMain = wdb->DbMain();
        bool storage = true;
        int tableAsked = 0;
        // Captures the flag by reference, so changing storage later in the test affects dialogs
        // made from the same environment.
        de.StorageOn = [&] { return storage; };
        // Returns goods B while the warehouse picker returns goods A, so the id in the dialog
        // tells which of the two was asked. The counter confirms it.
        de.SelectGoods = [&](int, const QString&, Money, int& towId, std::optional<TGoodsPrice>&) {
            ++tableAsked;
            towId = goodsB;
            return true;
        };
        de.SelectStoreGoods = [&](int, const QString&, Money, int& towId, int& storeId, std::optional<TGoodsPrice>& price) {
            towId = goodsA;
            storeId = storId;
            price = LoadGoodsPrices(db(), goodsA).first();
            return true;
        };
        TfrmDokTowar line(de);
        line.Fill(nullptr, w->Dok());
        line.Browse();
        QCOMPARE(line.TowId(), goodsA);
        QCOMPARE(tableAsked, 0);
        line.QuantityEdit()->setText(QStringLiteral("1"));
        line.accept();
        line.Store(nullptr);
        const int n = w->Dok()->Towary().Count();
        // Storing with a null line appended a new one, so it is the last in the document. Its
        // warehouse id came from SelectStoreGoods.
        QCOMPARE(w->Dok()->Towary().Item(n - 1)->StoreID(), storId);
        // "Katalog towarów i usług" (Ctrl+Ins) asks the goods table even with the warehouse on.
        TfrmDokTowar viaCatalogue(de);
        viaCatalogue.Fill(nullptr, w->Dok());
        viaCatalogue.findChild<QAction*>(QStringLiteral("actKatalog"))->trigger();
        QCOMPARE(tableAsked, 1);
        QCOMPARE(viaCatalogue.TowId(), goodsB);
        storage = false;
        TfrmDokTowar plain(de);
        plain.Fill(nullptr, w->Dok());
        plain.Browse();
        // The counter goes from 1 to 2: with the flag off, plain browsing asks the goods table.
        QCOMPARE(tableAsked, 2);
        QCOMPARE(plain.TowId(), goodsB);
    }

    // Receives goods into the goods table, not into a warehouse. Rows wait in the window until
    // Gotowe() writes them.
    void goodsReceipt()
    {
        TfrmPrzyjTow w(db());
        QStringList msgs;
        w.Ask = [&](const QString& msg, int, int) {
            msgs << msg;
            return mrYes;
        };
        w.SetGoods(goodsB);
        w.QuantityEdit()->setText(QStringLiteral("abc"));
        w.Dodaj();
        QCOMPARE(msgs.last(), QStringLiteral("Nieprawidłowa wartość w polu Ilość. Proszę wpisać liczbę."));
        // Text that is not a number gives a message and adds no row.
        QVERIFY(w.Rows().isEmpty());
        w.QuantityEdit()->setText(QStringLiteral("2"));
        w.Dodaj();
        w.QuantityEdit()->setText(QStringLiteral("5,5"));
        w.Dodaj();
        // Adding the same goods again replaces the waiting row instead of summing: the quantity is
        // 5.5, not 7.5.
        QCOMPARE(w.Rows().size(), 1);
        QCOMPARE(w.Rows().first().quantity, 5.5);
        shot(w, QStringLiteral("przyjecie_towaru"));
        QVERIFY(w.Gotowe());
        // The 4 set in addGoods plus the received 5.5 gives 9.5. The warehouse documents of the
        // earlier tests did not touch this number.
        QCOMPARE(LoadGoods(db(), goodsB)->ilosc.value_or(0), 9.5);
        QCOMPARE(msgs.last(), QStringLiteral("Tabela towarów została uaktualniona."));
    }

    // The warehouse menu follows the database setting; its commands check for a warehouse first.
    void mainWindowMenu()
    {
        QStringList questions;
        // The answerer is global and refers to the local list, so it has to be removed before this
        // function ends.
        SetMessageAnswerer([&](TMessageRequest& r) {
            questions << r.Text;
            return int(mrNo);
        });
        {
            // The inner block destroys the window while the answerer is still installed, so a
            // question asked during closing would also be answered.
            TfrmMain w(g_home->Environment(QStringLiteral("main")));
            // Installed after the first show, which would otherwise offer a new document.
            w.FirstShow();
            InstallDokWindows(w, [&w](TFrmDokBase* x) { w.AddDokWindow(x); });
            QVERIFY(w.Connected());
            QVERIFY(!w.Menu(QStringLiteral("mnuMagazyn"))->menuAction()->isVisible());
            w.DbMain()->SetBool(QStringLiteral("DbEnableStorage"), true);
            // The menus read the setting only when updated, so this call has to follow the change.
            w.UpdateMenus();
            QVERIFY(w.Menu(QStringLiteral("mnuMagazyn"))->menuAction()->isVisible());
            for (Cmd c : {Cmd::StorPrzeglad, Cmd::StorHistoria, Cmd::StorPZ, Cmd::StorWZ, Cmd::StorPW, Cmd::StorRW, Cmd::StorBO,
                          Cmd::StorBZ, Cmd::ToolPrzyjecie})
                QVERIFY2(w.Action(c)->isEnabled(), qPrintable(w.Action(c)->objectName()));
            // The separate goods table command is hidden while the warehouse is on.
            QVERIFY(!w.Action(Cmd::TableTowary)->isVisible());
            // Forgets anything asked during start-up, leaving only the question raised by the PZ
            // command.
            questions.clear();
            w.Action(Cmd::StorPZ)->trigger();
            QCOMPARE(questions, QStringList{QStringLiteral("Nie utworzono jeszcze żadnego magazynu. Czy utworzyć nowy magazyn?")});
            shot(w, QStringLiteral("main_window_storage"));
        }
        SetMessageAnswerer({});
    }

    // Every kind a user can create prints on one page with its title and, for PZ and WZ, the
    // counterparty.
    void printoutOfEachKind_data()
    {
        // Each row is named after its kind code, so a failure report shows which document kind
        // broke.
        QTest::addColumn<int>("kind");
        for (int k : {int(mdPZ), int(mdWZ), int(mdPW), int(mdRW), int(mdBO), int(mdBZ)})
            QTest::newRow(qPrintable(StorDokTypCode(k))) << k;
    }
    void printoutOfEachKind()
    {
        QFETCH(int, kind);
        TDokMagazynowy dok;
        dok.SetMagDokTyp(kind);
        dok.Magazyn().SetName(QStringLiteral("Magazyn główny"));
        dok.Magazyn().SetSymbol(QStringLiteral("MAG1"));
        dok.SetWaluta(QStringLiteral("PLN"));
        dok.SetNumer(StorDokTypCode(kind) + QStringLiteral("/0001/MAG1/03/2024"));
        dok.SetDataWyst(QDate(2024, 3, 15));
        dok.SetDataCzynnosci(QDate(2024, 3, 14));
        dok.SetDokumentPotw(QStringLiteral("FV 12/2024"));
        dok.SetUwagi(QStringLiteral("Towar [pilny] & ostrożnie"));
        dok.Kontrahent().ID = 1;
        dok.Kontrahent().SetName(QStringLiteral("Hurtownia \"Żółw\" & syn"));
        dok.Kontrahent().SetAddress(QStringLiteral("ul. Łąkowa 5, 00-950 Warszawa"));
        dok.Kontrahent().SetCountryCode(QStringLiteral("PL"));
        dok.Kontrahent().SetNIP(QStringLiteral("5260250995"));
        for (int i = 0; i < 3; ++i) {
            TTowarMag* t = dok.AddLine();
            t->SetSymbol(QStringLiteral("ŚR-%1").arg(i));
            t->SetNazwa(1, QStringLiteral("Śruba M%1 \"ocynk\" 50%").arg(6 + i));
            t->SetJM(1, QStringLiteral("szt."));
            // Issue kinds get negative quantities, as in stored documents: the three lines are
            // 1.5, 2.5 and 3.5, or the same below zero.
            t->SetIlosc(IsIssueKind(kind) ? -(i + 1.5) : i + 1.5);
            // Raw values with four decimals: 1.2345, 2.4690 and 3.7035.
            t->SetCena(Money::fromRaw(12345 * (i + 1)));
            t->SetStawkaVat(Money::fromRaw(2300));
        }
        // Checks the text values apart from the drawing, since the rendered page can only be
        // tested for having something on it.
        const QMap<QString, QString> values =
            StorDokPrintValues(dok, TStorDokIssuer{QStringLiteral("Orvelt & Spółka"), QStringLiteral("ul. Długa 1"),
                                                   QStringLiteral("584-025-32-21"), QStringLiteral("Gdańsk")});
        QCOMPARE(values.value(QStringLiteral("StorDokTitle")), StorDokTypName(kind) + QStringLiteral(" nr ") + dok.Numer());
        // Only PZ and WZ name a counterparty. The customer is set for the other kinds too, and
        // their title must still be empty.
        QCOMPARE(values.value(QStringLiteral("KontrahentBTitle")),
                 kind == mdPZ ? QStringLiteral("Dostawca:") : kind == mdWZ ? QStringLiteral("Odbiorca:") : QString());
        QCOMPARE(values.value(QStringLiteral("KontrahentA")), QStringLiteral("Orvelt & Spółka\r\nul. Długa 1\r\n584-025-32-21"));
        TStoreDokReport rep;
        rep.Build(dok, TStorDokIssuer{QStringLiteral("Orvelt & Spółka"), QStringLiteral("ul. Długa 1"),
                                      QStringLiteral("584-025-32-21"), QStringLiteral("Gdańsk")});
        QCOMPARE(rep.Pages(), 1);
        const QImage img = rep.RenderPage(0, 100);
        // Something is drawn in the upper part of the page.
        bool ink = false;
        // Samples every third pixel in both directions, from row 50 down to a third of the page,
        // and stops at the first one darker than mid-grey. A blank page leaves ink false.
        for (int y = 50; y < img.height() / 3 && !ink; y += 3)
            for (int x = 0; x < img.width() && !ink; x += 3)
                ink = qGray(img.pixel(x, y)) < 128;
        QVERIFY(ink);
        shot(img, QStringLiteral("printout_") + StorDokTypCode(kind));
    }
};

// The test home is created before QApplication and destroyed after it, so it covers the
// application's whole lifetime. The test object comes last because it works with widgets, which
// need a running QApplication.
int main(int argc, char** argv)
{
    TAppTestHome home;
    g_home = &home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    TstWarehouseWindows t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_warehousewindows.moc"
