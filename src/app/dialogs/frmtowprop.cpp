/*
 * Lets the user edit a goods record with its prices and its translated names, and also serves as a
 * picker or viewer of prices. One dialog holds the record and two grids, and opens two smaller
 * dialogs for one price and one translation. The price dialog writes to the database itself, while
 * the translation dialog hands its values back to be stored. Prices and names refer to the
 * record's key, so a new record is saved before either is added. Two mode flags, set before prices
 * are loaded, decide what OK, Enter and leaving a page do.
 */
#include "app/dialogs/frmtowprop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/docwindow/dokdialogenv.h"
#include "app/docwindow/frmdoktowary.h"
#include "app/widgets/messagedlg.h"
#include "document/currencyformat.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "document/variablelist.h"
#include "document/vatrates.h"
#include "storage/dbtransaction.h"
#include "masterdata/dictionaries.h"
#include "masterdata/doklists.h"

namespace {

QString quantityText(const std::optional<double>& v)
{
    return v ? ShortDecimal(*v) : QString();
}

// An empty box is no figure; text that is not a number is refused by the caller.
std::optional<double> quantityOf(const QLineEdit* e, bool* ok)
{
    *ok = true;
    // nullopt has two meanings here and `ok` tells them apart: an empty or blank box leaves it
    // true, text that Money cannot read sets it false. Callers therefore test `ok` before they use
    // the result.
    const QString t = e->text().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const Money m = Money::fromInput(t, ok);
    return *ok ? std::optional<double>(m.toDouble()) : std::nullopt;
}

// The highest rate first, as in the line dialog; a new row (`current` unset) takes the first.
void fillRateBox(QComboBox* box, std::optional<Money> current)
{
    box->clear();
    std::vector<TVatRateRow> rows = VatRates().Rows();
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Stawka > b.Stawka; });
    // A disabled rate is listed only when the edited price already has it; without that an old
    // price would show, and take, another rate. The item data is the raw integer of the rate,
    // which Money::fromRaw turns back.
    for (const TVatRateRow& row : rows)
        if (row.Enabled || (current && row.Stawka == *current))
            box->addItem(RateCaption(row), QVariant::fromValue<qlonglong>(row.Stawka.raw()));
    // With 23, 8 and 5 listed, a price at 8 selects index 1. A new price, or one whose rate is not
    // in the table, gets index 0, and an empty box gets -1, which the readers of this box check
    // for.
    const int i = current ? box->findData(QVariant::fromValue<qlonglong>(current->raw())) : -1;
    box->setCurrentIndex(i >= 0 ? i : (box->count() > 0 ? 0 : -1));
}

QTableWidget* grid(QWidget* parent, const QStringList& captions, const char* name)
{
    auto* g = new QTableWidget(0, int(captions.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(captions);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

void setRow(QTableWidget* g, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c)
        g->setItem(row, c, new QTableWidgetItem(cells.at(c)));
}

} // namespace

bool TGoodsEnv::Flag(const QString& name, bool fallback) const
{
    return ListBool(DbMain, name, fallback);
}

// ---------------------------------------------------------------------------------------------
// Price dialog

TfrmTowCena::TfrmTowCena(const TGoodsEnv& env, QWidget* parent) : QDialog(parent), m_env(env)
{
    setObjectName(QStringLiteral("frmTowCena"));
    m_netto = new QLineEdit(this);
    m_netto->setObjectName(QStringLiteral("edtNetto"));
    m_brutto = new QLineEdit(this);
    m_brutto->setObjectName(QStringLiteral("edtBrutto"));
    for (QLineEdit* e : {m_netto, m_brutto}) {
        e->setAlignment(Qt::AlignRight);
        connect(e, &QLineEdit::textEdited, this, [this, e] { typed(e); });
    }
    m_waluta = new QComboBox(this);
    m_waluta->setObjectName(QStringLiteral("cbxWaluta"));
    m_waluta->setEditable(true);
    m_waluta->setInsertPolicy(QComboBox::NoInsert);
    m_stawka = new QComboBox(this);
    m_stawka->setObjectName(QStringLiteral("cbxStawka"));
    connect(m_stawka, &QComboBox::activated, this, [this] { rateChanged(); });
    m_opis = new QLineEdit(this);
    m_opis->setObjectName(QStringLiteral("edtOpis"));
    m_opis->setMaxLength(100);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Netto:"), m_netto);
    form->addRow(QStringLiteral("&Brutto:"), m_brutto);
    m_walutaLabel = new QLabel(QStringLiteral("&Waluta:"), this);
    m_walutaLabel->setBuddy(m_waluta);
    form->addRow(m_walutaLabel, m_waluta);
    form->addRow(QStringLiteral("&Stawka VAT:"), m_stawka);
    form->addRow(QStringLiteral("&Opis lub uwagi do tej ceny:"), m_opis);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(OkCancelButtons(this));
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60);
}

