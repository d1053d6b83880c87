/*
 * Shows the goods table in a dialog for browsing and editing, or for choosing one record and a
 * price. TGoodsModel reads the records page by page, TGoodsGroupTree shows the product groups and
 * turns drops into callbacks, and TfrmTowary joins the two. Group, sorting and filter meet in
 * refresh, which builds the query, resets the model and puts the current row back; that change in
 * turn reloads the price panel and the command states. m_groupId has to agree with the tree's
 * current node, so code that changes groups calls buildTree and, where the listing may differ,
 * refresh. Open restores the remembered state and done writes it back, while PickGoods wraps the
 * whole sequence for a caller.
 */
#include "app/views/frmtowary.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDataStream>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/docwindow/frmdoktowary.h"
#include "app/widgets/gridlayout.h"
#include "app/widgets/messagedlg.h"
#include "app/widgets/windowcommands.h"
#include "document/currencyformat.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "document/variablelist.h"
#include "document/vatrates.h"
#include "storage/connection.h"
#include "storage/dbtransaction.h"

namespace {

const char* const kGoodsMime = GoodsDragMime;
const char* const kGridKey = "Software\\ORVELT\\kalVERO2\\Grids2\\frmTowaryGrid";

// One entry of the sort box. Its position equals the box index, order goes into the query, and
// fields is the text kept in the settings.
struct TSortItem {
    const char* caption;
    const char* fields;
    TGoodsOrder order;
};
// The settings hold the fields text and not the position, so entries may be reordered freely.
// Changing a fields text makes a remembered sorting fall back to ID.
const TSortItem kSortItems[] = {
    {"ID", "towar_id", TGoodsOrder::Id},          {"Symbol", "symbol;towar_id", TGoodsOrder::Symbol},
    {"Nazwa", "nazwa;towar_id", TGoodsOrder::Nazwa}, {"Ilość", "ilosc;towar_id", TGoodsOrder::Ilosc},
    {"Data", "data;towar_id", TGoodsOrder::Data},
};

// Indexed by model column, like the captions and widths below, so a new column needs an entry in
// each of the three at the same place. These names identify the columns in the saved grid layout.
const char* const kColumnNames[] = {"towar_id", "symbol", "nazwa", "data", "jm", "pkwiu", "ilosc", "limit"};
const char* const kColumnCaptions[] = {"ID", "Symbol", "Nazwa towaru / usługi", "Dodano", "Jednostka miary", "PKWIU", "Ilość",
                                       "Limit"};
// Wide enough for their captions in the window's font.
const int kColumnWidths[] = {55, 104, 280, 85, 124, 80, 60, 88};

// Node keys of the tree: -1 "[Bez grupy]", 0 "[Wszystko]", above 0 a group.
int nodeKey(const QTreeWidgetItem* item)
{
    // -2 stands for no item at all, which keeps it apart from the three kinds of node; tests such
    // as key >= -1 or key > 0 reject it without a separate null check.
    return item ? item->data(0, Qt::UserRole).toInt() : -2;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Model

TGoodsModel::TGoodsModel(QSqlDatabase db, QObject* parent) : QAbstractTableModel(parent), m_db(db) {}

void TGoodsModel::SetQuery(const TGoodsQuery& query)
{
    // Read before the reset begins, so when ReadGoods throws, the model keeps its old rows
    // together with the query they came from.
    QList<TGoods> rows = ReadGoods(m_db, query, 0, PageSize);
    beginResetModel();
    m_query = query;
    m_rows = std::move(rows);
    // A full page suggests that more may follow. If the list ends exactly on a page boundary, the
    // next fetch comes back empty and clears the flag.
    m_more = m_rows.size() == PageSize;
    endResetModel();
}

int TGoodsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TGoodsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

bool TGoodsModel::QuantityAlert(const TGoods& g)
{
    // An unknown quantity raises no alert, and a missing limit counts as 0. So 3 against a limit
    // of 5 is flagged, 3 without a limit is not, and 0 or less is flagged whatever the limit.
    return g.ilosc && (*g.ilosc <= 0 || *g.ilosc <= g.limit.value_or(0));
}

// Used for display and by Szukaj, so a search matches the text the user sees. Missing dates,
// quantities and limits give an empty string instead of a zero.
QString TGoodsModel::CellText(const TGoods& g, int column)
{
    switch (column) {
    case ColId: return QString::number(g.id);
    case ColSymbol: return g.symbol;
    case ColNazwa: return g.nazwa;
    case ColData: return g.data.isValid() ? g.data.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    case ColJm: return g.jm;
    case ColPkwiu: return g.pkwiu;
    case ColIlosc: return g.ilosc ? ShortDecimal(*g.ilosc) : QString();
    case ColLimit: return g.limit ? ShortDecimal(*g.limit) : QString();
    default: return QString();
    }
}

QVariant TGoodsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TGoods& g = m_rows.at(index.row());
    if (role == Qt::DisplayRole)
        return CellText(g, index.column());
    // The key is available from any cell of the row, whichever column it belongs to.
    if (role == Qt::UserRole)
        return g.id;
    if (role == Qt::ForegroundRole && index.column() == ColIlosc && QuantityAlert(g))
        return QColor(Qt::red);
    if (role == Qt::TextAlignmentRole && (index.column() == ColId || index.column() == ColIlosc || index.column() == ColLimit))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TGoodsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range check also guards the caption array, which is indexed directly by section.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColCount)
        return QString::fromUtf8(kColumnCaptions[section]);
    return {};
}

