/*
 * Lets the user fill in one warehouse document and stores it in the database. Open() starts an
 * empty document with defaults, after which the header, counterparty and remarks fields write
 * straight into m_dok as they change. A goods line is gathered in an entry panel first, and the
 * panel's values reach the document only through SavePanel(). While m_opening is set, the handlers
 * that also react to changes made by code leave the document alone. Gotowe() checks the document,
 * stores it, closes the dialog and then offers the printout.
 */
#include "app/docwindow/frmstoragedok.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/docwindow/frmdoktowary.h"
#include "app/widgets/messagedlg.h"
#include "document/countries.h"
#include "document/currencyformat.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "document/textutils.h"
#include "document/towar.h"
#include "document/variablelist.h"
#include "document/vatrates.h"
#include "masterdata/dictionaries.h"
#include "masterdata/goods.h"
#include "warehouse/storedocstore.h"
#include "warehouse/warehouse.h"

namespace {

// Money for the price boxes, with two decimals and a decimal comma: 12.5 gives "12,50".
QString moneyText(Money v)
{
    return v.toString(2, QLatin1Char(','));
}

// Reads a text setting; a null list or a missing name gives an empty string, so callers need no
// checks of their own.
QString dbStr(TVariableList* db, const char* name)
{
    return db && db->Exists(QLatin1String(name)) ? db->GetStr(QLatin1String(name)) : QString();
}

} // namespace

// Refills the box with the warehouses, keeping each id as item data, and returns the id that ends
// up selected. An unknown `storeId` falls back to the first entry: with ids 3 and 7, asking for 5
// selects and returns 3. With no warehouses the result is 0. Signals are blocked throughout, so
// the caller has to act on the selection itself.
int PrepareStorageCombo(QComboBox* box, QSqlDatabase& db, int storeId)
{
    QSignalBlocker block(box);
    box->clear();
    for (const TWarehouse& w : LoadWarehouses(db))
        box->addItem(WarehouseItemText(w), w.id);
    if (box->count() == 0)
        return 0;
    int index = box->findData(storeId);
    if (index < 0)
        index = 0;
    box->setCurrentIndex(index);
    return box->currentData().toInt();
}

TfrmStorageDok::TfrmStorageDok(const TStorDokEnv& env, int kind, QWidget* parent)
    : QDialog(parent), m_env(env), m_kind(kind)
{
    setObjectName(QStringLiteral("TfrmStorageDok"));
    setWindowTitle(QStringLiteral("Dokument magazynowy"));
    buildUi();
    KeepBounds(this, m_env.Hooks);
}

// The reply handler of a rate request uses this dialog, so a request still running must be
// cancelled before the dialog goes.
TfrmStorageDok::~TfrmStorageDok()
{
    CancelRequest(m_rateRequest);
}

