/*
 * Shows the customers in a sortable, searchable grid, either to browse and edit them or, in
 * choosing mode, to pick one. buildUi() makes one action per command, and the toolbar, the context
 * menu and the shortcuts share these actions. The first show runs open(), which restores the sort
 * order, the current customer and the column layout; done() stores them again on closing. Sorting,
 * searching and editing change which row a customer is in, so they carry the customer's id across
 * the change and find the row again through moveTo(). Callers that only need a customer's key use
 * SelectKontrahent().
 */
#include "app/views/frmkontrahenci.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/dialogs/frmkontrprop.h"
#include "app/docwindow/dokdialogenv.h"
#include "app/models/customersmodel.h"
#include "app/widgets/gridlayout.h"
#include "app/widgets/messagedlg.h"
#include "app/widgets/windowcommands.h"
#include "document/kverror.h"
#include "document/variablelist.h"

namespace {
// loadLayout() and saveLayout() must use the same key, or a saved layout is not found again.
const char* const kGridKey = "Software\\ORVELT\\kalVERO2\\Grids2\\frmKontrahenciGrid";

// Ties a caption in the sort box to the order it asks the model for.
struct TSortItem {
    const char* caption;
    TCustomerSort sort;
};
// The position here is also the index in the sort box: the box is filled in this order, and its
// handler and open() index this array directly. Moving an entry also moves the starting choice set
// in buildUi().
const TSortItem kSortItems[] = {
    {"ID", TCustomerSort::Id},     {"Symbol", TCustomerSort::Symbol}, {"Nazwa", TCustomerSort::Nazwa},
    {"Adres", TCustomerSort::Adres}, {"NIP", TCustomerSort::Nip},     {"Rabat", TCustomerSort::Rabat},
    {"Data dodania", TCustomerSort::Data},
};
} // namespace

// Prepares the model and the widgets only; the sort order and the current row are set in open(),
// when the window is first shown.
TfrmKontrahenci::TfrmKontrahenci(TKontrahenciEnv env, bool choosing, QWidget* parent)
    : QDialog(parent), m_env(std::move(env)), m_choosing(choosing)
{
    setObjectName(QStringLiteral("frmKontrahenci"));
    setWindowTitle(QStringLiteral("Tabela kontrahentów"));
    // A failure to load the rights is not reported: the window still opens, with rights built from
    // an empty list.
    try {
        m_rights = TRights::Load(m_env.Db, m_env.UserId);
    } catch (const KvError&) {
        m_rights = TRights(m_env.UserId, {});
    }
    m_model = new TCustomersModel(m_env.Db, m_rights, this);
    m_model->SetWwwCaption(m_env.WwwCaption);
    buildUi();
}

TfrmKontrahenci::~TfrmKontrahenci() = default;