Qt::ItemFlags TGoodsModel::flags(const QModelIndex& index) const
{
    // The grid is set to drag only; this flag is what lets a row be picked up and carried to the
    // group tree.
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

bool TGoodsModel::canFetchMore(const QModelIndex& parent) const
{
    // The view asks this when it is scrolled to the end, and calls fetchMore when the answer is
    // true.
    return !parent.isValid() && m_more;
}

void TGoodsModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_more)
        return;
    QList<TGoods> page;
    try {
        // The number of rows held is the offset of the next page, so rows may be appended here but
        // not removed from the middle.
        page = ReadGoods(m_db, m_query, int(m_rows.size()), PageSize);
    } catch (const KvError&) {
        // Paging stops instead of repeating a failing query on each scroll. The rows read so far
        // stay usable, and a later SetQuery starts afresh.
        m_more = false;
        return;
    }
    m_more = page.size() == PageSize;
    // Leaves before announcing an insertion, because with no new rows the last index would be
    // lower than the first.
    if (page.isEmpty())
        return;
    // The last index is inclusive: with 200 rows held and 50 read, rows 200 to 249 are announced.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size()) - 1);
    m_rows += page;
    endInsertRows();
}

int TGoodsModel::RowOf(int towarId)
{
    // Walks the loaded rows and pulls in a further page whenever it runs past them. Looking for a
    // key that is not listed therefore loads the entire list, which is costly for a large table.
    for (int r = 0;; ++r) {
        if (r >= m_rows.size()) {
            if (!m_more)
                return -1;
            fetchMore({});
            // The fetch may have added nothing, through an empty page or an error; without this
            // check the access below would run past the end.
            if (r >= m_rows.size())
                return -1;
        }
        if (m_rows.at(r).id == towarId)
            return r;
    }
}

QStringList TGoodsModel::mimeTypes() const
{
    return {QLatin1String(kGoodsMime)};
}

QMimeData* TGoodsModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> ids;
    // The view passes one index per selected cell, so the same record turns up once for each
    // column and its key is taken a single time.
    for (const QModelIndex& i : indexes)
        if (i.isValid() && !ids.contains(m_rows.at(i.row()).id))
            ids << m_rows.at(i.row()).id;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // dropEvent reads the list back with the same stream operator, so the type written here and
    // the type read there have to change together.
    out << ids;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kGoodsMime), bytes);
    return mime;
}

// ---------------------------------------------------------------------------------------------
// Group tree

TGoodsGroupTree::TGoodsGroupTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("tvGrupy"));
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // F2 or a click on a selected node starts renaming. It works on group nodes alone, since
    // buildTree gives the editable flag to them and not to the two fixed nodes.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

bool TGoodsGroupTree::accepts(QDropEvent* e) const
{
    const QTreeWidgetItem* target = itemAt(e->position().toPoint());
    // Goods can join a real group, so both fixed nodes and the empty area are refused.
    if (e->mimeData()->hasFormat(QLatin1String(kGoodsMime)))
        return nodeKey(target) > 0;
    if (e->source() == this) {
        const QTreeWidgetItem* dragged = currentItem();
        // A group may land on another group or on [Wszystko], whose key 0 means the top level. The
        // fixed nodes themselves cannot be moved, and [Bez grupy] is no target.
        return nodeKey(dragged) > 0 && nodeKey(target) >= 0 && dragged != target;
    }
    return false;
}