// Builds the widgets and wires them to m_dok. Line edits use textEdited, which fires only for the
// user's typing, so their handlers need no guard. Combos, date boxes and the remarks field signal
// changes made by code too, so their handlers test m_opening before writing to the document.
void TfrmStorageDok::buildUi()
{
    auto* root = new QVBoxLayout(this);
    auto* head = new QGroupBox(QStringLiteral("Dokument"), this);
    auto* grid = new QGridLayout(head);
    m_store = new QComboBox(head);
    m_store->setObjectName(QStringLiteral("cmbStore"));
    m_store->setMinimumWidth(220);
    connect(m_store, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_opening)
            ChooseStore(i);
    });
    m_numer = new QLabel(head);
    m_numer->setObjectName(QStringLiteral("lblNumer"));
    QFont bold = m_numer->font();
    bold.setBold(true);
    m_numer->setFont(bold);
    m_dataWyst = DateBox(head, "dtpDataWyst");
    connect(m_dataWyst, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (!m_opening)
            m_dok.SetDataWyst(d);
    });
    m_dataCzyn = DateBox(head, "dtpDataCzyn");
    connect(m_dataCzyn, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (!m_opening)
            m_dok.SetDataCzynnosci(d);
    });
    m_waluta = new QComboBox(head);
    m_waluta->setObjectName(QStringLiteral("cmbWaluta"));
    m_waluta->setEditable(true);
    connect(m_waluta, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        // Typing "eur" ends up as "EUR": setEditText() raises this signal again with the capitals,
        // and that nested call stores the currency. The outer call then returns, so the lower-case
        // text never reaches the document.
        const QString up = t.toUpper();
        if (up != t) {
            m_waluta->setEditText(up);
            return;
        }
        if (!m_opening)
            m_dok.SetWaluta(up);
    });
    m_kurs = new QLineEdit(head);
    m_kurs->setObjectName(QStringLiteral("edtKurs"));
    m_kurs->setReadOnly(true);
    m_tabela = new QLabel(head);
    m_pobierzKurs = new QPushButton(QStringLiteral("&Pobierz"), head);
    m_pobierzKurs->setObjectName(QStringLiteral("btnPobierzKurs"));
    m_pobierzKurs->setEnabled(bool(m_env.FetchRate));
    connect(m_pobierzKurs, &QPushButton::clicked, this, &TfrmStorageDok::FetchRate);
    m_wystawil = new QLineEdit(head);
    m_wystawil->setObjectName(QStringLiteral("edtWystawil"));
    connect(m_wystawil, &QLineEdit::textEdited, this, [this](const QString& t) { m_dok.SetWystawil(t); });
    m_dokPotw = new QLineEdit(head);
    m_dokPotw->setObjectName(QStringLiteral("edtDokPotw"));
    connect(m_dokPotw, &QLineEdit::textEdited, this, [this](const QString& t) { m_dok.SetDokumentPotw(t); });
    grid->addWidget(new QLabel(QStringLiteral("Magazyn:"), head), 0, 0);
    grid->addWidget(m_store, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Numer:"), head), 0, 2);
    grid->addWidget(m_numer, 0, 3, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Data wystawienia:"), head), 1, 0);
    grid->addWidget(m_dataWyst, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Data czynności:"), head), 1, 2);
    grid->addWidget(m_dataCzyn, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Waluta:"), head), 2, 0);
    grid->addWidget(m_waluta, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Kurs:"), head), 2, 2);
    grid->addWidget(m_kurs, 2, 3);
    grid->addWidget(m_pobierzKurs, 2, 4);
    grid->addWidget(m_tabela, 2, 5);
    grid->addWidget(new QLabel(QStringLiteral("Wystawił:"), head), 3, 0);
    grid->addWidget(m_wystawil, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Dokument handlowy:"), head), 3, 2);
    grid->addWidget(m_dokPotw, 3, 3, 1, 3);
    root->addWidget(head);

    m_pages = new QTabWidget(this);
    // --- lines
    auto* linesPage = new QWidget(m_pages);
    auto* lp = new QVBoxLayout(linesPage);
    auto* panel = new QGroupBox(QStringLiteral("Pozycja"), linesPage);
    auto* pg = new QGridLayout(panel);
    m_szukaj = new QLineEdit(panel);
    m_szukaj->setObjectName(QStringLiteral("edtSzukaj"));
    m_szukaj->setPlaceholderText(QStringLiteral("Szukaj towaru (nazwa, symbol, PKWiU)"));
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(200);
    connect(m_searchTimer, &QTimer::timeout, this, &TfrmStorageDok::search);
    // Each keystroke that leaves at least three characters restarts the 200 ms timer, so the
    // search runs once typing pauses. Shortening the text does not stop a timer already running;
    // search() tests the length again for that case.
    connect(m_szukaj, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.size() > 2)
            m_searchTimer->start();
    });
    auto* next = new QPushButton(QStringLiteral("&Następny"), panel);
    next->setObjectName(QStringLiteral("btnNastepny"));
    connect(next, &QPushButton::clicked, this, &TfrmStorageDok::searchNext);
    m_browse = new QPushButton(IsIssueKind(m_kind) ? QStringLiteral("Magazyn...") : QStringLiteral("Katalog..."), panel);
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    connect(m_browse, &QPushButton::clicked, this, [this] {
        // Issuing documents choose from the warehouse stock, the other kinds from the goods
        // catalogue. A picker that was not supplied makes the button do nothing, and an id of zero
        // or less leaves the panel as it was.
        const auto& pick = IsIssueKind(m_kind) ? m_env.PickStore : m_env.PickCatalog;
        if (!pick)
            return;
        const int id = pick(m_panelTowId);
        if (id > 0)
            FillPanelFromGoods(id, true);
    });
    m_towInfo = new QLabel(QStringLiteral("(nie wybrano towaru)"), panel);
    m_towInfo->setObjectName(QStringLiteral("lblTowar"));
    m_ilosc = new QLineEdit(panel);
    m_ilosc->setObjectName(QStringLiteral("edtIlosc"));
    m_stawka = new QComboBox(panel);
    m_stawka->setObjectName(QStringLiteral("cmbStawka"));
    connect(m_stawka, &QComboBox::currentIndexChanged, this, [this] { rateChanged(); });
    m_netto = new QLineEdit(panel);
    m_netto->setObjectName(QStringLiteral("edtNetto"));
    connect(m_netto, &QLineEdit::textEdited, this, [this] { netEdited(); });
    m_brutto = new QLineEdit(panel);
    m_brutto->setObjectName(QStringLiteral("edtBrutto"));
    connect(m_brutto, &QLineEdit::textEdited, this, [this] { grossEdited(); });
    m_place = new QLineEdit(panel);
    m_place->setMaxLength(30);
    m_package = new QLineEdit(panel);
    m_package->setMaxLength(30);
    m_serial = new QLineEdit(panel);
    m_serial->setMaxLength(50);
    m_hasProd = new QCheckBox(QStringLiteral("Data produkcji"), panel);
    m_prodDate = DateBox(panel, "dtpProd");
    m_hasTerm = new QCheckBox(QStringLiteral("Data ważności"), panel);
    m_termDate = DateBox(panel, "dtpTerm");
    auto* save = new QPushButton(QStringLiteral("Zapisz"), panel);
    save->setObjectName(QStringLiteral("btnZapisz"));
    connect(save, &QPushButton::clicked, this, [this] { SavePanel(); });
    pg->addWidget(m_szukaj, 0, 0, 1, 3);
    pg->addWidget(next, 0, 3);
    pg->addWidget(m_browse, 0, 4);
    pg->addWidget(m_towInfo, 1, 0, 1, 5);
    pg->addWidget(new QLabel(QStringLiteral("Ilość:"), panel), 2, 0);
    pg->addWidget(m_ilosc, 2, 1);
    pg->addWidget(new QLabel(QStringLiteral("Stawka VAT:"), panel), 2, 2);
    pg->addWidget(m_stawka, 2, 3, 1, 2);
    pg->addWidget(new QLabel(QStringLiteral("Cena netto:"), panel), 3, 0);
    pg->addWidget(m_netto, 3, 1);
    pg->addWidget(new QLabel(QStringLiteral("Cena brutto:"), panel), 3, 2);
    pg->addWidget(m_brutto, 3, 3, 1, 2);
    pg->addWidget(new QLabel(QStringLiteral("Położenie:"), panel), 4, 0);
    pg->addWidget(m_place, 4, 1);
    pg->addWidget(new QLabel(QStringLiteral("Opakowanie:"), panel), 4, 2);
    pg->addWidget(m_package, 4, 3, 1, 2);
    pg->addWidget(new QLabel(QStringLiteral("Numer serii:"), panel), 5, 0);
    pg->addWidget(m_serial, 5, 1);
    pg->addWidget(m_hasProd, 6, 0);
    pg->addWidget(m_prodDate, 6, 1);
    pg->addWidget(m_hasTerm, 6, 2);
    pg->addWidget(m_termDate, 6, 3);
    pg->addWidget(save, 6, 4);
    lp->addWidget(panel);
    auto* listRow = new QHBoxLayout;
    m_list = new QListWidget(linesPage);
    m_list->setObjectName(QStringLiteral("lstPozycje"));
    m_list->setAlternatingRowColors(true);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { EditLine(m_list->currentRow()); });
    listRow->addWidget(m_list, 1);
    auto* lineButtons = new QVBoxLayout;
    // The lambda captures locals by reference, so it may be used only inside buildUi(). The
    // handler `fn` is copied into the connection and lives on with it.
    auto addButton = [&](const QString& caption, const char* name, std::function<void()> fn) {
        auto* b = new QPushButton(caption, linesPage);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, fn);
        lineButtons->addWidget(b);
    };
    // currentRow() is -1 when nothing is selected; EditLine(), DeleteLine() and MoveLine() all
    // return early for a negative row.
    addButton(QStringLiteral("Zmień..."), "btnZmien", [this] { EditLine(m_list->currentRow()); });
    addButton(QStringLiteral("Usuń..."), "btnUsun", [this] { DeleteLine(m_list->currentRow()); });
    addButton(QStringLiteral("W górę"), "btnWGore", [this] { MoveLine(m_list->currentRow(), -1); });
    addButton(QStringLiteral("W dół"), "btnWDol", [this] { MoveLine(m_list->currentRow(), 1); });
    lineButtons->addStretch(1);
    listRow->addLayout(lineButtons);
    lp->addLayout(listRow, 1);
    m_pages->addTab(linesPage, QStringLiteral("Pozycje"));

    // --- counterparty
    m_partyPage = new QWidget(m_pages);
    auto* pf = new QFormLayout(m_partyPage);
    auto* partyButtons = new QHBoxLayout;
    auto* pick = new QPushButton(QStringLiteral("&Pobierz..."), m_partyPage);
    pick->setObjectName(QStringLiteral("btnPobierzKontr"));
    pick->setEnabled(bool(m_env.SelectCustomer));
    connect(pick, &QPushButton::clicked, this, &TfrmStorageDok::PickCustomer);
    auto* fresh = new QPushButton(QStringLiteral("&Nowy"), m_partyPage);
    fresh->setObjectName(QStringLiteral("btnNowyKontr"));
    connect(fresh, &QPushButton::clicked, this, &TfrmStorageDok::NewCustomer);
    m_partyId = new QLabel(QStringLiteral("ID: (nowy)"), m_partyPage);
    partyButtons->addWidget(pick);
    partyButtons->addWidget(fresh);
    partyButtons->addWidget(m_partyId);
    partyButtons->addStretch(1);
    pf->addRow(partyButtons);
    m_partyName = new QLineEdit(m_partyPage);
    m_partyName->setObjectName(QStringLiteral("edtKontrNazwa"));
    connect(m_partyName, &QLineEdit::textEdited, this, [this](const QString& t) { m_dok.Kontrahent().SetName(t); });
    m_partyAddress = new QLineEdit(m_partyPage);
    m_partyAddress->setObjectName(QStringLiteral("edtKontrAdres"));
    connect(m_partyAddress, &QLineEdit::textEdited, this, [this](const QString& t) { m_dok.Kontrahent().SetAddress(t); });
    m_partyNip = new QLineEdit(m_partyPage);
    m_partyNip->setObjectName(QStringLiteral("edtKontrNip"));
    connect(m_partyNip, &QLineEdit::textEdited, this, [this](const QString& t) { m_dok.Kontrahent().SetNIP(t); });
    m_partyCountry = new QComboBox(m_partyPage);
    m_partyCountry->setObjectName(QStringLiteral("cmbKontrKraj"));
    m_partyCountry->addItems(CountryItems());
    connect(m_partyCountry, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Takes the country code from the first two characters of the item text, so each entry of
        // CountryItems() has to begin with its code. No selection stores an empty code.
        if (!m_opening)
            m_dok.Kontrahent().SetCountryCode(i < 0 ? QString() : m_partyCountry->itemText(i).left(2));
    });
    pf->addRow(QStringLiteral("Nazwa:"), m_partyName);
    pf->addRow(QStringLiteral("Adres:"), m_partyAddress);
    pf->addRow(QStringLiteral("NIP:"), m_partyNip);
    pf->addRow(QStringLiteral("Kraj:"), m_partyCountry);
    m_pages->addTab(m_partyPage, QStringLiteral("Kontrahent"));
    root->addWidget(m_pages, 1);

    auto* remarksRow = new QHBoxLayout;
    remarksRow->addWidget(new QLabel(QStringLiteral("Uwagi:"), this));
    m_uwagi = new QPlainTextEdit(this);
    m_uwagi->setObjectName(QStringLiteral("memUwagi"));
    m_uwagi->setMaximumHeight(60);
    connect(m_uwagi, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_opening)
            m_dok.SetUwagi(m_uwagi->toPlainText());
    });
    remarksRow->addWidget(m_uwagi, 1);
    root->addLayout(remarksRow);

    auto* buttons = new QDialogButtonBox(this);
    m_done = buttons->addButton(QStringLiteral("&Gotowe"), QDialogButtonBox::AcceptRole);
    m_done->setObjectName(QStringLiteral("btnGotowe"));
    // Enter serves the search box and the entry panel in this dialog, so neither closing button is
    // an auto-default button that would take the key.
    m_done->setAutoDefault(false);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnAnuluj"));
    cancel->setAutoDefault(false);
    disconnect(buttons, nullptr, this, nullptr);
    // The button is wired to Gotowe() rather than accept(), because the dialog may close as
    // accepted only after the document has passed its check and been stored.
    connect(m_done, &QPushButton::clicked, this, [this] { Gotowe(); });
    connect(cancel, &QPushButton::clicked, this, &TfrmStorageDok::reject);
    InstallHelp(this, &m_env.Hooks, QStringLiteral("Magazyn"), buttons);
    root->addWidget(buttons);
    resize(860, 720);
}