// Needs m_model to exist already, because the grid and the default column widths read from it. The
// command handlers below may name m_grid and m_searchBar before they are made, since they read
// them only when triggered.
void TfrmKontrahenci::buildUi()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbrKontr"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(this);
    using C = TKontrahenciCmd;
    using W = TfrmKontrahenci;
    // clang-format off
    static constexpr TWindowCmd<C, W> kCommands[] = {
        {C::Wybierz, "actWybierz", "&Wybierz", 0, [](W& w) { w.Choose(); }},
        {C::Edytuj, "actEdytuj", "&Edytuj", CmdKey(Qt::CTRL | Qt::Key_Return), [](W& w) { w.Edit(); }},
        {C::Dodaj, "actDodaj", "&Dodaj", CmdKey(Qt::Key_Insert), [](W& w) { w.Add(); }},
        {C::Usun, "actUsun", "&Usuń", CmdKey(Qt::CTRL | Qt::Key_Delete), [](W& w) { w.Delete(); }},
        {C::Kopiuj, "actKopiuj", "&Kopiuj", CmdKey(Qt::CTRL | Qt::Key_C), [](W& w) {
             // Copies the text of the current cell alone, although the grid selects whole rows.
             const QModelIndex i = w.m_grid->currentIndex();
             if (i.isValid())
                 QApplication::clipboard()->setText(w.m_model->data(i, Qt::DisplayRole).toString());
         }},
        {C::Dokumenty, "actDokumenty", "Dokumenty", CmdKey(Qt::CTRL | Qt::Key_D), [](W& w) { w.Documents(); }},
        {C::Raport, "actRaport", "Raport sprzedaży", CmdKey(Qt::CTRL | Qt::Key_R), [](W& w) { w.SalesReport(); }},
        {C::Kolumny, "actKolumny", "Kolumny", 0, [](W& w) { w.ChooseColumns(); }},
        {C::SzukajBar, "actSzukajBar", "&Szukaj", CmdKey(Qt::CTRL | Qt::Key_F), [](W& w) {
             // isHidden() tells whether the bar itself was hidden, whatever the state of the
             // window around it.
             const bool show = w.m_searchBar->isHidden();
             w.m_searchBar->setVisible(show);
             if (show) {
                 w.m_search->setFocus();
                 w.m_search->selectAll();
             } else {
                 // Closing the bar also drops the filter. clear() does not emit textEdited, so the
                 // typing timer stays idle and Search() has to be called here to bring the full
                 // list back.
                 w.m_search->clear();
                 w.Search();
                 w.m_grid->setFocus();
             }
         }},
        {C::Szukaj, "actSzukaj", "Szukaj", CmdKey(Qt::Key_F3), [](W& w) { w.Search(); }},
        {C::First, "actFirst", "|◀", 0, [](W& w) { w.step(0); }},
        {C::Prior, "actPrior", "◀", 0, [](W& w) { w.step(1); }},
        {C::Next, "actNext", "▶", 0, [](W& w) { w.step(2); }},
        {C::Last, "actLast", "▶|", 0, [](W& w) { w.step(3); }},
        {C::Pomoc, "actPomoc", "Pomoc", CmdKey(Qt::Key_F1), [](W& w) {
             if (w.m_env.Hooks.ShowHelp)
                 w.m_env.Hooks.ShowHelp(QStringLiteral("Kontrahenci"));
         }},
    };
    // clang-format on
    m_commands = std::make_unique<TWindowCommands>(
        this, TWindowCommands::Options{[this](const QString& m) { error(m); }, {}, Qt::WidgetWithChildrenShortcut});
    // Has to come before the first Command() call, which looks its action up in m_commands.
    m_commands->Build(kCommands, *this);
    Command(C::Wybierz)->setVisible(m_choosing);
    // setShortcuts() replaces the single key from the table, so that key is listed again beside
    // the second one.
    Command(C::Edytuj)->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    Command(C::Kopiuj)->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    for (C c : {C::First, C::Prior, C::Next, C::Last}) {
        // The moves act on the grid only: no shortcut, and no part of the window's own actions.
        removeAction(Command(c));
        Command(c)->setToolTip(Command(c)->text());
    }
    for (C c : {C::Wybierz, C::Edytuj, C::Dodaj, C::Usun, C::Kopiuj})
        menu->addAction(Command(c));
    menu->addSeparator();
    // The menu offers Szukaj, which runs the search, while the toolbar below gets SzukajBar, which
    // shows or hides the search bar.
    for (C c : {C::Dokumenty, C::Raport, C::Kolumny, C::Szukaj})
        menu->addAction(Command(c));
    for (C c : {C::Wybierz, C::Edytuj, C::Dodaj, C::Usun, C::Kopiuj})
        bar->addAction(Command(c));
    bar->addSeparator();
    for (C c : {C::Dokumenty, C::Raport, C::Kolumny, C::SzukajBar})
        bar->addAction(Command(c));
    bar->addSeparator();
    for (C c : {C::First, C::Prior, C::Next, C::Last})
        bar->addAction(Command(c));
    bar->addSeparator();
    bar->addAction(Command(C::Pomoc));

    auto* sortRow = new QHBoxLayout;
    sortRow->addWidget(new QLabel(QStringLiteral("Sortowanie:"), this));
    m_sort = new QComboBox(this);
    m_sort->setObjectName(QStringLiteral("cbSort"));
    for (const TSortItem& s : kSortItems)
        m_sort->addItem(QString::fromUtf8(s.caption));
    // Index 2 is "Nazwa", the same order open() falls back to when no other is stored.
    m_sort->setCurrentIndex(2);
    sortRow->addWidget(m_sort);
    sortRow->addStretch(1);
    // activated is emitted only for a choice by the user, so setting the index from code does not
    // sort the list.
    connect(m_sort, &QComboBox::activated, this, [this](int i) {
        // Taken before sorting, because the customer's row number changes with the order.
        const int id = CurrentId();
        try {
            m_model->SetSort(kSortItems[i].sort);
        } catch (const KvError& e) {
            error(e.message());
        }
        moveTo(id);
    });

    m_searchBar = new QWidget(this);
    m_searchBar->setObjectName(QStringLiteral("tbrSearch"));
    auto* sl = new QHBoxLayout(m_searchBar);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(new QLabel(QStringLiteral("Wpisz tekst do wyszukania"), m_searchBar));
    m_search = new QLineEdit(m_searchBar);
    m_search->setObjectName(QStringLiteral("edSearch"));
    m_search->setClearButtonEnabled(true);
    sl->addWidget(m_search, 1);
    auto* go = new QPushButton(QStringLiteral("Szukaj"), m_searchBar);
    go->setObjectName(QStringLiteral("btnSzukaj"));
    go->setAutoDefault(false);
    sl->addWidget(go);
    m_searchBar->hide();
    connect(go, &QPushButton::clicked, this, &TfrmKontrahenci::Search);
    connect(m_search, &QLineEdit::returnPressed, this, &TfrmKontrahenci::Search);
    // The list narrows as the user types, after a short pause.
    auto* typing = new QTimer(this);
    // Each edit restarts the timer, so a burst of keys gives one search: keys at 0, 100 and 150 ms
    // lead to a single Search() at about 350 ms.
    typing->setSingleShot(true);
    typing->setInterval(200);
    connect(typing, &QTimer::timeout, this, &TfrmKontrahenci::Search);
    connect(m_search, &QLineEdit::textEdited, typing, qOverload<>(&QTimer::start));

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dbgKontr"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < int(KontrCol::Count); ++c)
        m_grid->setColumnWidth(c, defaultWidth(c));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->exec(m_grid->viewport()->mapToGlobal(p)); });
    // A double click does the same as Enter in eventFilter(): it chooses in choosing mode and
    // edits otherwise.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { m_choosing ? Choose() : Edit(); });
    m_grid->installEventFilter(this);
    // setModel() gives the view a new selection model, so this connection must be made after it.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateCommands(); });

    m_info = new QLabel(QStringLiteral("Aby wybrać kontrahenta, zaznacz odpowiednią\npozycję i kliknij \"Wybierz\" lub naciśnij Enter."), this);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    m_info->setVisible(m_choosing);

    auto* buttons = new QDialogButtonBox(this);
    // The choosing button is wired to Choose() and not straight to accept(), so that the
    // customer's id is recorded before the dialog closes.
    if (m_choosing) {
        auto* choose = buttons->addButton(QStringLiteral("&Wybierz"), QDialogButtonBox::AcceptRole);
        choose->setObjectName(QStringLiteral("btnWybierz"));
        connect(choose, &QPushButton::clicked, this, &TfrmKontrahenci::Choose);
        buttons->addButton(QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole);
    } else {
        buttons->addButton(QStringLiteral("&Zamknij"), QDialogButtonBox::RejectRole);
    }
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A push button in a dialog is auto-default unless told otherwise, and could then take an
    // Enter typed elsewhere, such as in the search field.
    for (QAbstractButton* b : buttons->buttons())
        if (auto* pb = qobject_cast<QPushButton*>(b))
            pb->setAutoDefault(false);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(bar);
    lay->addLayout(sortRow);
    lay->addWidget(m_searchBar);
    lay->addWidget(m_grid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_info, 1);
    bottom->addWidget(buttons);
    lay->addLayout(bottom);
    resize(900, 560);
}