void TGoodsGroupTree::dragEnterEvent(QDragEnterEvent* e)
{
    // Judged by the kind of drag alone, because the node under the pointer still changes. Ignoring
    // the event here would stop the move events in which accepts looks at the target.
    if (e->mimeData()->hasFormat(QLatin1String(kGoodsMime)) || e->source() == this)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TGoodsGroupTree::dragMoveEvent(QDragMoveEvent* e)
{
    if (accepts(e))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TGoodsGroupTree::dropEvent(QDropEvent* e)
{
    if (!accepts(e)) {
        e->ignore();
        return;
    }
    const int target = nodeKey(itemAt(e->position().toPoint()));
    if (e->mimeData()->hasFormat(QLatin1String(kGoodsMime))) {
        QList<int> ids;
        QDataStream in(e->mimeData()->data(QLatin1String(kGoodsMime)));
        in >> ids;
        if (GoodsDropped)
            GoodsDropped(ids, target);
    } else if (GroupDropped) {
        // The current item is the dragged group, the same one that accepts has just checked;
        // target may be 0 for the top level.
        GroupDropped(nodeKey(currentItem()), target);
    }
    // The tree is rebuilt by the handlers; Qt must not move the node itself.
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

// ---------------------------------------------------------------------------------------------
// Window

TfrmTowary::TfrmTowary(const TGoodsEnv& env, QWidget* parent) : QDialog(parent), m_env(env)
{
    setObjectName(QStringLiteral("frmTowary"));
    // The model has to exist before buildUi, which attaches it to the grid and connects to its
    // selection model.
    m_model = new TGoodsModel(m_env.Db, this);
    m_prop = new TfrmTowProp(m_env, this);
    buildUi();
}

TfrmTowary::~TfrmTowary() = default;

QAction* TfrmTowary::Command(const QString& objectName) const
{
    return m_commands->Find(objectName);
}

QAction* TfrmTowary::Command(TTowaryCmd cmd) const
{
    return (*m_commands)[cmd];
}

void TfrmTowary::buildUi()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    using C = TTowaryCmd;
    using W = TfrmTowary;
    // clang-format off
    static constexpr TWindowCmd<C, W> kCommands[] = {
        {C::Wybierz, "actWybierz", "&Wybierz", 0, [](W& w) { w.Wybierz(); }},
        {C::Dodaj, "actDodaj", "&Dodaj", CmdKey(Qt::Key_Insert), [](W& w) { w.Dodaj(); }},
        {C::Edytuj, "actEdytuj", "&Edytuj", CmdKey(Qt::CTRL | Qt::Key_Return), [](W& w) { w.Edytuj(); }},
        {C::Usun, "actUsun", "&Usuń", CmdKey(Qt::CTRL | Qt::Key_Delete), [](W& w) { w.Usun(); }},
        {C::Szukaj, "actSzukaj", "&Szukaj", CmdKey(Qt::CTRL | Qt::Key_F), [](W& w) {
             // Toggles the bar; the text box takes the focus only when the bar has just appeared.
             w.m_searchBar->setVisible(w.m_searchBar->isHidden());
             if (!w.m_searchBar->isHidden())
                 w.m_search->setFocus();
         }},
        {C::Grupy, "actGrupy", "&Grupy", CmdKey(Qt::CTRL | Qt::Key_G), [](W& w) { w.ShowGroups(w.m_groupsPanel->isHidden()); }},
        {C::UsunZGrupy, "actUsunZGrupy", "Usuń z bieżącej grupy", CmdKey(Qt::CTRL | Qt::Key_R), [](W& w) { w.UsunZGrupy(); }},
        {C::Kopiuj, "actKopiuj", "&Kopiuj", CmdKey(Qt::CTRL | Qt::Key_C), [](W& w) {
             // Copies the text of the current cell, not the whole selection.
             const QModelIndex i = w.m_grid->currentIndex();
             if (i.isValid())
                 QApplication::clipboard()->setText(i.data().toString());
         }},
        {C::Pomoc, "actPomoc", "Pomoc", CmdKey(Qt::Key_F1), [](W& w) {
             if (w.m_env.Hooks.ShowHelp)
                 w.m_env.Hooks.ShowHelp(QStringLiteral("Towary"));
         }},
        {C::SzukajDalej, "actSzukajDalej", "Szukaj", CmdKey(Qt::Key_F3), [](W& w) { w.Szukaj(); }},
        {C::Zamknij, "actZamknij", "&Zamknij", 0, [](W& w) { w.reject(); }},
    };
    // clang-format on
    m_commands = std::make_unique<TWindowCommands>(
        this, TWindowCommands::Options{[this](const QString& m) { bsMessageDlg(m, mtError, QString(), mbOK, this); }, {}});
    // Fills m_commands, from which the Command calls below take their actions, so the toolbar can
    // be put together only after this.
    m_commands->Build(kCommands, *this);
    Command(C::Grupy)->setToolTip(QStringLiteral("Pokaż grupy towarów"));
    for (C c : {C::Wybierz, C::Dodaj, C::Edytuj, C::Usun})
        m_toolbar->addAction(Command(c));
    m_toolbar->addSeparator();
    for (C c : {C::Szukaj, C::Grupy, C::UsunZGrupy, C::Pomoc})
        m_toolbar->addAction(Command(c));
    m_toolbar->addSeparator();
    m_toolbar->addAction(Command(C::Zamknij));
    auto* options = new QHBoxLayout;
    auto* sortLabel = new QLabel(QStringLiteral("S&ortowanie:"), this);
    options->addWidget(sortLabel);
    m_sort = new QComboBox(this);
    sortLabel->setBuddy(m_sort);
    m_sort->setObjectName(QStringLiteral("cbxSort"));
    for (const TSortItem& s : kSortItems)
        m_sort->addItem(QString::fromUtf8(s.caption));
    // activated reports choices made by the user and not setCurrentIndex, so Open can preset the
    // box without starting a query.
    connect(m_sort, &QComboBox::activated, this, [this] { refresh(CurrentId()); });
    options->addWidget(m_sort);
    auto* filterLabel = new QLabel(QStringLiteral("F&iltr:"), this);
    options->addSpacing(12);
    options->addWidget(filterLabel);
    m_filter = new QComboBox(this);
    filterLabel->setBuddy(m_filter);
    m_filter->setObjectName(QStringLiteral("cbxFiltr"));
    // refresh casts the index straight to TGoodsFilter, so the order of these entries has to
    // follow that enum.
    m_filter->addItems({QStringLiteral("<Wyłączony>"), QStringLiteral("Braki magazynowe"), QStringLiteral("Niskie stany")});
    connect(m_filter, &QComboBox::activated, this, [this] { refresh(CurrentId()); });
    options->addWidget(m_filter);
    options->addStretch();

    m_searchBar = new QWidget(this);
    m_searchLabel = new QLabel(QStringLiteral("Wpisz tekst do wyszukania"), m_searchBar);
    m_searchLabel->setObjectName(QStringLiteral("lblSzukaj"));
    m_search = new QLineEdit(m_searchBar);
    m_search->setObjectName(QStringLiteral("edtSzukaj"));
    auto* go = new QPushButton(QStringLiteral("Szukaj"), m_searchBar);
    // Push buttons in a QDialog are auto-default and would take Return while focused; here Return
    // is left to keyPressEvent.
    go->setAutoDefault(false);
    connect(go, &QPushButton::clicked, this, [this] { Szukaj(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { Szukaj(); });
    auto* sl = new QHBoxLayout(m_searchBar);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(m_search, 1);
    sl->addWidget(go);
    sl->addWidget(m_searchLabel, 1);

    m_groupsPanel = new QWidget(this);
    auto* gl = new QVBoxLayout(m_groupsPanel);
    gl->setContentsMargins(0, 0, 0, 0);
    auto* gtitle = new QHBoxLayout;
    gtitle->addWidget(new QLabel(QStringLiteral("<b>Grupy towarów</b>"), m_groupsPanel), 1);
    auto* close = new QPushButton(QStringLiteral("×"), m_groupsPanel);
    close->setFlat(true);
    close->setToolTip(QStringLiteral("Zamknij panel grup"));
    close->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MM")));
    connect(close, &QPushButton::clicked, this, [this] { ShowGroups(false); });
    gtitle->addWidget(close);
    gl->addLayout(gtitle);
    m_tree = new TGoodsGroupTree(m_groupsPanel);
    gl->addWidget(m_tree, 1);
    auto* gb = new QHBoxLayout;
    const QList<QPair<QString, std::function<void()>>> gdefs{
        {QStringLiteral("Dodaj grupę"), [this] { DodajGrupe(); }},
        {QStringLiteral("Zmień nazwę"), [this] {
             QTreeWidgetItem* i = m_tree->currentItem();
             if (nodeKey(i) > 0)
                 m_tree->editItem(i);
         }},
        {QStringLiteral("Usuń grupę"), [this] { UsunGrupe(); }}};
    for (const auto& [caption, fn] : gdefs) {
        auto* b = new QPushButton(caption, m_groupsPanel);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, fn);
        gb->addWidget(b);
    }
    gl->addLayout(gb);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const int key = nodeKey(item);
        // -2 arrives when the tree loses its current item and is ignored. A node that already is
        // the current group needs no new query.
        if (key >= -1 && key != m_groupId)
            SetGroupId(key);
    });
    // Fires after an inline rename. It reports other changes to an item as well, which is why
    // buildTree blocks the tree's signals while it creates nodes; otherwise building the tree
    // would write names to the database.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        const int key = nodeKey(item);
        if (key <= 0)
            return;
        try {
            RenameGoodsGroup(m_env.Db, key, item->text(0).trimmed());
        } catch (const KvError&) {
            bsMessageDlg(QStringLiteral("Nie udało się zapisać zmiany nazwy grupy."), mtError, QString(), mbOK, this);
            // Rebuilding brings back the stored name in place of the text that could not be saved.
            buildTree();
        }
    });
    m_tree->GoodsDropped = [this](const QList<int>& ids, int group) {
        // With two or more rows selected the whole selection goes to the group; otherwise the keys
        // carried by the drag are used.
        const QList<int> selected = SelectedIds();
        LinkToGroup(selected.isEmpty() ? ids : selected, group);
    };
    m_tree->GroupDropped = [this](int group, int target) { MoveGroup(group, target); };

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdTowary"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setDragEnabled(true);
    m_grid->setDragDropMode(QAbstractItemView::DragOnly);
    m_grid->setWordWrap(true);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The widths are meant for 96 dpi and scaled to the screen: at 120 dpi the name column becomes
    // 280 * 120 / 96 = 350.
    for (int c = 0; c < TGoodsModel::ColCount; ++c)
        m_grid->setColumnWidth(c, kColumnWidths[c] * logicalDpiX() / 96);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { Choosing ? Wybierz() : Edytuj(); });
    // setModel gives the grid a new selection model, so this connection has to be made after it.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { currentChanged(); });
    // A model reset drops the current row without a currentRowChanged signal, so the price panel
    // is updated from here as well.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { currentChanged(); });

    m_pricePanel = new QGroupBox(QStringLiteral("Cena towaru"), this);
    m_priceInfo = new QLabel(m_pricePanel);
    m_priceInfo->setObjectName(QStringLiteral("lblCena"));
    m_priceInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* prev = m_prevPrice = new QPushButton(QStringLiteral("Poprzednia"), m_pricePanel);
    auto* next = m_nextPrice = new QPushButton(QStringLiteral("Następna"), m_pricePanel);
    auto* prices = m_pricesButton = new QPushButton(QStringLiteral("Ceny"), m_pricePanel);
    prices->setObjectName(QStringLiteral("btnCeny"));
    for (QPushButton* b : {prev, next, prices})
        b->setAutoDefault(false);
    connect(prev, &QPushButton::clicked, this, [this] { ShowPrice(-1); });
    connect(next, &QPushButton::clicked, this, [this] { ShowPrice(1); });
    connect(prices, &QPushButton::clicked, this, [this] {
        const int id = CurrentId();
        if (id <= 0)
            return;
        try {
            m_prop->ShowCenaView(id);
        } catch (const KvError& e) {
            bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
        }
        // Prices may have been changed in that dialog, so they are read again, also after an
        // error.
        currentChanged();
    });
    auto* pl = new QHBoxLayout(m_pricePanel);
    pl->addWidget(m_priceInfo, 1);
    pl->addWidget(prev);
    pl->addWidget(next);
    pl->addWidget(prices);

    auto* right = new QWidget(this);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(m_grid, 1);
    rl->addWidget(m_pricePanel);
    m_splitter = new QSplitter(this);
    m_splitter->addWidget(m_groupsPanel);
    m_splitter->addWidget(right);
    // Extra width goes to the grid side, and the group panel keeps its size when the window grows.
    m_splitter->setStretchFactor(1, 1);

    m_chooseInfo = new QLabel(QStringLiteral("Aby wprowadzić towar do dokumentu, zaznacz odpowiednią\npozycję i kliknij \"Wybierz\" lub "
                                             "naciśnij Enter."),
                              this);
    m_chooseInfo->setObjectName(QStringLiteral("lblWybierz"));
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_toolbar);
    main->addLayout(options);
    main->addWidget(m_searchBar);
    main->addWidget(m_splitter, 1);
    main->addWidget(m_chooseInfo);
    resize(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 120, fontMetrics().height() * 36);
}