// The messages and questions of this class go through here, so a handler set in Ask answers them
// all without a message box. The result is the code of the chosen button, such as mrYes.
int TfrmStorageDok::ask(const QString& msg, int type, int buttons)
{
    if (Ask)
        return Ask(msg, type, buttons);
    return bsMessageDlg(msg, TMsgDlgType(type), windowTitle(), TMsgDlgButtons(buttons), this);
}

// Prepares the dialog for a new document of kind m_kind. The order matters: the document is
// cleared first, then the combos are filled under m_opening, then the warehouse is chosen, and the
// modified flag is reset last.
void TfrmStorageDok::Open()
{
    m_opening = true;
    m_dok.Clear();
    m_dok.SetMagDokTyp(m_kind);
    setWindowTitle(QStringLiteral("Nowy dokument: ") + StorDokTypName(m_kind));
    TVariableList* db = m_env.DbMain;
    // The warehouse used last is proposed. If it is not set or no longer in the list,
    // PrepareStorageCombo() picks the first one.
    if (db && db->Exists(Stng::DefaultStoreID) && !db->IsEmpty(Stng::DefaultStoreID))
        m_dok.Magazyn().SetID(db->GetInt(Stng::DefaultStoreID));
    m_waluta->clear();
    m_waluta->addItems(GetAllWal(m_env.Db));
    m_stawka->clear();
    std::vector<TVatRateRow> rows = VatRates().Rows();
    // Sorts a copy of the rate table from the highest rate down, so 0.08, 0.23, 0.05 are listed as
    // 0.23, 0.08, 0.05. The stable sort keeps rows with equal rates in their table order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Stawka > b.Stawka; });
    // The rate is kept as its raw integer, so findData() can later match it exactly, with no
    // rounding or text parsing involved.
    for (const TVatRateRow& row : rows)
        if (row.Enabled)
            m_stawka->addItem(RateCaption(row), QVariant::fromValue<qlonglong>(row.Stawka.raw()));
    m_dok.SetWystawil(dbStr(db, Stng::SprzedWystawil));
    m_dok.Kontrahent().ID = -1;
    // Has to follow the loading of the rates: the first item added to an empty combo becomes
    // current, which runs rateChanged() and writes a price into the panel.
    clearPanel();
    const int chosen = PrepareStorageCombo(m_store, m_env.Db, m_dok.Magazyn().ID());
    m_opening = false;
    // PrepareStorageCombo() blocked the combo's signals, so the choice is applied by hand.
    // ChooseStore() reads the warehouse's data into the document and decides whether the document
    // may be finished.
    if (chosen > 0)
        ChooseStore(m_store->currentIndex());
    else {
        // With no warehouse to post to, the document gets no number and cannot be finished.
        m_dok.Num_num = 0;
        m_dok.SetNumer(QString());
        m_done->setEnabled(false);
    }
    m_opening = true;
    if (!HasCounterparty(m_kind))
        m_dok.Kontrahent().ID = -1;
    // Index 1 is the counterparty page, because buildUi() adds the lines page first. Moving or
    // inserting tabs there means changing this index.
    m_pages->setTabVisible(1, HasCounterparty(m_kind));
    showDok();
    m_opening = false;
    // The offer to load the goods table is made only if ChooseStore() left the finish button
    // enabled, so a warehouse that already has documents is not asked about.
    if (m_kind == mdBO && m_done->isEnabled() &&
        ask(QStringLiteral("Czy chcesz załadować dane z tabeli towarów automatycznie? \r\nUwaga! Zostaną wczytane towary, "
                           "których ilość jest większa od zera. Dane będzie można jeszcze skorygować."),
            mtConfirmation, mbYesNo) == mrYes) {
        LoadOpeningBalanceLines(m_env.Db, m_dok);
        refreshList();
    }
    // The defaults and loaded lines are not the user's changes. Without this reset, closing an
    // untouched dialog could ask whether to drop them.
    m_dok.SetModified(false);
}