QAction* TfrmKontrahenci::Command(const QString& objectName) const
{
    return m_commands->Find(objectName);
}

QAction* TfrmKontrahenci::Command(TKontrahenciCmd cmd) const
{
    return (*m_commands)[cmd];
}

// First, previous, next or last row (0..3).
void TfrmKontrahenci::step(int kind)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    // With no current cell the move counts from row 0, so Next goes to row 1 if there is one.
    const int cur = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    // The result is kept within the list: with 5 rows and row 4 current, Next gives min(5, 4) = 4,
    // and Prior from row 0 stays at 0.
    const int to = kind == 0 ? 0 : kind == 1 ? std::max(cur - 1, 0) : kind == 2 ? std::min(cur + 1, rows - 1) : rows - 1;
    // Keeps the current column; without a current cell column() is -1, which max() turns into 0.
    m_grid->setCurrentIndex(m_model->index(to, std::max(m_grid->currentIndex().column(), 0)));
}

// Gives -1 when no row is current or the model has no record for it; callers take an id of 0 or
// less as "no customer".
int TfrmKontrahenci::CurrentId() const
{
    const TCustomerRecord* r = m_grid->currentIndex().isValid() ? m_model->Record(m_grid->currentIndex().row()) : nullptr;
    return r ? r->id : -1;
}