// Restores the remembered state in a fixed order: the group before the tree, the tree and the
// sorting before the query, and visibility after it. Choosing and SelectedTowId are read here, so
// a caller sets them beforehand. A failing query lets KvError through to the caller.
void TfrmTowary::Open()
{
    TVariableList* db = m_env.DbMain;
    if (db) {
        for (const char* n : {"DefaultTowarIndexFields", "DefaultTowarID", "DefaultTowarGroupID", "TowarTbrSearchShow",
                              "TowarPnlGroupsVisible", "TowarPnlGroupsWidth"})
            db->AddItemIfDoesntExists(QLatin1String(n));
        if (db->Exists(QStringLiteral("DefaultTowarIndex")))
            db->Delete(QStringLiteral("DefaultTowarIndex"));
    }
    // A missing setting and an empty one count the same, as not stored, and without a settings
    // list nothing is.
    auto stored = [db](const char* n) { return db && db->Exists(QLatin1String(n)) && !db->IsEmpty(QLatin1String(n)); };
    setWindowTitle(m_env.Flag(Stng::DbEnableStorage, false) ? QStringLiteral("Katalog towarów i usług")
                                                                          : QStringLiteral("Tabela towarów i usług"));
    m_groupId = stored("DefaultTowarGroupID") ? db->GetInt(QStringLiteral("DefaultTowarGroupID")) : 0;
    int sort = 0;
    if (stored("DefaultTowarIndexFields")) {
        const QString fields = db->GetStr(QStringLiteral("DefaultTowarIndexFields"));
        // The text is compared whole; an unknown one leaves sort at 0, which is ID.
        for (int i = 0; i < int(std::size(kSortItems)); ++i)
            if (fields == QLatin1String(kSortItems[i].fields))
                sort = i;
    }
    m_sort->setCurrentIndex(sort);
    // The filter is not remembered: a list that silently starts shortened could look as if goods
    // were missing.
    m_filter->setCurrentIndex(0);
    const bool groupsVisible = stored("TowarPnlGroupsVisible") && db->GetBool(QStringLiteral("TowarPnlGroupsVisible"));
    // refresh runs before the panel is hidden further down, so the group is cleared here;
    // otherwise the first listing would be narrowed by a group the user cannot see.
    if (!groupsVisible)
        m_groupId = 0;
    buildTree();
    // A record asked for by the caller takes precedence over the one remembered from the last
    // session.
    if (SelectedTowId < 1 && stored("DefaultTowarID"))
        SelectedTowId = db->GetInt(QStringLiteral("DefaultTowarID"));
    refresh(SelectedTowId);
    const int width = stored("TowarPnlGroupsWidth") ? db->GetInt(QStringLiteral("TowarPnlGroupsWidth")) : 260;
    // The stored width is kept between 60 and 800, so a value of 20 comes back as 60 and the panel
    // can still be grabbed.
    m_splitter->setSizes({std::clamp(width, 60, 800), this->width()});
    m_groupsPanel->setVisible(groupsVisible);
    const bool searchShown = stored("TowarTbrSearchShow") && db->GetBool(QStringLiteral("TowarTbrSearchShow"));
    m_searchBar->setVisible(searchShown);
    Command(TTowaryCmd::Wybierz)->setVisible(Choosing);
    m_chooseInfo->setVisible(Choosing);
    loadLayout();
    PlaceDialog(this, m_env.Hooks);
    m_shown = true;
    // A price from an earlier opening of the same window must not be returned with a new choice.
    ChosenPrice.reset();
    if (searchShown)
        m_search->setFocus();
    else
        m_grid->setFocus();
    // Repeated because refresh judged the commands before the group panel got its final
    // visibility.
    updateCommands();
}