// Moves the document to the warehouse at `index` and remembers it as the default for the next
// document. No selection counts as warehouse 0, which cannot be finished.
void TfrmStorageDok::ChooseStore(int index)
{
    const int key = index < 0 ? 0 : m_store->itemData(index).toInt();
    m_dok.Magazyn().SetID(key);
    if (TVariableList* db = m_env.DbMain) {
        db->SetInt(Stng::DefaultStoreID, key);
        try {
            db->Save();
        } catch (const KvError&) {
            // Remembered state only.
        }
    }
    try {
        ReadStorageData(m_env.Db, m_dok);
        m_done->setEnabled(key > 0);
        const int docs = key > 0 ? CountStorDocs(m_env.Db, key) : 0;
        const bool wasOpening = m_opening;
        m_opening = true;
        showDok();
        m_opening = wasOpening;
        // An opening balance is allowed only in a warehouse with no documents, and any other kind
        // needs at least one to exist. With 3 documents an opening balance is refused; with none,
        // everything but an opening balance is. The dialog stays open after a refusal, so another
        // warehouse can be chosen.
        if (key > 0 && docs > 0 && m_kind == mdBO) {
            ask(OpeningBalanceRefusal(), mtInformation, mbOK);
            m_done->setEnabled(false);
        } else if (key > 0 && docs == 0 && m_kind != mdBO) {
            ask(EmptyWarehouseRefusal(), mtInformation, mbOK);
            m_done->setEnabled(false);
        }
    } catch (const KvError& e) {
        ask(e.message(), mtError, mbOK);
    }
}