// Loads the dialog's own copy of a price, so the caller's row is not touched. The dialog is
// reused, so the boxes are refilled on each call. The rate is settled before the amounts, because
// typed() computes the other amount from it.
void TfrmTowCena::Fill(const TGoodsPrice& price, const QString& symbol)
{
    m_price = price;
    setWindowTitle(symbol.isEmpty() ? QStringLiteral("Cena towaru") : QStringLiteral("Cena towaru: ") + symbol);
    m_waluta->clear();
    if (m_env.Db.isOpen()) {
        try {
            m_waluta->addItems(GetAllWal(m_env.Db));
        } catch (const KvError&) {
        }
    }
    const QString code = m_price.waluta.trimmed().isEmpty() ? QStringLiteral("PLN") : m_price.waluta.trimmed();
    int i = -1;
    for (int k = 0; k < m_waluta->count(); ++k)
        if (m_waluta->itemText(k).left(3) == code)
            i = k;
    m_waluta->setCurrentIndex(i);
    if (i < 0)
        m_waluta->setEditText(code);
    const bool foreign = m_env.Flag(Stng::ItfAllowForeignCurrency, true);
    if (!foreign) {
        const int pln = m_waluta->findText(QStringLiteral("PLN"), Qt::MatchStartsWith);
        m_waluta->setCurrentIndex(pln);
        if (pln < 0)
            m_waluta->setEditText(QStringLiteral("PLN"));
    }
    m_waluta->setEnabled(foreign);
    m_walutaLabel->setEnabled(foreign);
    fillRateBox(m_stawka, m_price.id < 0 ? std::nullopt : std::optional<Money>(m_price.stawkaVat));
    // The box may have settled on another rate than the price had, as it can for a new price, so
    // the record takes the rate that is shown.
    if (m_stawka->currentIndex() >= 0)
        m_price.stawkaVat = Money::fromRaw(m_stawka->currentData().toLongLong());
    m_opis->setText(m_price.opis);
    m_netto->clear();
    m_brutto->clear();
    QLineEdit* own = m_price.jestBrutto ? m_brutto : m_netto;
    own->setText(PriceText(m_price.cena));
    typed(own);
    m_netto->setFocus();
}

// Takes the amount from the edited box into the price and computes the other box from it. The
// edited side becomes the leading one in jestBrutto, so the user's own figure is kept and its
// counterpart is derived. Text that Money cannot read counts as zero. The slot hangs on
// textEdited, which setText does not emit, so filling the other box does not count as typing.
void TfrmTowCena::typed(QLineEdit* sender)
{
    if (m_cenaSender)
        return;
    m_cenaSender = sender;
    bool ok = false;
    Money v = Money::fromInput(sender->text().trimmed(), &ok);
    if (!ok)
        v = Money();
    m_price.cena = v;
    m_price.jestBrutto = sender == m_brutto;
    if (sender == m_netto)
        m_brutto->setText(PriceText(m_price.Brutto()));
    else
        m_netto->setText(PriceText(m_price.Netto()));
    m_cenaSender = nullptr;
}

// A new rate keeps the leading amount and recomputes the other: after typing a gross price the
// gross stays and the net changes, after typing a net price it is the other way round.
void TfrmTowCena::rateChanged()
{
    if (m_stawka->currentIndex() >= 0)
        m_price.stawkaVat = Money::fromRaw(m_stawka->currentData().toLongLong());
    typed(m_price.jestBrutto ? m_brutto : m_netto);
}