void TfrmTowary::buildTree()
{
    // Without the block, clearing and selecting nodes would call SetGroupId and so query the grid
    // half way, and setting item data would reach the rename handler.
    QSignalBlocker block(m_tree);
    m_tree->clear();
    auto* none = new QTreeWidgetItem(m_tree, {QStringLiteral("[Bez grupy]")});
    none->setData(0, Qt::UserRole, -1);
    auto* all = new QTreeWidgetItem(m_tree, {QStringLiteral("[Wszystko]")});
    all->setData(0, Qt::UserRole, 0);
    QList<TGoodsGroup> groups;
    try {
        groups = LoadGoodsGroups(m_env.Db);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
    }
    // Key 0 maps to [Wszystko], so groups whose rootId is 0 hang directly under it.
    QHash<int, QTreeWidgetItem*> nodes{{0, all}};
    // Level by level from the top, so that every parent exists before its children.
    QList<int> level{0};
    QSet<int> placed;
    // With group 5 under 0 and group 7 under 5, the first pass places 5, the second 7, and the
    // third finds nothing and ends the loop. Groups that do not lead up to 0, such as two naming
    // each other as parent, are not reached and stay out of the tree.
    while (!level.isEmpty()) {
        QList<int> next;
        for (int parent : level)
            for (const TGoodsGroup& g : groups) {
                // placed keeps a group from being inserted twice, and the last test keeps a group
                // from becoming its own child.
                if (g.rootId != parent || placed.contains(g.id) || g.id == parent)
                    continue;
                auto* item = new QTreeWidgetItem({g.nazwa});
                item->setData(0, Qt::UserRole, g.id);
                item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
                // Each child goes before its earlier siblings.
                nodes.value(parent)->insertChild(0, item);
                nodes.insert(g.id, item);
                placed.insert(g.id);
                next << g.id;
            }
        level = next;
    }
    // The fixed nodes cannot be dragged. They carry the drop flag, but accepts decides what may
    // really land on them.
    none->setFlags((none->flags() & ~Qt::ItemIsDragEnabled) | Qt::ItemIsDropEnabled);
    all->setFlags((all->flags() & ~Qt::ItemIsDragEnabled) | Qt::ItemIsDropEnabled);
    all->setExpanded(true);
    QTreeWidgetItem* current = m_groupId == -1 ? none : nodes.value(m_groupId, nullptr);
    // The group may have been deleted or the groups may have failed to load. m_groupId is
    // corrected together with the node, since the blocked signals will not do it.
    if (!current) {
        current = none;
        m_groupId = -1;
    }
    m_tree->setCurrentItem(current);
    m_tree->scrollToItem(current);
}

void TfrmTowary::SetGroupId(int groupId)
{
    m_groupId = groupId;
    refresh(CurrentId());
}