// Copies the document into the widgets, leaving the entry panel alone. The earlier value of
// m_opening is put back rather than cleared, because callers such as Open() are still filling the
// dialog when this returns.
void TfrmStorageDok::showDok()
{
    const bool was = m_opening;
    m_opening = true;
    m_waluta->setEditText(m_dok.Waluta());
    m_kurs->setText(m_dok.Kurs().toString(4, QLatin1Char(',')));
    m_tabela->setText(m_dok.TabelaWalut().isEmpty()
                          ? QString()
                          : m_dok.TabelaWalut() + QStringLiteral(" (") + m_dok.DataWaluty().toString(QStringLiteral("yyyy-MM-dd")) +
                                QLatin1Char(')'));
    m_numer->setText(m_dok.Numer());
    m_dataWyst->setDate(m_dok.DataWyst());
    m_dataCzyn->setDate(m_dok.DataCzynnosci());
    m_wystawil->setText(m_dok.Wystawil());
    m_dokPotw->setText(m_dok.DokumentPotw());
    // setPlainText() resets the cursor and the undo history, so it is skipped when the text is
    // already the same.
    if (m_uwagi->toPlainText() != m_dok.Uwagi())
        m_uwagi->setPlainText(m_dok.Uwagi());
    showParty();
    refreshList();
    m_opening = was;
}

void TfrmStorageDok::showParty()
{
    const bool was = m_opening;
    m_opening = true;
    const TKontrahent& k = m_dok.Kontrahent();
    m_partyId->setText(k.ID > 0 ? QStringLiteral("ID: %1").arg(k.ID) : QStringLiteral("ID: (nowy)"));
    m_partyName->setText(k.Name());
    m_partyAddress->setText(k.Address());
    m_partyNip->setText(k.NIP());
    // The tax number can be edited only while the party has no id. NewCustomer() drops the id and
    // so unlocks the field.
    m_partyNip->setEnabled(k.ID <= 0);
    int country = -1;
    // An empty code is ruled out explicitly because startsWith() is true for an empty string and
    // would select the first country. When nothing matches, the index stays -1 and the box shows
    // no selection.
    for (int i = 0; i < m_partyCountry->count(); ++i)
        if (!k.CountryCode().isEmpty() && m_partyCountry->itemText(i).startsWith(k.CountryCode())) {
            country = i;
            break;
        }
    m_partyCountry->setCurrentIndex(country);
    m_opening = was;
}

// Replaces the document's counterparty with one the user selects. An id of zero or less means that
// no one was chosen.
void TfrmStorageDok::PickCustomer()
{
    if (!m_env.SelectCustomer)
        return;
    const int id = m_env.SelectCustomer(m_dok.Kontrahent().ID);
    if (id <= 0)
        return;
    // The record is loaded into a local object first, so a load that fails leaves the counterparty
    // in the document unchanged.
    TKontrahent chosen;
    if (m_env.LoadCustomer && m_env.LoadCustomer(id, chosen)) {
        TKontrahent& k = m_dok.Kontrahent();
        k.ID = id;
        k.SetName(chosen.Name());
        k.SetAddress(chosen.Address());
        k.SetNIP(chosen.NIP());
        // A customer stored without a country is taken as Polish.
        k.SetCountryCode(chosen.CountryCode().isEmpty() ? QStringLiteral("PL") : chosen.CountryCode());
    }
    showParty();
}

// Detaches the counterparty from its stored record but keeps the name, address and other data as a
// starting point. The id is assigned directly, not through a setter, so the change is reported by
// hand.
void TfrmStorageDok::NewCustomer()
{
    m_dok.Kontrahent().ID = -1;
    m_dok.Changed();
    showParty();
}

// Asks for the exchange rate of the typed currency on the issue date. A request still held in
// m_rateRequest makes further clicks do nothing, so only one lookup runs at a time.
void TfrmStorageDok::FetchRate()
{
    if (!m_env.FetchRate || m_rateRequest)
        return;
    const QString waluta = m_waluta->currentText().trimmed().toUpper();
    StartRequest<TRateReply>(
        m_rateRequest, [&](TRateDone done) { return m_env.FetchRate(waluta, m_dok.DataWyst(), std::move(done)); },
        [this](const TRateReply& r) {
            if (!r.Ok) {
                ask(r.Message, mtError, mbOK);
                return;
            }
            // The rate, its table number and its date are replaced together, so the label beside
            // the rate names the table it came from. A failed reply returns earlier and leaves all
            // three as they were.
            m_dok.SetKurs(r.Rate.Kurs);
            m_dok.SetTabelaWalut(r.Rate.Tabela);
            m_dok.SetDataWaluty(r.Rate.Data);
            showDok();
        });
}

// --- the entry panel ---------------------------------------------------------------------------

void TfrmStorageDok::clearPanel()
{
    // A row of -1 makes the next save append a line instead of overwriting one, and a goods id of
    // -1 makes SavePanel() refuse until goods are chosen.
    m_editRow = -1;
    m_panelTowId = -1;
    m_towSymbol.clear();
    m_towNazwa.clear();
    m_towJm.clear();
    m_towInfo->setText(QStringLiteral("(nie wybrano towaru)"));
    m_ilosc->clear();
    m_netto->clear();
    m_brutto->clear();
    // Clearing the boxes by code does not raise textEdited, so the price held behind them has to
    // be reset separately.
    m_cena = Money();
    m_isBrutto = false;
    m_place->clear();
    m_package->clear();
    m_serial->clear();
    m_hasProd->setChecked(false);
    m_hasTerm->setChecked(false);
    m_prodDate->setDate(QDate::currentDate());
    m_termDate->setDate(QDate::currentDate());
}