// Makes the given customer current and centres its row. An id that is not positive, or that the
// list does not hold, leads to the first row; an empty list leaves the grid alone.
void TfrmKontrahenci::moveTo(int kontrId)
{
    int row = kontrId > 0 ? m_model->RowOf(kontrId) : -1;
    if (row < 0 && m_model->rowCount() > 0)
        row = 0;
    if (row >= 0) {
        m_grid->setCurrentIndex(m_model->index(row, std::max(m_grid->currentIndex().column(), 0)));
        m_grid->scrollTo(m_grid->currentIndex(), QAbstractItemView::PositionAtCenter);
    }
    // Called directly because currentRowChanged may not come, for instance when the list has
    // become empty or the row number is the same as before.
    UpdateCommands();
}

// A dialog can be shown more than once; m_opened keeps the stored settings from being applied over
// the user's own changes.
void TfrmKontrahenci::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_opened)
        open();
}

// Restores the remembered state. The sort order is applied before moveTo(), because the row of a
// customer is known only in the sorted list.
void TfrmKontrahenci::open()
{
    m_opened = true;
    PlaceDialog(this, m_env.Hooks);
    TVariableList* db = m_env.DbMain;
    TCustomerSort sort = TCustomerSort::Nazwa;
    int id = m_startId;
    bool showSearch = false;
    if (db) {
        // A stored name that matches no sort order leaves the default, Nazwa.
        if (db->Exists(QStringLiteral("DefaultKontrIndexFields")))
            sort = CustomerSortFromName(db->GetStr(QStringLiteral("DefaultKontrIndexFields"))).value_or(sort);
        // The stored customer counts only when the caller gave none: start id 7 and stored 12
        // opens on 7, start id -1 and stored 12 opens on 12.
        if (db->Exists(QStringLiteral("DefaultKontrID")) && db->GetInt(QStringLiteral("DefaultKontrID")) > 0 && m_startId <= 0)
            id = db->GetInt(QStringLiteral("DefaultKontrID"));
        showSearch = db->Exists(QStringLiteral("KontrTbrSearchShow")) && db->GetBool(QStringLiteral("KontrTbrSearchShow"));
    }
    // Only brings the box in line with the order; the sorting itself is done once, by SetSort()
    // below.
    for (int i = 0; i < m_sort->count(); ++i)
        if (kSortItems[i].sort == sort)
            m_sort->setCurrentIndex(i);
    loadLayout();
    try {
        m_model->SetSort(sort);
    } catch (const KvError& e) {
        error(e.message());
        // Without a list there is nothing to show. The zero timer lets the show event finish first
        // and closes the window from the event loop.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    m_searchBar->setVisible(showSearch);
    moveTo(id);
    m_grid->setFocus();
}

// Accepting, rejecting and closing the window all end here, so the state is stored whichever way
// the user leaves.
void TfrmKontrahenci::done(int result)
{
    saveLayout();
    if (m_env.Hooks.StoreBounds)
        m_env.Hooks.StoreBounds(this);
    if (TVariableList* db = m_env.DbMain) {
        db->SetStr(QStringLiteral("DefaultKontrIndexFields"), CustomerSortColumn(m_model->Sort()));
        // With no customer current, as after a search that found nothing, the id stored earlier is
        // kept.
        if (m_model->rowCount() > 0 && CurrentId() > 0)
            db->SetInt(QStringLiteral("DefaultKontrID"), CurrentId());
        db->SetBool(QStringLiteral("KontrTbrSearchShow"), !m_searchBar->isHidden());
        try {
            db->Save();
        } catch (const KvError&) {
            // Remembered state only; the window closes anyway.
        }
    }
    QDialog::done(result);
}

// Takes plain Enter and Delete from the grid before the view handles them; returning true stops
// them there. With Ctrl held they pass through, which leaves Ctrl+Return and Ctrl+Delete to the
// commands.
bool TfrmKontrahenci::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            m_choosing ? Choose() : Edit();
            return true;
        }
        if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier) {
            Delete();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Has to run after each change of the row count, as most commands depend on there being rows. The
// handlers check the current customer again, since they are public and can be called without the
// actions.
void TfrmKontrahenci::UpdateCommands()
{
    const bool rows = m_model->rowCount() > 0;
    Command(TKontrahenciCmd::Wybierz)->setEnabled(rows);
    Command(TKontrahenciCmd::Edytuj)->setEnabled(rows);
    Command(TKontrahenciCmd::Usun)->setEnabled(rows);
    Command(TKontrahenciCmd::Kopiuj)->setEnabled(rows);
    Command(TKontrahenciCmd::Dodaj)->setEnabled(m_rights.Has(Perm::CreateCustomers));
    // Documents and the sales report also need a callback from the environment and are off while
    // choosing.
    Command(TKontrahenciCmd::Dokumenty)->setEnabled(rows && !m_choosing && bool(m_env.ShowDocuments));
    Command(TKontrahenciCmd::Raport)->setEnabled(rows && !m_choosing && bool(m_env.SalesReport));
    // The button exists in choosing mode only, so it is looked up by name and may be absent.
    if (auto* b = findChild<QPushButton*>(QStringLiteral("btnWybierz")))
        b->setEnabled(rows);
}

void TfrmKontrahenci::error(const QString& message)
{
    bsMessageDlg(message, mtError, windowTitle(), mbOK, this);
}

// Any answer but Yes counts as a refusal.
bool TfrmKontrahenci::ask(const QString& question)
{
    return bsMessageDlg(question, mtConfirmation, windowTitle(), mbYesNo, this) == mrYes;
}

// Runs the customer dialog for an existing customer, or for a new one when kontrId is not
// positive; the dialog then starts from a default record.
void TfrmKontrahenci::runProp(int kontrId)
{
    TCustomerRecord rec;
    if (kontrId > 0) {
        try {
            // The record is read afresh, since the list may be older than the database.
            std::optional<TCustomerRecord> r = LoadCustomerRecord(m_env.Db, m_rights, kontrId);
            if (!r) {
                error(QStringLiteral("Tego kontrahenta nie ma już w bazie danych."));
                // The customer has gone since the list was loaded, so the list is reloaded to drop
                // the row.
                m_model->Refresh();
                return;
            }
            rec = *r;
        } catch (const KvError& e) {
            error(e.message());
            return;
        }
    }
    TfrmKontrProp dlg(m_env, m_rights, rec, this);
    // The Exec hook, when set, stands in for the modal run.
    const int result = m_env.Exec ? m_env.Exec(dlg) : dlg.exec();
    if (result != QDialog::Accepted)
        return;
    try {
        m_model->Refresh();
    } catch (const KvError& e) {
        error(e.message());
    }
    // Uses the id from the dialog's record, because kontrId is -1 for a customer just added. This
    // also runs when the refresh failed, so the grid still has a current row if it has any.
    moveTo(dlg.Record().id);
}

void TfrmKontrahenci::Edit()
{
    if (m_model->rowCount() > 0 && CurrentId() > 0)
        runProp(CurrentId());
}

void TfrmKontrahenci::Add()
{
    // Checked here as well as in UpdateCommands(), because Add() can be called without its action.
    if (!m_rights.Has(Perm::CreateCustomers)) {
        error(TRights::RefusedMessage(QStringLiteral("dodawanie kontrahentów")));
        return;
    }
    runProp(-1);
}

void TfrmKontrahenci::Delete()
{
    const int id = CurrentId();
    if (id <= 0)
        return;
    if (!ask(QStringLiteral("Czy usunąć wybraną pozycję z tabeli kontrahentów?")))
        return;
    // Remembered before deleting, so that the row which moves up becomes current. With 5 rows and
    // row 4 deleted, min(4, 3) gives the new last row.
    const int row = m_grid->currentIndex().row();
    try {
        DeleteCustomer(m_env.Db, m_rights, id);
        m_model->Refresh();
    } catch (const KvError& e) {
        error(e.message());
        return;
    }
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(std::min(row, m_model->rowCount() - 1), 0));
    UpdateCommands();
}