// Runs the query from the current group, sorting and filter. The reset loses the current row, so
// callers pass the key to return to, or -1 to start at the first row. An error from SetQuery
// passes through and leaves the old listing in place.
void TfrmTowary::refresh(int keepId)
{
    TGoodsQuery q;
    // A hidden panel means no group restriction, whatever m_groupId holds.
    q.groupId = m_groupsPanel->isHidden() ? 0 : m_groupId;
    q.order = kSortItems[std::max(0, m_sort->currentIndex())].order;
    q.filter = TGoodsFilter(std::max(0, m_filter->currentIndex()));
    m_model->SetQuery(q);
    // MoveTo may read further pages to find the record. If it is not in the new listing, the first
    // row becomes current so that the commands have something to work on.
    if (keepId <= 0 || !MoveTo(keepId))
        if (m_model->rowCount() > 0)
            m_grid->setCurrentIndex(m_model->index(0, TGoodsModel::ColNazwa));
    updateCommands();
}

bool TfrmTowary::MoveTo(int towarId)
{
    const int row = m_model->RowOf(towarId);
    if (row < 0)
        return false;
    // Stays in the column the user was in; right after a reset there is no current cell and the
    // name column is used.
    const int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : int(TGoodsModel::ColNazwa);
    m_grid->setCurrentIndex(m_model->index(row, column));
    // Only the row is brought into view: scrolling to the name column of a window not laid
    // out yet would leave the ID and symbol columns scrolled off once it is shown.
    QScrollBar* across = m_grid->horizontalScrollBar();
    const int x = across->value();
    m_grid->scrollTo(m_model->index(row, column));
    across->setValue(x);
    return true;
}

int TfrmTowary::CurrentId() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? m_model->Row(i.row()).id : -1;
}

QList<int> TfrmTowary::SelectedIds() const
{
    QList<int> ids;
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    // A single selected row counts as no selection. Usun and UsunZGrupy then fall back to the
    // current row, and a drop uses the keys it carries.
    if (rows.size() < 2)
        return ids;
    for (const QModelIndex& i : rows)
        ids << m_model->Row(i.row()).id;
    return ids;
}

void TfrmTowary::currentChanged()
{
    // Cleared before loading, so a failed read shows the text for no prices and not those of the
    // previous record.
    m_prices.clear();
    m_priceIndex = 0;
    const int id = CurrentId();
    if (id > 0) {
        try {
            m_prices = LoadGoodsPrices(m_env.Db, id);
        } catch (const KvError&) {
        }
    }
    ShowPrice(0);
    updateCommands();
}

void TfrmTowary::ShowPrice(int step)
{
    if (m_prices.isEmpty()) {
        m_priceInfo->setText(QStringLiteral("Brak cen"));
        return;
    }
    // Steps stop at both ends: on the last of three prices, index 2, a step of 1 stays at 2 and
    // shows "3 z 3". Step 0 just redraws.
    m_priceIndex = std::clamp(m_priceIndex + step, 0, int(m_prices.size()) - 1);
    const TGoodsPrice& p = m_prices.at(m_priceIndex);
    m_priceInfo->setText(QStringLiteral("Waluta: %1    Netto: %2    Brutto: %3    VAT: %4    Uwagi: %5    (%6 z %7)")
                             .arg(p.waluta, PriceText(p.Netto()), PriceText(p.Brutto()), VatRates().GetSkrot(p.stawkaVat),
                                  p.opis)
                             .arg(m_priceIndex + 1)
                             .arg(m_prices.size()));
}

void TfrmTowary::updateCommands()
{
    const bool rows = m_model->rowCount() > 0;
    Command(TTowaryCmd::Edytuj)->setEnabled(rows);
    Command(TTowaryCmd::Usun)->setEnabled(rows);
    Command(TTowaryCmd::Wybierz)->setEnabled(rows);
    // The same conditions are tested again in UsunZGrupy, because removing goods makes sense only
    // for a real group that is on view.
    Command(TTowaryCmd::UsunZGrupy)->setEnabled(rows && !m_groupsPanel->isHidden() && m_groupId > 0);
    // Stepping needs a second price; the price list needs a record.
    m_prevPrice->setEnabled(m_prices.size() > 1);
    m_nextPrice->setEnabled(m_prices.size() > 1);
    m_pricesButton->setEnabled(CurrentId() > 0);
}

void TfrmTowary::ShowGroups(bool visible)
{
    // Has to come before refresh, which looks at the panel's visibility to decide whether the
    // group applies.
    m_groupsPanel->setVisible(visible);
    if (!visible)
        m_groupId = 0;
    else {
        // Takes up the node that was current when the panel was last hidden; no current node means
        // the whole list.
        const int key = nodeKey(m_tree->currentItem());
        m_groupId = key >= -1 ? key : 0;
    }
    refresh(CurrentId());
}

bool TfrmTowary::editRecord(TGoods goods, int linkGroup)
{
    // Opened before the dialog, so that what it writes and the group link below are kept or undone
    // together.
    TDbTransaction tr(m_env.Db, true);
    if (m_prop->Edit(goods) != QDialog::Accepted) {
        tr.Rollback();
        return false;
    }
    // A new record gets its key during Edit, so the link uses the key from m_prop and not the one
    // in goods.
    if (linkGroup > 0)
        LinkTowarToGroup(m_env.Db, m_prop->Goods().id, linkGroup);
    tr.Commit();
    refresh(m_prop->Goods().id);
    return true;
}

void TfrmTowary::Dodaj()
{
    // With [Wszystko] or [Bez grupy] current the key is 0 or -1, and editRecord then makes no
    // link.
    editRecord(TGoods(), m_groupsPanel->isHidden() ? 0 : m_groupId);
}

void TfrmTowary::Edytuj()
{
    const int id = CurrentId();
    if (id <= 0)
        return;
    // Read afresh from the database, because the grid row may be older than the stored record.
    const std::optional<TGoods> g = LoadGoods(m_env.Db, id);
    if (!g)
        throw KvError(QStringLiteral("Nie ma takiego towaru w tabeli (ID=%1).").arg(id));
    editRecord(*g, 0);
}