// Turns the raw integer kept in the combo back into a rate; with nothing selected the rate is
// zero.
Money TfrmStorageDok::rate() const
{
    return m_stawka->currentIndex() < 0 ? Money() : Money::fromRaw(m_stawka->currentData().toLongLong());
}

// The price typed last is the one that counts: m_cena holds it and m_isBrutto tells which box it
// came from, while the other box is only derived. At a rate of 0.23, a net price of 10,00 shows
// 1.23 * 10 = 12,30 gross. Text that is not a number counts as zero.
void TfrmStorageDok::netEdited()
{
    bool ok = false;
    const Money v = FieldMoney(m_netto, &ok);
    m_isBrutto = false;
    m_cena = ok ? v : Money();
    m_brutto->setText(moneyText(RoundToGrosz((Money::fromUnits(1) + ClampRate(rate())) * m_cena)));
}

// The reverse of netEdited(): 100,00 gross at 0.23 gives 100 / 1.23 = 81,30 net after rounding.
// setText() does not raise textEdited, so the two handlers do not set each other off.
void TfrmStorageDok::grossEdited()
{
    bool ok = false;
    const Money v = FieldMoney(m_brutto, &ok);
    m_isBrutto = true;
    m_cena = ok ? v : Money();
    m_netto->setText(moneyText(RoundToGrosz(m_cena / (Money::fromUnits(1) + ClampRate(rate())))));
}

// A new rate keeps the price the user entered and recalculates the other one. With 100,00 net,
// going from 0.23 to 0.08 changes the gross price from 123,00 to 108,00; with a gross price
// entered, the net price moves instead.
void TfrmStorageDok::rateChanged()
{
    const Money r = Money::fromUnits(1) + ClampRate(rate());
    if (m_isBrutto)
        m_netto->setText(moneyText(RoundToGrosz(m_cena / r)));
    else
        m_brutto->setText(moneyText(RoundToGrosz(r * m_cena)));
}

// Puts a goods item into the panel with quantity 1. Searching passes `withPrice` as false, which
// leaves the prices and the VAT rate alone, while the picker passes true. m_editRow is not
// touched, so choosing goods while a line is being edited replaces the goods of that line on
// saving. An item that cannot be loaded leaves the panel unchanged.
void TfrmStorageDok::FillPanelFromGoods(int towId, bool withPrice)
{
    std::optional<TGoods> g;
    try {
        g = LoadGoods(m_env.Db, towId);
    } catch (const KvError& e) {
        ask(e.message(), mtError, mbOK);
        return;
    }
    if (!g)
        return;
    m_panelTowId = g->id;
    m_towSymbol = g->symbol;
    m_towNazwa = g->nazwa;
    m_towJm = g->jm;
    // The three texts go into a single arg() call, so a "%1" inside a goods name is not mistaken
    // for a placeholder.
    m_towInfo->setText(QStringLiteral("[ID:%1] %2 %3 (%4)").arg(g->id).arg(g->symbol, g->nazwa, g->jm));
    m_ilosc->setText(QStringLiteral("1"));
    if (withPrice)
        fillPrice(g->id);
    m_ilosc->setFocus();
    m_ilosc->selectAll();
}

// Proposes a price and VAT rate from the item's price list. A failed read or an empty list is
// passed over in silence, because the price can still be typed.
void TfrmStorageDok::fillPrice(int towId)
{
    QList<TGoodsPrice> prices;
    try {
        prices = LoadGoodsPrices(m_env.Db, towId);
    } catch (const KvError&) {
        return;
    }
    if (prices.isEmpty())
        return;
    // The row in the document's currency, else the first.
    TGoodsPrice p = prices.first();
    for (const TGoodsPrice& r : prices)
        if (r.waluta == m_dok.Waluta()) {
            p = r;
            break;
        }
    // The VAT rate is taken over even if the price turns out to be unusable below. Signals are
    // blocked because rateChanged() would recalculate from the previous price still in m_cena.
    const int rateIndex = m_stawka->findData(QVariant::fromValue<qlonglong>(p.stawkaVat.raw()));
    if (rateIndex >= 0) {
        QSignalBlocker block(m_stawka);
        m_stawka->setCurrentIndex(rateIndex);
    }
    // Only PLN prices can be converted, since the document's rate is used as PLN per unit of its
    // currency. A price in a third currency is left out.
    if (p.waluta != m_dok.Waluta() && p.waluta != QLatin1String("PLN"))
        return;
    Money price = p.jestBrutto ? p.Brutto() : p.Netto();
    if (p.waluta != m_dok.Waluta()) {
        // A PLN price for a foreign-currency document needs the document's rate; without one
        // there is nothing to divide by and the price stays for the user to type.
        if (m_dok.Kurs() <= Money())
            return;
        // With a rate of 4.30, a PLN price of 430,00 becomes 100,00 in the document's currency.
        price = RoundToGrosz(price / m_dok.Kurs());
    }
    // SavePanel() stores m_cena, not the text of the boxes, so decimals beyond the two shown are
    // kept until the user edits a price.
    m_cena = price;
    m_isBrutto = p.jestBrutto;
    const Money r = Money::fromUnits(1) + ClampRate(rate());
    if (m_isBrutto) {
        m_brutto->setText(moneyText(price));
        m_netto->setText(moneyText(RoundToGrosz(price / r)));
    } else {
        m_netto->setText(moneyText(price));
        m_brutto->setText(moneyText(RoundToGrosz(r * price)));
    }
}