// Does nothing when browsing or without a current customer, so an accepted choice carries a
// positive id in m_chosen.
void TfrmKontrahenci::Choose()
{
    if (!m_choosing || CurrentId() <= 0)
        return;
    m_chosen = CurrentId();
    accept();
}

void TfrmKontrahenci::Documents()
{
    if (m_choosing || !m_env.ShowDocuments || CurrentId() <= 0)
        return;
    // Accepted means that a document was opened from there, so this window closes too.
    if (m_env.ShowDocuments(CurrentId()) == QDialog::Accepted)
        accept();
}

void TfrmKontrahenci::SalesReport()
{
    if (m_choosing || !m_env.SalesReport || CurrentId() <= 0)
        return;
    m_env.SalesReport(CurrentId());
}

// Filters the list by the search text, or by an empty text while the bar is hidden. The same
// customer stays current if it is still listed; otherwise moveTo() takes the first row. After a
// failure the current row is not moved.
void TfrmKontrahenci::Search()
{
    const int id = CurrentId();
    try {
        m_model->SetText(m_searchBar->isHidden() ? QString() : m_search->text());
    } catch (const KvError& e) {
        error(e.message());
        return;
    }
    moveTo(id);
}

void TfrmKontrahenci::ChooseColumns()
{
    QHeaderView* h = m_grid->horizontalHeader();
    QStringList captions;
    QList<bool> shown;
    // Columns are addressed by their logical number, so the order the user dragged them into does
    // not matter here.
    for (int c = 0; c < int(KontrCol::Count); ++c) {
        captions << m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        shown << !h->isSectionHidden(c);
    }
    // No value means the dialog was left without a choice, and the columns stay as they are.
    const std::optional<QList<bool>> chosen = ChooseColumnsDialog(this, captions, shown, m_env.Exec);
    if (!chosen)
        return;
    for (int c = 0; c < chosen->size(); ++c) {
        const bool show = chosen->at(c);
        // Qt gives 0 as the size of a hidden section, so a column being brought back gets its
        // default width; columns already shown keep theirs.
        if (show && h->isSectionHidden(c) && h->sectionSize(c) < 20)
            h->resizeSection(c, defaultWidth(c));
        h->setSectionHidden(c, !show);
    }
}