void TfrmTowary::Usun()
{
    QList<int> ids = SelectedIds();
    if (ids.isEmpty() && CurrentId() > 0)
        ids << CurrentId();
    if (ids.isEmpty())
        return;
    if (bsMessageDlg(QStringLiteral("Czy usunąć wybrane pozycje?"), mtConfirmation, windowTitle(), mbYesNo, this) != mrYes)
        return;
    // The callback is asked about a record that other entries refer to; true means hiding it
    // instead of deleting it.
    DeleteGoods(m_env.Db, ids, [this](const TGoods& g) {
        return bsMessageDlg(QStringLiteral("Nie można usunąć tej pozycji:\r\n%1\r\ngdyż jest powiązana z innymi zapisami, np. w "
                                           "magazynie. Czy zamiast tego chcesz ją ukryć?")
                                .arg(QString::number(g.id) + QLatin1Char(' ') + g.symbol),
                            mtConfirmation, windowTitle(), mbYesNo, this) == mrYes;
    });
    m_grid->clearSelection();
    // The former key may be gone, and looking for it would load the whole list, so the view
    // returns to the first row.
    refresh(-1);
}

void TfrmTowary::UsunZGrupy()
{
    if (m_groupsPanel->isHidden() || m_groupId <= 0)
        return;
    QList<int> ids = SelectedIds();
    if (ids.isEmpty() && CurrentId() > 0)
        ids << CurrentId();
    UnlinkFromGroup(m_env.Db, m_groupId, ids);
    m_grid->clearSelection();
    refresh(-1);
}

void TfrmTowary::LinkToGroup(const QList<int>& towarIds, int groupId)
{
    if (groupId <= 0)
        return;
    for (int id : towarIds)
        LinkTowarToGroup(m_env.Db, id, groupId);
    m_grid->clearSelection();
    // Clearing the selection leaves the current cell alone, so the record can still be found again
    // after the query.
    refresh(CurrentId());
}

void TfrmTowary::MoveGroup(int groupId, int targetId)
{
    // Target 0 is allowed and moves the group to the top level; [Bez grupy] and the empty area are
    // not.
    if (groupId <= 0 || targetId < 0 || groupId == targetId)
        return;
    try {
        MoveGoodsGroup(m_env.Db, groupId, targetId);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtInformation, windowTitle(), mbOK, this);
    }
    buildTree();
}

void TfrmTowary::DodajGrupe()
{
    // The new group goes under the current node, with [Wszystko] standing for the top level. Under
    // [Bez grupy], or with no node, nothing is added.
    const int parent = nodeKey(m_tree->currentItem());
    if (parent < 0)
        return;
    int id = -1;
    try {
        id = AddGoodsGroup(m_env.Db, parent, QStringLiteral("Nowa grupa"));
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
        buildTree();
        return;
    }
    // Set before buildTree, which makes the node of m_groupId current. As signals are blocked
    // there, the grid needs its own refresh afterwards.
    m_groupId = id;
    buildTree();
    refresh(-1);
    // The node is missing if the groups could not be loaded again, and then another one is current
    // and must not be opened for renaming. Finishing the edit saves the name through the
    // itemChanged handler.
    if (QTreeWidgetItem* item = m_tree->currentItem(); nodeKey(item) == id)
        m_tree->editItem(item);
}

void TfrmTowary::UsunGrupe()
{
    const int key = nodeKey(m_tree->currentItem());
    if (key <= 0)
        return;
    const QString warning = QStringLiteral(
        "Uwaga! Usuwanie grupy nie powoduje usuwania towarów. Towary z usuniętych grup zostają jedynie z nich wypisane i pozostaną "
        "nadal obecne w innych grupach (jeśli w nich były) lub w zakładkach [Wszystko] i [Bez grupy]. ");
    bool withSubgroups = false;
    if (GroupHasSubgroups(m_env.Db, key)) {
        const int answer = bsMessageDlgBtn(
            warning + QStringLiteral("\r\n\r\nZaznaczona grupa zawiera podgrupy. Wybierz \"Tylko tą grupę\", aby usunąć tylko ją, a jej "
                                     "podgrupy przenieść poziom wyżej; \"Tą grupę i podgrupy\", aby usunąć ją razem ze wszystkimi "
                                     "podgrupami. Zamknij to okno, aby niczego nie usuwać."),
            mtConfirmation, windowTitle(), {QStringLiteral("Tylko tą grupę"), QStringLiteral("Tą grupę i podgrupy")}, this);
        // Closing the question gives neither of the two answers and deletes nothing. mrYes stands
        // for the group alone and mrNo for the group with its subgroups.
        if (answer != mrYes && answer != mrNo)
            return;
        withSubgroups = answer == mrNo;
    } else if (bsMessageDlg(warning + QStringLiteral("Czy usunąć zaznaczoną grupę?"), mtConfirmation, windowTitle(), mbYesNo, this) !=
               mrYes) {
        return;
    }
    try {
        // The result is the group to show next, which buildTree then makes current.
        m_groupId = DeleteGoodsGroup(m_env.Db, key, withSubgroups);
    } catch (const KvError&) {
        // Rolled back: the tree stays as it was.
    }
    buildTree();
    refresh(CurrentId());
}