// Finds goods by the typed text and shows the first match. The old matches are dropped before
// anything else, so after a short text or a failed query searchNext() has nothing stale to step
// through.
void TfrmStorageDok::search()
{
    const QString text = m_szukaj->text().trimmed();
    m_matches.clear();
    m_matchIndex = 0;
    if (text.size() <= 2)
        return;
    try {
        m_matches = FindGoods(m_env.Db, text);
    } catch (const KvError& e) {
        ask(e.message(), mtError, mbOK);
        return;
    }
    if (!m_matches.isEmpty())
        FillPanelFromGoods(m_matches.first(), false);
    // FillPanelFromGoods() moves the focus to the quantity; it is brought back so the user can go
    // on typing the search text.
    m_szukaj->setFocus();
}

void TfrmStorageDok::searchNext()
{
    if (m_matches.isEmpty())
        return;
    // Steps through the matches in a circle: with three of them the index goes 0, 1, 2, 0. The
    // check for an empty list above also prevents a division by zero here.
    m_matchIndex = (m_matchIndex + 1) % int(m_matches.size());
    FillPanelFromGoods(m_matches.at(m_matchIndex), false);
}

// Writes the panel into the line being edited, or into a new line when m_editRow is -1, then
// empties the panel for the next entry. Returns false, with the panel kept as typed, when no goods
// are chosen or the quantity is not a number above zero.
bool TfrmStorageDok::SavePanel()
{
    if (m_panelTowId <= 0) {
        ask(QStringLiteral("Najpierw wybierz towar."), mtInformation, mbOK);
        return false;
    }
    bool ok = false;
    const double ilosc = QString(m_ilosc->text()).replace(QLatin1Char(','), QLatin1Char('.')).replace(QLatin1Char(' '), QString()).toDouble(&ok);
    if (!ok || ilosc <= 0) {
        ask(FieldNumberMessage(QStringLiteral("Ilość")), mtInformation, mbOK);
        m_ilosc->setFocus();
        return false;
    }
    TTowarMag* t = m_editRow >= 0 ? m_dok.Line(m_editRow) : nullptr;
    if (!t) {
        t = m_dok.AddLine();
        m_editRow = m_dok.Towary().Count() - 1;
    }
    t->SetSymbol(m_towSymbol);
    t->SetNazwa(1, m_towNazwa);
    t->SetJM(1, m_towJm);
    t->SetTowID(m_panelTowId);
    t->SetIsService(false);
    t->SetIlosc(ilosc);
    t->SetCena(m_cena);
    t->SetIsCenaBrutto(m_isBrutto);
    t->SetStawkaVat(rate());
    t->Place = m_place->text().trimmed();
    t->Package = m_package->text().trimmed();
    t->SerialNum = m_serial->text().trimmed();
    // An unticked box stores an invalid date, which EditLine() later shows as unticked again.
    t->ProdDate = m_hasProd->isChecked() ? m_prodDate->date() : QDate();
    t->TermDate = m_hasTerm->isChecked() ? m_termDate->date() : QDate();
    // The place, package, serial number and dates are assigned directly to the line, so the
    // document is told of the change here.
    m_dok.Changed();
    // The row is saved because clearPanel() resets m_editRow, yet the list should select the line
    // just written.
    const int row = m_editRow;
    clearPanel();
    refreshList(row);
    m_szukaj->setFocus();
    m_szukaj->selectAll();
    return true;
}

// Loads a line into the panel for editing. The line itself stays as it is until SavePanel()
// overwrites it, so choosing another line before that drops the edits.
void TfrmStorageDok::EditLine(int row)
{
    TTowarMag* t = row >= 0 ? m_dok.Line(row) : nullptr;
    if (!t)
        return;
    m_editRow = row;
    m_panelTowId = t->TowID();
    m_towSymbol = t->Symbol();
    m_towNazwa = t->Nazwa1();
    m_towJm = t->JM1();
    m_towInfo->setText(QStringLiteral("%1. [ID:%2] %3 %4 (%5)").arg(row + 1).arg(t->TowID()).arg(t->Symbol(), t->Nazwa1(), t->JM1()));
    // Up to 12 significant digits without trailing zeros: 1.5 shows as "1,5" and 2 as "2".
    m_ilosc->setText(QString::number(t->Ilosc(), 'g', 12).replace(QLatin1Char('.'), QLatin1Char(',')));
    {
        // Without the block, rateChanged() would run while m_cena still held the price of the
        // previous entry.
        QSignalBlocker block(m_stawka);
        m_stawka->setCurrentIndex(m_stawka->findData(QVariant::fromValue<qlonglong>(t->StawkaVat().raw())));
    }
    m_cena = t->Cena();
    m_isBrutto = t->IsCenaBrutto();
    const Money r = Money::fromUnits(1) + ClampRate(rate());
    if (m_isBrutto) {
        m_brutto->setText(moneyText(m_cena));
        m_netto->setText(moneyText(RoundToGrosz(m_cena / r)));
    } else {
        m_netto->setText(moneyText(m_cena));
        m_brutto->setText(moneyText(RoundToGrosz(r * m_cena)));
    }
    m_place->setText(t->Place);
    m_package->setText(t->Package);
    m_serial->setText(t->SerialNum);
    // Dates up to 30 December 1899 count as not set, just like invalid ones.
    m_hasProd->setChecked(t->ProdDate.isValid() && t->ProdDate > QDate(1899, 12, 30));
    if (m_hasProd->isChecked())
        m_prodDate->setDate(t->ProdDate);
    m_hasTerm->setChecked(t->TermDate.isValid() && t->TermDate > QDate(1899, 12, 30));
    if (m_hasTerm->isChecked())
        m_termDate->setDate(t->TermDate);
    m_ilosc->setFocus();
}