// The column's width in this window's font: never narrower than its caption.
int TfrmKontrahenci::defaultWidth(int column) const
{
    const QString caption = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // The 24 pixels leave room around the caption's text.
    const int captionWidth = m_grid->horizontalHeader()->fontMetrics().horizontalAdvance(caption) + 24;
    // The model's width is meant for 96 dpi and is scaled to the screen: 100 becomes 125 at 120
    // dpi. A caption 110 pixels wide needs 134, so 134 would be used.
    return std::max(TCustomersModel::DefaultWidth(column) * logicalDpiX() / 96, captionWidth);
}

// Must pass the same column count and names as saveLayout(), so that stored columns are matched to
// the right ones.
void TfrmKontrahenci::loadLayout()
{
    LoadGridColumns(m_grid, m_env.IniFile, QLatin1String(kGridKey), int(KontrCol::Count), &TCustomersModel::ColumnName);
}

void TfrmKontrahenci::saveLayout()
{
    SaveGridColumns(m_grid, m_env.IniFile, QLatin1String(kGridKey), int(KontrCol::Count), &TCustomersModel::ColumnName);
}

// Opens the window in choosing mode. A currentId of 0 or less lets open() use the remembered
// customer, and anything but an accepted dialog gives -1.
int SelectKontrahent(const TKontrahenciEnv& env, int currentId, QWidget* parent)
{
    TfrmKontrahenci dlg(env, true, parent);
    dlg.SetCurrentId(currentId);
    const int result = env.Exec ? env.Exec(dlg) : dlg.exec();
    return result == QDialog::Accepted ? dlg.ChosenId() : -1;
}