void TfrmTowary::Szukaj()
{
    const QString text = m_search->text().trimmed().toLower();
    if (text.isEmpty())
        return;
    m_searchLabel->setText(QStringLiteral("Rozpoczynam wyszukiwanie..."));
    // The search runs from the row after the current one to the end, then from the top back to the
    // starting row. From row 5 that means rows 6 to the end and then 0 to 4.
    const int startRow = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
    const int startId = CurrentId();
    auto scan = [&](int from) -> bool {
        for (int r = from;; ++r) {
            // Pages not loaded yet are searched too. The second row count check ends the scan when
            // a fetch brought nothing.
            if (r >= m_model->rowCount()) {
                if (!m_model->canFetchMore({}))
                    return false;
                m_model->fetchMore({});
                if (r >= m_model->rowCount())
                    return false;
            }
            const TGoods& g = m_model->Row(r);
            // Back at the starting record, so the circle is closed. With no current row startId is
            // -1 and the scan runs to the end of the list.
            if (g.id == startId)
                return false;
            for (int c = 0; c < TGoodsModel::ColCount; ++c)
                if (TGoodsModel::CellText(g, c).toLower().contains(text)) {
                    m_searchLabel->setText(QStringLiteral("Znaleziono w polu ") + QString::fromUtf8(kColumnCaptions[c]));
                    // The hit becomes the current cell, which is where the next search continues
                    // from.
                    m_grid->setCurrentIndex(m_model->index(r, c));
                    m_grid->scrollTo(m_model->index(r, c));
                    return true;
                }
        }
    };
    if (scan(startRow + 1))
        return;
    m_searchLabel->setText(QStringLiteral("Szukam od początku listy..."));
    if (scan(0))
        return;
    m_searchLabel->setText(QStringLiteral("Zakończono wyszukiwanie"));
}

void TfrmTowary::Wybierz()
{
    const int id = CurrentId();
    if (!Choosing || id <= 0)
        return;
    if (TryGetCena) {
        TGoodsPrice p;
        // Cancelling the price dialog leaves this window open, so another record can still be
        // picked.
        if (m_prop->ShowCenaSelect(id, DokWaluta, DokKurs, &p) != QDialog::Accepted)
            return;
        ChosenPrice = p;
    }
    SelectedTowId = id;
    // accept leads to done and on to saveState, which sets SelectedTowId once more from the
    // current row.
    accept();
}

void TfrmTowary::keyPressEvent(QKeyEvent* e)
{
    // Plain Return is handled here in full and does not reach QDialog, which would press a default
    // button. In the tree it is swallowed, so it neither opens nor chooses a record.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        if (m_search->hasFocus())
            Szukaj();
        else if (m_tree->hasFocus())
            return;
        else if (Choosing)
            Wybierz();
        else
            Edytuj();
        return;
    }
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier && m_grid->hasFocus()) {
        // Going through the action respects its enabled state, so nothing happens on an empty
        // list.
        Command(TTowaryCmd::Usun)->trigger();
        return;
    }
    if (e->key() == Qt::Key_F2 && m_tree->hasFocus()) {
        if (nodeKey(m_tree->currentItem()) > 0)
            m_tree->editItem(m_tree->currentItem());
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmTowary::loadLayout()
{
    // Columns are stored by name under kGridKey; loadLayout and saveLayout need the same key and
    // names to find each other's data.
    LoadGridColumns(m_grid, m_env.IniFile, QLatin1String(kGridKey), TGoodsModel::ColCount,
                   [](int c) { return QString::fromLatin1(kColumnNames[c]); });
}

void TfrmTowary::saveLayout()
{
    SaveGridColumns(m_grid, m_env.IniFile, QLatin1String(kGridKey), TGoodsModel::ColCount,
                   [](int c) { return QString::fromLatin1(kColumnNames[c]); });
}

void TfrmTowary::saveState(int result)
{
    saveLayout();
    // The position is stored only after Open has placed the window.
    if (m_env.Hooks.StoreBounds && m_shown)
        m_env.Hooks.StoreBounds(this);
    TVariableList* db = m_env.DbMain;
    const int id = CurrentId();
    // Anything but acceptance with a current record yields -1, which PickGoods treats as no
    // choice.
    if (result != QDialog::Accepted || id <= 0)
        SelectedTowId = -1;
    else
        SelectedTowId = id;
    if (!db)
        return;
    db->SetStr(QStringLiteral("DefaultTowarIndex"), QString());
    db->SetStr(QStringLiteral("DefaultTowarIndexFields"), QLatin1String(kSortItems[std::max(0, m_sort->currentIndex())].fields));
    db->SetBool(QStringLiteral("TowarTbrSearchShow"), !m_searchBar->isHidden());
    db->SetBool(QStringLiteral("TowarPnlGroupsVisible"), !m_groupsPanel->isHidden());
    // A hidden panel has no meaningful width, so the last one seen is kept.
    if (!m_groupsPanel->isHidden())
        db->SetInt(QStringLiteral("TowarPnlGroupsWidth"), m_groupsPanel->width());
    db->SetInt(QStringLiteral("DefaultTowarGroupID"), m_groupId);
    if (id > 0)
        db->SetInt(QStringLiteral("DefaultTowarID"), id);
    try {
        db->Save();
    } catch (const KvError&) {
        // Remembered state only; a failed save must not keep the window open.
    }
}

void TfrmTowary::done(int result)
{
    // accept and reject both end here, so the state is saved whichever way the window is closed.
    saveState(result);
    m_shown = false;
    QDialog::done(result);
}

// Opens the window for choosing a record with its price. towId and price are written only when the
// result is true; after a cancel or a failed opening the caller's values are untouched.
bool PickGoods(const TGoodsEnv& env, QWidget* parent, int currentTowId, const QString& waluta, Money kurs, int& towId,
               std::optional<TGoodsPrice>& price)
{
    TfrmTowary w(env, parent);
    // These fields have to be set before Open, which reads Choosing and SelectedTowId.
    w.Choosing = true;
    w.TryGetCena = true;
    w.DokWaluta = waluta;
    w.DokKurs = kurs;
    w.SelectedTowId = currentTowId;
    try {
        w.Open();
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, QString(), mbOK, parent);
        return false;
    }
    if (env.RunModal(w) != QDialog::Accepted || w.SelectedTowId <= 0)
        return false;
    towId = w.SelectedTowId;
    price = w.ChosenPrice;
    return true;
}