void TfrmTowCena::accept()
{
    // Reduces a list entry and typed text to a bare code: "EUR euro" gives "EUR", and a typed
    // "eur" gives the same.
    const QString code = m_waluta->currentText().trimmed().left(3).toUpper();
    if (code.isEmpty()) {
        bsMessageDlg(QStringLiteral("Nie wybrano żadnej waluty. Wybierz walutę z listy lub dopisz samemu oznaczenie waluty."),
                     mtInformation, windowTitle(), mbOK, this);
        m_waluta->setFocus();
        return;
    }
    m_price.waluta = code;
    m_price.opis = m_opis->text();
    if (m_stawka->currentIndex() >= 0)
        m_price.stawkaVat = Money::fromRaw(m_stawka->currentData().toLongLong());
    try {
        // The price and its currency are written in one transaction, and Commit is reached only
        // when both calls succeed. On a KvError the message is shown and the dialog stays open
        // with the user's input.
        TDbTransaction tr(m_env.Db, true);
        SaveGoodsPrice(m_env.Db, m_price);
        const bool added = AddWal(m_env.Db, code, m_env.AutoAddOther);
        tr.Commit();
        // The new currency's number format is in force from now on.
        if (added)
            InstallDictionaryServices(m_env.Db);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// Translation dialog

TfrmTowNazwa::TfrmTowNazwa(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTowNazwa"));
    m_jezyk = new QComboBox(this);
    m_jezyk->setObjectName(QStringLiteral("cbxJezyk"));
    m_jezyk->addItems({QStringLiteral("DE"), QStringLiteral("EN"), QStringLiteral("FR")});
    m_nazwa = new QLineEdit(this);
    m_nazwa->setObjectName(QStringLiteral("edtNazwa"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Język:"), m_jezyk);
    form->addRow(QStringLiteral("&Nazwa:"), m_nazwa);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(OkCancelButtons(this));
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60);
}

void TfrmTowNazwa::Fill(const TGoodsName& name, const QString& symbol)
{
    setWindowTitle(symbol.isEmpty() ? QStringLiteral("Tłumaczenie nazwy towaru")
                                    : QStringLiteral("Tłumaczenie nazwy towaru: ") + symbol);
    const int i = m_jezyk->findText(name.jezyk);
    m_jezyk->setCurrentIndex(i >= 0 ? i : 0);
    m_nazwa->setText(name.nazwa);
    m_nazwa->setFocus();
}

// This dialog writes nothing to the database; its owner reads the name here after OK and stores
// it, so the trimming decides what is stored.
TGoodsName TfrmTowNazwa::Name() const
{
    return {m_jezyk->currentText(), m_nazwa->text().trimmed()};
}

void TfrmTowNazwa::accept()
{
    if (m_nazwa->text().trimmed().isEmpty()) {
        bsMessageDlg(QStringLiteral("Nie wpisano nazwy towaru. Wpisz nazwę towaru w wybranym języku obcym."), mtInformation,
                     windowTitle(), mbOK, this);
        m_nazwa->setFocus();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// Goods dialog

TfrmTowProp::TfrmTowProp(const TGoodsEnv& env, QWidget* parent) : QDialog(parent), m_env(env)
{
    setObjectName(QStringLiteral("frmTowProp"));
    m_pages = new QTabWidget(this);

    m_pageDane = new QWidget;
    m_idLabel = new QLabel(m_pageDane);
    m_idLabel->setObjectName(QStringLiteral("lblID"));
    m_symbol = new QLineEdit(m_pageDane);
    m_symbol->setObjectName(QStringLiteral("edtSymbol"));
    m_symbol->setMaxLength(20);
    m_nazwa = new QLineEdit(m_pageDane);
    m_nazwa->setObjectName(QStringLiteral("edtNazwa"));
    m_jm = new QComboBox(m_pageDane);
    m_jm->setObjectName(QStringLiteral("cbxJM"));
    m_jm->setEditable(true);
    m_jm->setInsertPolicy(QComboBox::NoInsert);
    m_jm->lineEdit()->setMaxLength(30);
    m_pkwiu = new QLineEdit(m_pageDane);
    m_pkwiu->setObjectName(QStringLiteral("edtPKWIU"));
    m_pkwiu->setMaxLength(15);
    m_gtu = new QComboBox(m_pageDane);
    m_gtu->setObjectName(QStringLiteral("cbxGTU"));
    m_gtu->addItems(GtuCaptions());
    m_usluga = new QCheckBox(QStringLiteral("&Usługa"), m_pageDane);
    m_usluga->setObjectName(QStringLiteral("chkUsluga"));
    connect(m_usluga, &QCheckBox::toggled, this, [this] { enabling(); });
    m_ilosc = new QLineEdit(m_pageDane);
    m_ilosc->setObjectName(QStringLiteral("edtIlosc"));
    m_limit = new QLineEdit(m_pageDane);
    m_limit->setObjectName(QStringLiteral("edtLimit"));
    m_data = DateBox(m_pageDane, "dtpData");
    auto* form = new QFormLayout(m_pageDane);
    form->addRow(QStringLiteral("ID:"), m_idLabel);
    form->addRow(QStringLiteral("&Symbol:"), m_symbol);
    form->addRow(QStringLiteral("&Nazwa:"), m_nazwa);
    form->addRow(QStringLiteral("&Jednostka miary:"), m_jm);
    form->addRow(QStringLiteral("&PKWIU:"), m_pkwiu);
    form->addRow(QStringLiteral("Kod &GTU:"), m_gtu);
    form->addRow(QString(), m_usluga);
    form->addRow(QStringLiteral("&Ilość (stan):"), m_ilosc);
    form->addRow(QStringLiteral("&Limit (minimalna ilość):"), m_limit);
    form->addRow(QStringLiteral("&Data dodania:"), m_data);

    // Builds the content shared by the price and name pages: the grid, the three command buttons
    // and the four row movers. The command buttons are appended to `buttons` in the order add,
    // edit, delete, and enabling() relies on index 1 being edit and 2 delete.
    auto commandRow = [this](QWidget* page, QTableWidget* g, QList<QPushButton*>& buttons, std::function<void()> add,
                             std::function<void()> edit, std::function<void()> del) {
        auto* lay = new QVBoxLayout(page);
        lay->addWidget(g);
        auto* row = new QHBoxLayout;
        const QList<QPair<QString, std::function<void()>>> defs{
            {QStringLiteral("&Dodaj"), add}, {QStringLiteral("&Edytuj"), edit}, {QStringLiteral("&Usuń"), del}};
        for (const auto& [caption, fn] : defs) {
            auto* b = new QPushButton(caption, page);
            // Push buttons in a dialog are auto-default unless told otherwise; without this Enter
            // could trigger one of these instead of OK.
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, fn);
            row->addWidget(b);
            buttons << b;
        }
        const QList<QPair<QString, int>> moves{{QStringLiteral("|<"), 0}, {QStringLiteral("<"), 1}, {QStringLiteral(">"), 2},
                                               {QStringLiteral(">|"), 3}};
        row->addStretch();
        for (const auto& [caption, kind] : moves) {
            auto* b = new QPushButton(caption, page);
            b->setAutoDefault(false);
            b->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MMMM")));
            connect(b, &QPushButton::clicked, g, [g, kind] {
                const int n = g->rowCount();
                if (n == 0)
                    return;
                // Without a current row the move starts from row 0. With 5 rows and row 4 current,
                // ">" gives min(4, 5) = 4, so the selection stops at the end; "<" stops at 0 the
                // same way.
                const int cur = std::max(0, g->currentRow());
                const int to = kind == 0 ? 0 : kind == 1 ? std::max(0, cur - 1) : kind == 2 ? std::min(n - 1, cur + 1) : n - 1;
                g->selectRow(to);
            });
            row->addWidget(b);
        }
        lay->addLayout(row);
        connect(g, &QTableWidget::cellDoubleClicked, this, [this, g, edit] {
            if (m_selectCena && g == m_ceny)
                accept();
            else
                edit();
        });
    };
    m_pageCeny = new QWidget;
    m_ceny = grid(m_pageCeny, {QStringLiteral("Waluta"), QStringLiteral("VAT"), QStringLiteral("Cena brutto"),
                               QStringLiteral("Cena netto"), QStringLiteral("Opis")},
                  "grdCeny");
    m_selectInfo = new QLabel(QStringLiteral("Wybierz cenę, zaznaczając ją kliknięciem i wciśnij OK."), m_pageCeny);
    m_selectInfo->setObjectName(QStringLiteral("lblSelectInfo"));
    m_selectInfo->hide();
    commandRow(m_pageCeny, m_ceny, m_priceButtons, [this] { AddPrice(); }, [this] { EditPrice(); }, [this] { DeletePrice(); });
    // commandRow has just given the page its QVBoxLayout, so the cast holds and the hint can go
    // above the grid; this has to come after that call.
    static_cast<QVBoxLayout*>(m_pageCeny->layout())->insertWidget(0, m_selectInfo);
    m_pageNazwy = new QWidget;
    m_nazwy = grid(m_pageNazwy, {QStringLiteral("Język"), QStringLiteral("Nazwa")}, "grdNazwy");
    commandRow(m_pageNazwy, m_nazwy, m_nameButtons, [this] { AddName(); }, [this] { EditName(); }, [this] { DeleteName(); });
    m_pages->addTab(m_pageDane, QStringLiteral("Dane towaru"));
    m_pages->addTab(m_pageCeny, QStringLiteral("Ceny"));
    m_pages->addTab(m_pageNazwy, QStringLiteral("Tłumaczenia"));
    // currentChanged arrives after the tab has switched, so a refusal has to switch back. m_page
    // still names the page that was left. When storeRecord itself returns to the first page, the
    // nested signal finds `to` equal to m_page and ends at once.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int to) {
        if (to == m_page)
            return;
        const int from = m_page;
        if (!leavePage(from)) {
            QSignalBlocker block(m_pages);
            m_pages->setCurrentIndex(from);
            m_nazwa->setFocus();
            return;
        }
        m_page = to;
        enabling();
    });

    auto* box = new QDialogButtonBox(this);
    m_ok = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    m_cancel = box->addButton(QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole);
    // accept is virtual, so connecting the base class member still runs the override of this
    // class.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_pages);
    main->addWidget(box);
    m_cenaDlg = new TfrmTowCena(m_env, this);
    m_nazwaDlg = new TfrmTowNazwa(this);
    resize(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 90, fontMetrics().height() * 28);
}

QString TfrmTowProp::title() const
{
    if (m_goods.id < 0 || m_goods.symbol.trimmed().isEmpty())
        return QStringLiteral("Dane towaru ") + (m_goods.id < 0 ? QString() : QString::number(m_goods.id));
    return m_goods.symbol;
}

// Derives the enabled state from the service box and the loaded lists, so it must run after either
// changes. The quantity can be edited only for goods that are not a service, and only while
// DbEnableStorage is off. Edit and delete need at least one row to act on.
void TfrmTowProp::enabling()
{
    const bool service = m_usluga->isChecked();
    m_ilosc->setEnabled(!service && !m_env.Flag(Stng::DbEnableStorage, false));
    m_limit->setEnabled(!service);
    const bool prices = !m_priceRows.isEmpty();
    m_priceButtons[1]->setEnabled(prices);
    m_priceButtons[2]->setEnabled(prices);
    const bool names = !m_nameRows.isEmpty();
    m_nameButtons[1]->setEnabled(names);
    m_nameButtons[2]->setEnabled(names);
}

void TfrmTowProp::readRecord()
{
    m_goods.symbol = m_symbol->text().trimmed();
    m_goods.nazwa = m_nazwa->text().trimmed();
    m_goods.jm = m_jm->currentText().trimmed();
    m_goods.pkwiu = m_pkwiu->text().trimmed();
    m_goods.gtu = m_gtu->currentIndex();
    m_goods.usluga = m_usluga->isChecked();
    m_goods.data = m_data->date();
}

// Moves the boxes into m_goods and saves it, returning false after telling the user what stood in
// the way. leavePage and accept() test the name before they call this.
bool TfrmTowProp::storeRecord()
{
    readRecord();
    bool ok = true;
    const std::optional<double> ilosc = quantityOf(m_ilosc, &ok);
    if (!ok) {
        bsMessageDlg(QStringLiteral("Niepoprawna wartość w polu \"Ilość (stan)\""), mtInformation, windowTitle(), mbOK, this);
        m_pages->setCurrentWidget(m_pageDane);
        m_ilosc->setFocus();
        return false;
    }
    const std::optional<double> limit = quantityOf(m_limit, &ok);
    if (!ok) {
        bsMessageDlg(QStringLiteral("Niepoprawna wartość w polu \"Limit (minimalna ilość)\""), mtInformation, windowTitle(), mbOK,
                     this);
        m_pages->setCurrentWidget(m_pageDane);
        m_limit->setFocus();
        return false;
    }
    // Both texts are parsed before either quantity is assigned, so a bad limit does not leave a
    // new quantity behind in m_goods.
    m_goods.ilosc = ilosc;
    m_goods.limit = limit;
    try {
        SaveGoods(m_env.Db, m_goods);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
        return false;
    }
    m_idLabel->setText(m_goods.id > 0 ? QString::number(m_goods.id) : QString());
    return true;
}

// Decides whether the user may leave a page. Input that is not yet stored sits on page 0, so the
// others can be left freely. In the two price modes the record is not edited, and its boxes must
// not be saved.
bool TfrmTowProp::leavePage(int from)
{
    if (m_selectCena || m_showCena || from != 0)
        return true;
    if (m_nazwa->text().trimmed().isEmpty()) {
        bsMessageDlg(QStringLiteral("Nazwa towaru nie może być pusta."), mtInformation, windowTitle(), mbOK, this);
        m_nazwa->setFocus();
        return false;
    }
    // Price and translation rows refer to the record's key: a new record is written now.
    return storeRecord();
}

int TfrmTowProp::Edit(const TGoods& goods)
{
    m_goods = goods;
    m_jm->clear();
    if (m_env.Db.isOpen()) {
        try {
            m_jm->addItems(LoadUnits(m_env.Db));
        } catch (const KvError&) {
        }
    }
    m_idLabel->setText(m_goods.id > 0 ? QString::number(m_goods.id) : QString());
    m_symbol->setText(m_goods.symbol);
    m_nazwa->setText(m_goods.nazwa);
    m_jm->setEditText(m_goods.jm);
    m_pkwiu->setText(m_goods.pkwiu);
    m_gtu->setCurrentIndex(m_goods.gtu >= 0 && m_goods.gtu <= 13 ? m_goods.gtu : 0);
    // A change here emits toggled and runs enabling() while the lists of the previous record are
    // still loaded, which is why enabling() is called again at the end.
    m_usluga->setChecked(m_goods.usluga);
    m_ilosc->setText(quantityText(m_goods.ilosc));
    m_limit->setText(quantityText(m_goods.limit));
    if (m_goods.id < 0)
        m_goods.data = QDate::currentDate();
    m_data->setDate(m_goods.data.isValid() ? m_goods.data : QDate::currentDate());
    setWindowTitle(title());
    fillPrices();
    fillNames();
    m_pages->setTabVisible(2, m_env.Flag(Stng::ItfAllowForeignLanguage, false));
    {
        // The dialog can be shown again for another record, so it returns to the first page.
        // Signals are blocked so that the page handler does not take this for a move by the user,
        // and m_page is therefore set by hand.
        QSignalBlocker block(m_pages);
        m_pages->setCurrentIndex(0);
        m_page = 0;
    }
    enabling();
    m_symbol->setFocus();
    return m_env.RunModal(*this);
}

// Reads the prices again and keeps the grid rows and m_priceRows in step, since other methods use
// the grid row as the index into the list. A new record has no key and so no prices; after a
// failed read the list is empty too.
void TfrmTowProp::fillPrices()
{
    m_priceRows.clear();
    if (m_goods.id > 0) {
        try {
            m_priceRows = LoadGoodsPrices(m_env.Db, m_goods.id);
        } catch (const KvError& e) {
            bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
        }
    }
    // The current row is read before the row count changes. After the last of three rows is
    // deleted, keep is 2 and clamp(2, 0, 1) selects row 1; with no current row, -1 becomes 0. An
    // empty list is skipped, as clamp needs a lower bound not above the upper one.
    const int keep = m_ceny->currentRow();
    m_ceny->setRowCount(int(m_priceRows.size()));
    for (int r = 0; r < m_priceRows.size(); ++r) {
        const TGoodsPrice& p = m_priceRows.at(r);
        setRow(m_ceny, r, {p.waluta, VatRates().GetSkrot(p.stawkaVat), PriceText(p.Brutto()), PriceText(p.Netto()), p.opis});
    }
    if (!m_priceRows.isEmpty())
        m_ceny->selectRow(std::clamp(keep, 0, int(m_priceRows.size()) - 1));
}

void TfrmTowProp::fillNames()
{
    m_nameRows.clear();
    if (m_goods.id > 0) {
        try {
            m_nameRows = LoadGoodsNames(m_env.Db, m_goods.id);
        } catch (const KvError& e) {
            bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
        }
    }
    m_nazwy->setRowCount(int(m_nameRows.size()));
    for (int r = 0; r < m_nameRows.size(); ++r)
        setRow(m_nazwy, r, {m_nameRows.at(r).jezyk, m_nameRows.at(r).nazwa});
    if (!m_nameRows.isEmpty())
        m_nazwy->selectRow(0);
}

void TfrmTowProp::AddPrice()
{
    if (m_goods.id < 0 && !storeRecord())
        return;
    TGoodsPrice p;
    p.towarId = m_goods.id;
    p.cena = Money();
    p.jestBrutto = true;
    m_cenaDlg->Fill(p, m_goods.id > 0 ? m_goods.symbol : QString());
    if (m_env.RunModal(*m_cenaDlg) == QDialog::Accepted) {
        fillPrices();
        m_ceny->selectRow(int(m_priceRows.size()) - 1);
    }
    enabling();
}

void TfrmTowProp::EditPrice()
{
    const int r = m_ceny->currentRow();
    if (r < 0 || r >= m_priceRows.size())
        return;
    m_cenaDlg->Fill(m_priceRows.at(r), m_goods.symbol);
    if (m_env.RunModal(*m_cenaDlg) == QDialog::Accepted)
        fillPrices();
}

void TfrmTowProp::DeletePrice()
{
    const int r = m_ceny->currentRow();
    if (r < 0 || r >= m_priceRows.size())
        return;
    if (bsMessageDlg(QStringLiteral("Czy usunąć wybraną pozycję z tabeli cen towaru?"), mtConfirmation, windowTitle(), mbYesNo,
                     this) != mrYes)
        return;
    try {
        DeleteGoodsPrice(m_env.Db, m_priceRows.at(r).id);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
    }
    // The list is read again after a failure as well, so the grid shows what the database holds.
    // Deleting the only remaining row also turns off edit and delete in enabling().
    fillPrices();
    enabling();
}

void TfrmTowProp::AddName()
{
    if (m_goods.id < 0 && !storeRecord())
        return;
    QStringList used;
    for (const TGoodsName& n : m_nameRows)
        used << n.jezyk;
    // Proposes the first language without a name: with DE and FR present it is EN. If all three
    // are taken, DE stays as the proposal.
    QString free = QStringLiteral("DE");
    for (const QString& l : {QStringLiteral("DE"), QStringLiteral("EN"), QStringLiteral("FR")})
        if (!used.contains(l)) {
            free = l;
            break;
        }
    m_nazwaDlg->Fill({free, QString()}, m_goods.id > 0 ? m_goods.symbol : QString());
    if (m_env.RunModal(*m_nazwaDlg) != QDialog::Accepted)
        return;
    try {
        // One name per language: a second one for a language replaces the first.
        AddTowarTransl(m_env.Db, m_goods.id, m_nazwaDlg->Name().jezyk, m_nazwaDlg->Name().nazwa);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
    }
    fillNames();
    enabling();
}

void TfrmTowProp::EditName()
{
    const int r = m_nazwy->currentRow();
    if (r < 0 || r >= m_nameRows.size())
        return;
    const TGoodsName old = m_nameRows.at(r);
    m_nazwaDlg->Fill(old, m_goods.symbol);
    if (m_env.RunModal(*m_nazwaDlg) != QDialog::Accepted)
        return;
    try {
        // A name belongs to a language, so changing DE to EN has to remove the DE row, or both
        // would remain. Removal and writing share one transaction that is committed only after
        // both succeed.
        TDbTransaction tr(m_env.Db, true);
        if (m_nazwaDlg->Name().jezyk != old.jezyk)
            DeleteGoodsName(m_env.Db, m_goods.id, old.jezyk);
        AddTowarTransl(m_env.Db, m_goods.id, m_nazwaDlg->Name().jezyk, m_nazwaDlg->Name().nazwa);
        tr.Commit();
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
    }
    fillNames();
}

void TfrmTowProp::DeleteName()
{
    const int r = m_nazwy->currentRow();
    if (r < 0 || r >= m_nameRows.size())
        return;
    if (bsMessageDlg(QStringLiteral("Czy usunąć wybraną pozycję z tabeli tłumaczeń towaru?"), mtConfirmation, windowTitle(),
                     mbYesNo, this) != mrYes)
        return;
    try {
        DeleteGoodsName(m_env.Db, m_goods.id, m_nameRows.at(r).jezyk);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
    }
    fillNames();
    enabling();
}

// Returns the reason a price cannot be used in the document, or an empty string if it can; the
// shortcut in ShowCenaSelect and accept() both go by it. The row is null when nothing is selected.
QString TfrmTowProp::PriceRefusal(const TGoodsPrice* row, const QString& dokWaluta, Money dokKurs)
{
    if (!row || row->waluta.trimmed().isEmpty())
        return QStringLiteral("Nie wybrano żadnej ceny. Zaznacz cenę na liście. Jeżeli lista jest pusta, dodaj nową cenę.");
    // What is refused is a PLN price on a foreign-currency document without a positive rate. On a
    // EUR document with rate 0 a PLN price is refused, while a EUR or USD price passes; with a
    // rate of 4.30 the PLN price passes too.
    if (row->waluta != dokWaluta && row->waluta == QLatin1String("PLN") && dokKurs <= Money())
        return QStringLiteral("Nie można wybrać ceny w walucie %1. Dokument do którego dodajesz towar jest wyrażony w %2 i nie "
                              "podano w nim kursu waluty. Musisz wybrać cenę wyrażoną w %3 lub dodać taką do listy. \r\n\r\n"
                              "Jeżeli dokument jest wyrażony w walucie obcej i nie podano kursu waluty w dokumencie to możesz "
                              "dodać towar z ceną w tej walucie obcej.")
            .arg(row->waluta, dokWaluta, dokWaluta);
    return QString();
}

// Undoes what pricesOnly and the two price modes changed, so the same dialog can next be used for
// full editing. Tab 2 comes back only if foreign languages are switched on, the same test as in
// Edit().
void TfrmTowProp::restoreMode()
{
    m_selectCena = false;
    m_showCena = false;
    m_selectInfo->hide();
    m_ok->show();
    m_cancel->setText(QStringLiteral("&Anuluj"));
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->setTabVisible(i, i != 2 || m_env.Flag(Stng::ItfAllowForeignLanguage, false));
}

// Common start of the two price modes. The caller must set its mode flag first: hiding tab 0 can
// switch the page and so call leavePage, which without a flag would save the boxes of an earlier
// record over the one just loaded. An unknown id throws KvError, which passes on to the caller
// after the mode is restored.
void TfrmTowProp::pricesOnly(int towarId)
{
    const std::optional<TGoods> g = LoadGoods(m_env.Db, towarId);
    if (!g)
        throw KvError(QStringLiteral("Nie ma takiego towaru w tabeli (ID=%1).").arg(towarId));
    m_goods = *g;
    setWindowTitle(title());
    m_pages->setTabVisible(0, false);
    m_pages->setTabVisible(2, false);
    m_pages->setCurrentWidget(m_pageCeny);
    m_page = 1;
    fillPrices();
    enabling();
}

int TfrmTowProp::ShowCenaSelect(int towarId, const QString& dokWaluta, Money dokKurs, TGoodsPrice* chosen)
{
    // The normal mode comes back on every way out, a failure included.
    struct Restore {
        TfrmTowProp* d;
        ~Restore() { d->restoreMode(); }
    } restore{this};
    // The document's currency and rate are kept for accept(), which has no parameters and must
    // judge the selected row against them.
    m_selectCena = true;
    m_dokWaluta = dokWaluta;
    m_dokKurs = dokKurs;
    pricesOnly(towarId);
    // Nothing to choose between: the one price that can be taken is taken.
    if (m_priceRows.size() == 1 && PriceRefusal(&m_priceRows.first(), dokWaluta, dokKurs).isEmpty()) {
        if (chosen)
            *chosen = m_priceRows.first();
        return QDialog::Accepted;
    }
    m_selectInfo->show();
    m_ceny->setFocus();
    const int result = m_env.RunModal(*this);
    // Prices may have been added or edited while the dialog was open, so the row is looked up now.
    // `chosen` may be null and is written only on acceptance.
    const int r = m_ceny->currentRow();
    if (result == QDialog::Accepted && chosen && r >= 0 && r < m_priceRows.size())
        *chosen = m_priceRows.at(r);
    return result;
}

int TfrmTowProp::ShowCenaView(int towarId)
{
    struct Restore {
        TfrmTowProp* d;
        ~Restore() { d->restoreMode(); }
    } restore{this};
    m_showCena = true;
    pricesOnly(towarId);
    m_ok->hide();
    m_cancel->setText(QStringLiteral("Zamknij"));
    return m_env.RunModal(*this);
}

// OK means something different in each mode. In view mode it does nothing, as hiding the button
// does not stop other calls of accept(). In selection mode it judges the selected price and saves
// nothing. Otherwise the goods record is checked and stored, and the dialog closes only after the
// last step has succeeded.
void TfrmTowProp::accept()
{
    if (m_showCena)
        return;
    if (m_selectCena) {
        const int r = m_ceny->currentRow();
        const TGoodsPrice* row = r >= 0 && r < m_priceRows.size() ? &m_priceRows.at(r) : nullptr;
        const QString refusal = PriceRefusal(row, m_dokWaluta, m_dokKurs);
        if (!refusal.isEmpty()) {
            bsMessageDlg(refusal, mtInformation, windowTitle(), mbOK, this);
            return;
        }
        QDialog::accept();
        return;
    }
    if (m_nazwa->text().trimmed().isEmpty()) {
        bsMessageDlg(QStringLiteral("Nazwa towaru nie może być pusta."), mtInformation, windowTitle(), mbOK, this);
        m_pages->setCurrentWidget(m_pageDane);
        m_nazwa->setFocus();
        return;
    }
    // A service has no stock figures: storeRecord reads the cleared boxes as unset, so both
    // quantities are saved without a value.
    if (m_usluga->isChecked()) {
        m_ilosc->clear();
        m_limit->clear();
    }
    if (!storeRecord())
        return;
    if (m_env.AutoAddOther) {
        try {
            AddJM(m_env.Db, m_goods.jm.trimmed(), QString(), 0, true);
        } catch (const KvError& e) {
            bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
            return;
        }
    }
    QDialog::accept();
}

// Gives the grid pages their own keys; g is null on the data page, where QDialog's handling
// applies. Handled keys return early, or Enter would go on to the dialog's default button.
void TfrmTowProp::keyPressEvent(QKeyEvent* e)
{
    const bool plain = !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    QTableWidget* g = m_pages->currentWidget() == m_pageCeny ? m_ceny : m_pages->currentWidget() == m_pageNazwy ? m_nazwy : nullptr;
    if (g && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        // While a price is being chosen, plain Enter takes it and Ctrl+Enter edits it; elsewhere
        // both edit. Enter with Shift or Alt alone does nothing. The keypad modifier is not tested
        // in `plain`, so the keypad Enter counts as plain.
        if (m_selectCena && plain && g == m_ceny)
            accept();
        else if (e->modifiers() & Qt::ControlModifier || plain)
            g == m_ceny ? EditPrice() : EditName();
        return;
    }
    if (g && e->key() == Qt::Key_Insert) {
        g == m_ceny ? AddPrice() : AddName();
        return;
    }
    if (g && e->key() == Qt::Key_Delete) {
        g == m_ceny ? DeletePrice() : DeleteName();
        return;
    }
    QDialog::keyPressEvent(e);
}