// Removes a line, asking first unless `askFirst` is false.
void TfrmStorageDok::DeleteLine(int row, bool askFirst)
{
    if (row < 0 || row >= m_dok.Towary().Count())
        return;
    if (askFirst && ask(QStringLiteral("Czy usunąć wybraną pozycję z dokumentu?"), mtConfirmation, mbYesNo) != mrYes)
        return;
    m_dok.Towary().Delete(row);
    if (m_editRow == row)
        clearPanel();
    else if (m_editRow > row)
        --m_editRow;
    // Selects the line that moved up into the gap, or the last one if the end was deleted.
    // Deleting row 2 of 0 to 2 selects row 1, and an emptied list gives -1, which selects nothing.
    refreshList(std::min(row, m_dok.Towary().Count() - 1));
}

// Moves a line by `delta` rows; a move past either end does nothing. The edited row follows its
// line: it moves along with it, or takes the vacated place when its line was the one passed. That
// exchange is right for steps of one, which is what the buttons use.
void TfrmStorageDok::MoveLine(int row, int delta)
{
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= m_dok.Towary().Count())
        return;
    m_dok.Towary().Move(row, to);
    if (m_editRow == row)
        m_editRow = to;
    else if (m_editRow == to)
        m_editRow = row;
    refreshList(to);
}

// First text row of a list entry, as in "1. [ID:12] ABC (name)". The id is left out when it is not
// positive, and the name stands without parentheses when there is no symbol.
QString TfrmStorageDok::LineTitle(int row) const
{
    const TTowar* t = m_dok.Towary().Item(row);
    QString title = QString::number(row + 1) + QStringLiteral(". ");
    QString keyPart;
    if (t->TowID() > 0)
        keyPart = QStringLiteral("[ID:%1] ").arg(t->TowID());
    // The name is shortened to what the id and symbol leave of 80 characters, but never below a
    // limit of 24. For "[ID:12] " and symbol "ABC" that is 80 - 8 - (3 + 5) = 64.
    int w = 80 - int(keyPart.size());
    if (!t->Symbol().isEmpty())
        w -= int(t->Symbol().size()) + 5;
    w = std::max(w, 24);
    QString body = t->Symbol();
    const QString name = ShortenText(t->Nazwa1(), w);
    if (!body.isEmpty() && !name.isEmpty())
        body += QStringLiteral(" (") + name + QLatin1Char(')');
    else if (body.isEmpty())
        body = name;
    if ((keyPart + body).trimmed().isEmpty())
        return title + QStringLiteral("[Towar bez nazwy]");
    return title + keyPart + body;
}

// Second text row of a list entry: quantity, unit, net price, net value, package and serial
// number. The quantity is rounded to two decimals for display only, so 2.5 appears as "2,50" while
// the line keeps its exact value.
QString TfrmStorageDok::LineCaption(int row) const
{
    const auto* t = m_dok.Line(row);
    const TCurrencyFormat fmt = m_dok.WalutaFormat();
    return QStringLiteral("\t %1 %2 ˣ %3 (%4)\t Opakow. %5 \t Numer ser. %6 ")
        .arg(QString::number(t->Ilosc(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')), t->JM1(),
             FormatAmount(false, true, false, t->CenaNetto(), fmt), FormatAmount(false, true, false, t->WartoscNetto(false), fmt),
             t->Package, t->SerialNum);
}

// Rebuilds the whole list, with one item per document line, so a list row can be used directly as
// a line index. Clearing loses the selection, so callers pass the row to select; one outside the
// list selects nothing.
void TfrmStorageDok::refreshList(int current)
{
    m_list->clear();
    for (int i = 0; i < m_dok.Towary().Count(); ++i)
        m_list->addItem(LineTitle(i) + QLatin1Char('\n') + LineCaption(i));
    if (current >= 0 && current < m_list->count())
        m_list->setCurrentRow(current);
}

// Finishes the document. CheckStorDok() answers with the reason for a refusal, or an empty text
// when there is none. A refusal or a failed store shows its message and leaves the dialog open
// with the document intact, so the user can correct it and try again.
bool TfrmStorageDok::Gotowe()
{
    // The window's own fields may hold what the user typed last.
    m_dok.SetUwagi(m_uwagi->toPlainText());
    const QString refusal = CheckStorDok(m_dok);
    if (!refusal.isEmpty()) {
        ask(refusal, mtWarning, mbOK);
        return false;
    }
    try {
        TStorDokStore store(m_env.Db, m_env.UserId);
        store.Store(m_dok);
    } catch (const KvError& e) {
        ask(e.message(), mtError, mbOK);
        return false;
    }
    // The dialog is closed before the printout is shown. The document is a member of the dialog,
    // so it can still be passed on after done().
    done(QDialog::Accepted);
    if (m_env.ShowPrintout)
        m_env.ShowPrintout(m_dok);
    return true;
}

// Escape and the window's close button also end up here through QDialog, so unsaved changes are
// asked about however the dialog is cancelled. Any answer but yes keeps it open.
void TfrmStorageDok::reject()
{
    if (m_dok.Modified() &&
        ask(QStringLiteral("W dokumencie %1 zostały wykonane zmiany.\r\nCzy na pewno chcesz zamknąć dokument?").arg(windowTitle()),
            mtConfirmation, mbYesNo) != mrYes)
        return;
    QDialog::reject();
}

// Plain Enter that reaches the dialog is consumed here, so QDialog cannot press a default button
// with it. In the search box it searches at once, in the quantity and price boxes it saves the
// panel, and elsewhere it does nothing.
void TfrmStorageDok::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        if (m_szukaj->hasFocus()) {
            // Stops the pending delayed search, which would otherwise repeat this one and fill the
            // panel a second time.
            m_searchTimer->stop();
            search();
        } else if (m_ilosc->hasFocus() || m_netto->hasFocus() || m_brutto->hasFocus()) {
            SavePanel();
        }
        return;
    }
    QDialog::keyPressEvent(e);
}
