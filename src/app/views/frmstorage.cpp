#include "app/views/frmstorage.h"

#include <QAction>
#include <QComboBox>
#include <QDataStream>
#include <QMimeData>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/dialogs/frmstorageprop.h"
#include "app/views/frmtowary.h"
#include "app/widgets/messagedlg.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "document/variablelist.h"
#include "storage/dbtransaction.h"
#include "warehouse/dokmagazynowy.h"

namespace {

const char* const kSortNames[] = {"ID", "Symbol", "Nazwa", "Ilość partii"};
// The stored order, in the goods catalogue's words where the two windows share one.
const char* const kSortFields[] = {"towar_id", "symbol;towar_id", "nazwa;towar_id", "_items;towar_id"};
const char* const kFilterNames[] = {"Normalne stany", "Niskie stany", "Braki (zerowe stany)", "Usunięte/ukryte"};

QString number(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 12).replace(QLatin1Char('.'), QLatin1Char(',')) : QString();
}

} // namespace

TStockModel::TStockModel(QSqlDatabase db, QObject* parent) : QAbstractTableModel(parent), m_db(db) {}

void TStockModel::SetQuery(const TStockQuery& query)
{
    beginResetModel();
    m_query = query;
    m_rows.clear();
    m_more = false;
    try {
        if (query.storId > 0) {
            m_rows = ReadStock(m_db, query, 0, PageSize);
            m_more = m_rows.size() == PageSize;
        }
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

int TStockModel::RowOf(int towarId)
{
    for (;;) {
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows.at(i).goods.id == towarId)
                return i;
        if (!m_more)
            return -1;
        fetchMore({});
    }
}

int TStockModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TStockModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

QVariant TStockModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TStockRow& r = m_rows.at(index.row());
    if (role == Qt::ForegroundRole && index.column() == ColStan && r.Alert())
        return QColor(Qt::red);
    if (role == Qt::TextAlignmentRole &&
        (index.column() == ColId || index.column() == ColIlosc || index.column() == ColLimit || index.column() == ColStan ||
         index.column() == ColPartie))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const TGoods& g = r.goods;
    switch (index.column()) {
    case ColId: return g.id;
    case ColSymbol: return g.symbol;
    case ColNazwa: return g.nazwa;
    case ColPkwiu: return g.pkwiu;
    case ColJm: return g.jm;
    case ColIlosc: return number(g.ilosc);
    case ColLimit: return number(g.limit);
    case ColData: return g.data.toString(QStringLiteral("yyyy-MM-dd"));
    case ColUsluga: return g.usluga ? QStringLiteral("Tak") : QStringLiteral("Nie");
    case ColStan: return number(r.quantity);
    case ColPartie: return r.items;
    }
    return {};
}

QVariant TStockModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const captions[] = {"ID",    "Symbol", "Nazwa towaru / usługi", "PKWIU",           "Jednostka miary",
                                           "Ilość", "Limit",  "Dodano",                "Usługa",          "Stan magazynowy",
                                           "Liczba partii"};
    return section >= 0 && section < ColCount ? QString::fromUtf8(captions[section]) : QVariant();
}

bool TStockModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_more;
}

Qt::ItemFlags TStockModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
}

QStringList TStockModel::mimeTypes() const
{
    return {QLatin1String(GoodsDragMime)};
}

QMimeData* TStockModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> ids;
    for (const QModelIndex& i : indexes)
        if (i.isValid() && !ids.contains(m_rows.at(i.row()).goods.id))
            ids << m_rows.at(i.row()).goods.id;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << ids;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(GoodsDragMime), bytes);
    return mime;
}

void TStockModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_more)
        return;
    const QList<TStockRow> page = ReadStock(m_db, m_query, int(m_rows.size()), PageSize);
    m_more = page.size() == PageSize;
    if (page.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size()) - 1);
    m_rows << page;
    endInsertRows();
}

// ---------------------------------------------------------------------------------------------

TfrmStorage::TfrmStorage(const TStorageEnv& env, QWidget* parent) : QDialog(parent), m_env(env)
{
    setObjectName(QStringLiteral("TfrmStorage"));
    setWindowTitle(QStringLiteral("Zawartość magazynu"));
    m_model = new TStockModel(m_env.Goods.Db, this);
    m_prop = new TfrmTowProp(m_env.Goods, this);
    buildUi();
    KeepBounds(this, m_env.Goods.Hooks);
}

TfrmStorage::~TfrmStorage() = default;

int TfrmStorage::ask(const QString& msg, int type, int buttons)
{
    if (m_env.Ask)
        return m_env.Ask(msg, type, buttons);
    return bsMessageDlg(msg, TMsgDlgType(type), windowTitle(), TMsgDlgButtons(buttons), this);
}

void TfrmStorage::buildUi()
{
    auto* root = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(new QLabel(QStringLiteral(" Magazyn: "), bar));
    m_store = new QComboBox(bar);
    m_store->setObjectName(QStringLiteral("cmbStore"));
    m_store->setMinimumWidth(200);
    connect(m_store, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_opening)
            ChooseStore(i);
    });
    bar->addWidget(m_store);
    bar->addAction(QStringLiteral("Dodaj magazyn"), this, &TfrmStorage::AddWarehouse)->setObjectName(QStringLiteral("actDodajMagazyn"));
    bar->addAction(QStringLiteral("Edytuj magazyn"), this, &TfrmStorage::EditWarehouseCmd)->setObjectName(QStringLiteral("actEdytujMagazyn"));
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(" Sortowanie: "), bar));
    m_sort = new QComboBox(bar);
    m_sort->setObjectName(QStringLiteral("cmbSort"));
    for (const char* s : kSortNames)
        m_sort->addItem(QString::fromUtf8(s));
    connect(m_sort, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_opening)
            Rebuild();
    });
    bar->addWidget(m_sort);
    m_filterButton = new QToolButton(bar);
    m_filterButton->setText(QStringLiteral("Filtr"));
    m_filterButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_filterButton);
    for (int i = 0; i < 4; ++i) {
        m_filters[i] = menu->addAction(QString::fromUtf8(kFilterNames[i]));
        m_filters[i]->setCheckable(true);
        m_filters[i]->setChecked(i < 2);
        connect(m_filters[i], &QAction::toggled, this, [this] {
            if (!m_opening)
                Rebuild();
        });
    }
    m_filterButton->setMenu(menu);
    bar->addWidget(m_filterButton);
    QAction* groups = bar->addAction(QStringLiteral("Grupy"));
    groups->setCheckable(true);
    groups->setChecked(true);
    connect(groups, &QAction::toggled, this, [this](bool on) {
        m_groupsPanel->setVisible(on);
        if (!on)
            SetGroupId(0);
    });
    bar->addSeparator();
    for (int kind : {int(mdPZ), int(mdWZ), int(mdPW), int(mdRW)}) {
        QAction* a = bar->addAction(StorDokTypCode(kind), this, [this, kind] {
            if (m_env.NewDocument)
                m_env.NewDocument(kind);
            Rebuild();
        });
        a->setToolTip(StorDokTypName(kind));
        a->setEnabled(bool(m_env.NewDocument));
    }
    root->addWidget(bar);

    m_split = new QSplitter(Qt::Horizontal, this);
    m_groupsPanel = new QWidget(m_split);
    auto* gl = new QVBoxLayout(m_groupsPanel);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->addWidget(new QLabel(QStringLiteral("Grupy towarów"), m_groupsPanel));
    m_tree = new TGoodsGroupTree(m_groupsPanel);
    m_tree->setObjectName(QStringLiteral("tvGrupy"));
    m_tree->setHeaderHidden(true);
    m_tree->GoodsDropped = [this](const QList<int>& ids, int group) { LinkToGroup(ids, group); };
    m_tree->GroupDropped = [this](int group, int target) { MoveGroup(group, target); };
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !m_opening)
            SetGroupId(item->data(0, Qt::UserRole).toInt());
    });
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        const int id = item->data(0, Qt::UserRole).toInt();
        if (id <= 0 || m_opening)
            return;
        try {
            RenameGoodsGroup(m_env.Goods.Db, id, item->text(0).trimmed());
        } catch (const KvError&) {
            ask(QStringLiteral("Nie udało się zapisać zmiany nazwy grupy."), mtError, mbOK);
        }
    });
    gl->addWidget(m_tree, 1);
    auto* gb = new QHBoxLayout;
    auto* addGroup = new QToolButton(m_groupsPanel);
    addGroup->setText(QStringLiteral("Dodaj grupę"));
    connect(addGroup, &QToolButton::clicked, this, &TfrmStorage::AddGroup);
    auto* unlink = new QToolButton(m_groupsPanel);
    unlink->setText(QStringLiteral("Usuń z bieżącej grupy"));
    connect(unlink, &QToolButton::clicked, this, &TfrmStorage::RemoveFromGroup);
    gb->addWidget(addGroup);
    gb->addWidget(unlink);
    gl->addLayout(gb);

    auto* right = new QSplitter(Qt::Vertical, m_split);
    m_grid = new QTableView(right);
    m_grid->setObjectName(QStringLiteral("grdStock"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setDragEnabled(true);
    m_grid->setDragDropMode(QAbstractItemView::DragOnly);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(TStockModel::ColNazwa, QHeaderView::Stretch);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { currentChanged(); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { ShowLots(true); });
    m_lotsPanel = new QGroupBox(QStringLiteral("Lista partii towaru według przyjęć"), right);
    auto* ll = new QVBoxLayout(m_lotsPanel);
    m_lots = new QTableWidget(0, 12, m_lotsPanel);
    m_lots->setObjectName(QStringLiteral("grdLots"));
    m_lots->setHorizontalHeaderLabels({QStringLiteral("ID towaru"), QStringLiteral("ID partii"), QStringLiteral("Symbol towaru"),
                                       QStringLiteral("Jednostka"), QStringLiteral("Dodano"), QStringLiteral("Ilość"),
                                       QStringLiteral("Położenie"), QStringLiteral("Opakowanie"), QStringLiteral("Numer serii"),
                                       QStringLiteral("Uwagi"), QStringLiteral("Data ważności"), QStringLiteral("Wyprodukowano")});
    m_lots->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lots->verticalHeader()->hide();
    ll->addWidget(m_lots);
    m_split->setStretchFactor(1, 1);
    root->addWidget(m_split, 1);

    auto* buttons = new QHBoxLayout;
    auto* hist = new QToolButton(this);
    hist->setText(QStringLiteral("&Historia"));
    hist->setEnabled(bool(m_env.ShowHistory));
    connect(hist, &QToolButton::clicked, this, &TfrmStorage::Historia);
    m_edit = new QToolButton(this);
    m_edit->setObjectName(QStringLiteral("btnEdytuj"));
    m_edit->setText(QStringLiteral("&Edytuj"));
    m_edit->setEnabled(false);
    connect(m_edit, &QToolButton::clicked, this, &TfrmStorage::Edytuj);
    auto* choose = new QToolButton(this);
    choose->setObjectName(QStringLiteral("btnWybierz"));
    choose->setText(QStringLiteral("&Wybierz"));
    connect(choose, &QToolButton::clicked, this, &TfrmStorage::Wybierz);
    m_wybierz = new QAction(this);
    connect(m_wybierz, &QAction::changed, choose, [this, choose] { choose->setVisible(m_wybierz->isVisible()); });
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("Zamknij"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    buttons->addWidget(hist);
    buttons->addWidget(m_edit);
    buttons->addStretch(1);
    buttons->addWidget(choose);
    buttons->addWidget(close);
    root->addLayout(buttons);
    resize(1000, 640);
}

void TfrmStorage::buildTree()
{
    const bool was = m_opening;
    m_opening = true;
    m_tree->clear();
    auto* none = new QTreeWidgetItem(m_tree, {QStringLiteral("[Bez grupy]")});
    none->setData(0, Qt::UserRole, -1);
    auto* all = new QTreeWidgetItem(m_tree, {QStringLiteral("[Wszystko]")});
    all->setData(0, Qt::UserRole, 0);
    QList<TGoodsGroup> groups;
    try {
        groups = LoadGoodsGroups(m_env.Goods.Db);
    } catch (const KvError& e) {
        ask(e.message(), mtError, mbOK);
    }
    QHash<int, QTreeWidgetItem*> nodes{{0, all}};
    QList<int> level{0};
    QSet<int> placed;
    while (!level.isEmpty()) {
        QList<int> next;
        for (int parent : level)
            for (const TGoodsGroup& g : groups) {
                if (g.rootId != parent || placed.contains(g.id) || g.id == parent)
                    continue;
                auto* item = new QTreeWidgetItem({g.nazwa});
                item->setData(0, Qt::UserRole, g.id);
                item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
                nodes.value(parent)->addChild(item);
                nodes.insert(g.id, item);
                placed.insert(g.id);
                next << g.id;
            }
        level = next;
    }
    none->setFlags((none->flags() & ~Qt::ItemIsDragEnabled) | Qt::ItemIsDropEnabled);
    all->setFlags((all->flags() & ~Qt::ItemIsDragEnabled) | Qt::ItemIsDropEnabled);
    all->setExpanded(true);
    QTreeWidgetItem* current = m_groupId == -1 ? none : nodes.value(m_groupId, all);
    m_tree->setCurrentItem(current);
    m_opening = was;
}

void TfrmStorage::Open()
{
    m_opening = true;
    TVariableList* db = m_env.Goods.DbMain;
    auto stored = [db](const char* n) { return db && db->Exists(QLatin1String(n)) && !db->IsEmpty(QLatin1String(n)); };
    if (stored(Stng::DefaultStoreID))
        m_storeId = db->GetInt(Stng::DefaultStoreID);
    if (stored("DefaultTowarGroupID"))
        m_groupId = db->GetInt(QStringLiteral("DefaultTowarGroupID"));
    if (stored("TowarPnlGroupsVisible") && !db->GetBool(QStringLiteral("TowarPnlGroupsVisible"))) {
        m_groupsPanel->hide();
        m_groupId = 0;
    }
    if (stored("DefaultTowarIndexFields")) {
        const QString fields = db->GetStr(QStringLiteral("DefaultTowarIndexFields"));
        for (int i = 0; i < 4; ++i)
            if (fields == QLatin1String(kSortFields[i]))
                m_sort->setCurrentIndex(i);
    }
    if (stored("TowarPnlGroupsWidth")) {
        const int width = db->GetInt(QStringLiteral("TowarPnlGroupsWidth"));
        if (width > 50)
            m_split->setSizes({width, std::max(200, this->width() - width)});
    }
    if (SelectedTowId < 1 && stored("DefaultTowarID"))
        SelectedTowId = db->GetInt(QStringLiteral("DefaultTowarID"));
    m_wybierz->setVisible(Choosing);
    m_storeId = PrepareStoreBox();
    buildTree();
    m_opening = false;
    Rebuild();
    if (SelectedTowId > 0)
        MoveTo(SelectedTowId);
    else if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
    m_lotsPanel->hide();
}

int TfrmStorage::PrepareStoreBox()
{
    QSignalBlocker block(m_store);
    m_store->clear();
    for (const TWarehouse& w : LoadWarehouses(m_env.Goods.Db))
        m_store->addItem(WarehouseItemText(w), w.id);
    if (m_store->count() == 0)
        return 0;
    int i = m_store->findData(m_storeId);
    m_store->setCurrentIndex(i < 0 ? 0 : i);
    return m_store->currentData().toInt();
}

void TfrmStorage::ChooseStore(int index)
{
    m_storeId = index < 0 ? 0 : m_store->itemData(index).toInt();
    if (TVariableList* db = m_env.Goods.DbMain) {
        db->SetInt(Stng::DefaultStoreID, m_storeId);
        try {
            db->Save();
        } catch (const KvError&) {
        }
    }
    Rebuild();
}

void TfrmStorage::SetGroupId(int groupId)
{
    m_groupId = groupId;
    if (!m_opening)
        Rebuild();
}

void TfrmStorage::Rebuild()
{
    const int keep = CurrentId();
    TStockQuery q;
    q.storId = m_storeId;
    q.groupId = m_groupsPanel->isHidden() ? 0 : m_groupId;
    q.normal = m_filters[0]->isChecked();
    q.low = m_filters[1]->isChecked();
    q.shortage = m_filters[2]->isChecked();
    q.hidden = m_filters[3]->isChecked();
    static const TStockOrder orders[] = {TStockOrder::Id, TStockOrder::Symbol, TStockOrder::Nazwa, TStockOrder::Items};
    q.order = orders[std::max(0, m_sort->currentIndex())];
    try {
        m_model->SetQuery(q);
    } catch (const KvError& e) {
        ask(e.message(), mtError, mbOK);
    }
    if (keep <= 0 || !MoveTo(keep)) {
        if (m_model->rowCount() > 0)
            m_grid->selectRow(0);
        else
            currentChanged();
    }
}

int TfrmStorage::CurrentId() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() && i.row() < m_model->rowCount() ? m_model->Row(i.row()).goods.id : -1;
}

bool TfrmStorage::MoveTo(int towarId)
{
    const int row = m_model->RowOf(towarId);
    if (row < 0)
        return false;
    m_grid->selectRow(row);
    m_grid->scrollTo(m_model->index(row, 0));
    return true;
}

void TfrmStorage::currentChanged()
{
    m_lots->setRowCount(0);
    const int id = CurrentId();
    m_edit->setEnabled(id > 0);
    if (id <= 0 || m_storeId <= 0)
        return;
    QList<TLot> lots;
    try {
        lots = ReadLots(m_env.Goods.Db, m_storeId, id);
    } catch (const KvError& e) {
        ask(e.message(), mtError, mbOK);
        return;
    }
    m_lots->setRowCount(int(lots.size()));
    for (int r = 0; r < lots.size(); ++r) {
        const TLot& l = lots.at(r);
        const QStringList cells{QString::number(l.prodId), QString::number(l.id), l.symbol, l.jm,
                                l.added.toString(QStringLiteral("yyyy-MM-dd hh:mm")), l.quantity.toString(4, QLatin1Char(',')),
                                l.place, l.package, l.serialnum, l.comments, l.expiry.toString(QStringLiteral("yyyy-MM-dd")),
                                l.made.toString(QStringLiteral("yyyy-MM-dd"))};
        for (int c = 0; c < cells.size(); ++c)
            m_lots->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
}

void TfrmStorage::ShowLots(bool visible)
{
    m_lotsPanel->setVisible(visible);
}

void TfrmStorage::Wybierz()
{
    const int id = CurrentId();
    if (!Choosing || id <= 0)
        return;
    if (TryGetCena) {
        TGoodsPrice p;
        try {
            if (m_prop->ShowCenaSelect(id, DokWaluta, DokKurs, &p) != QDialog::Accepted)
                return;
        } catch (const KvError& e) {
            ask(e.message(), mtError, mbOK);
            return;
        }
        ChosenPrice = p;
    }
    accept();
}

void TfrmStorage::Historia()
{
    const int id = CurrentId();
    if (id > 0 && m_env.ShowHistory)
        m_env.ShowHistory(m_storeId, id);
}

void TfrmStorage::Edytuj()
{
    const QModelIndex i = m_grid->currentIndex();
    if (!i.isValid())
        return;
    const TGoods g = m_model->Row(i.row()).goods;
    try {
        // Deferred: the file's write lock is taken only when the dialog writes, not while the
        // user looks at it.
        TDbTransaction tx(m_env.Goods.Db);
        if (m_prop->Edit(g) == QDialog::Accepted)
            tx.Commit();
        else
            tx.Rollback();
    } catch (const KvError& e) {
        ask(e.message(), mtError, mbOK);
    }
    Rebuild();
}

void TfrmStorage::AddWarehouse()
{
    const int id = CreateWarehouse(m_env.Goods.Db, m_env.UserId, this, m_env.Goods.Exec);
    if (id <= 0)
        return;
    m_storeId = id;
    m_storeId = PrepareStoreBox();
    ChooseStore(m_store->currentIndex());
    if (ask(QStringLiteral("Czy chcesz teraz sporządzić bilans otwarcia?"), mtConfirmation, mbYesNo) == mrYes &&
        m_env.OpeningBalance) {
        m_env.OpeningBalance();
        Rebuild();
    }
}

void TfrmStorage::EditWarehouseCmd()
{
    if (m_storeId <= 0)
        return;
    EditWarehouse(m_env.Goods.Db, m_env.UserId, m_storeId, this, m_env.Goods.Exec);
    m_storeId = PrepareStoreBox();
}

void TfrmStorage::AddGroup()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    const int parent = node ? node->data(0, Qt::UserRole).toInt() : -1;
    if (parent < 0)
        return;
    try {
        TDbTransaction tx(m_env.Goods.Db, true);
        const int id = AddGoodsGroup(m_env.Goods.Db, parent, QStringLiteral("Nowa grupa"));
        tx.Commit();
        m_groupId = id;
        buildTree();
        if (QTreeWidgetItem* item = m_tree->currentItem())
            m_tree->editItem(item);
    } catch (const KvError& e) {
        ask(e.message(), mtError, mbOK);
    }
}

void TfrmStorage::LinkToGroup(const QList<int>& towarIds, int groupId)
{
    if (groupId <= 0)
        return;
    try {
        TDbTransaction tx(m_env.Goods.Db, true);
        for (int id : towarIds)
            LinkTowarToGroup(m_env.Goods.Db, id, groupId);
        tx.Commit();
    } catch (const KvError& e) {
        ask(e.message(), mtError, mbOK);
    }
    Rebuild();
}

void TfrmStorage::MoveGroup(int groupId, int targetId)
{
    if (groupId <= 0 || targetId < 0 || groupId == targetId)
        return;
    try {
        MoveGoodsGroup(m_env.Goods.Db, groupId, targetId);
    } catch (const KvError& e) {
        ask(e.message(), mtInformation, mbOK);
    }
    buildTree();
}

void TfrmStorage::RemoveFromGroup()
{
    if (m_groupId <= 0)
        return;
    QList<int> ids;
    for (const QModelIndex& i : m_grid->selectionModel()->selectedRows())
        ids << m_model->Row(i.row()).goods.id;
    if (ids.isEmpty() && CurrentId() > 0)
        ids << CurrentId();
    try {
        TDbTransaction tx(m_env.Goods.Db, true);
        UnlinkFromGroup(m_env.Goods.Db, m_groupId, ids);
        tx.Commit();
    } catch (const KvError& e) {
        ask(e.message(), mtError, mbOK);
    }
    Rebuild();
}

void TfrmStorage::done(int result)
{
    const QModelIndex i = m_grid->currentIndex();
    if (i.isValid() && i.row() < m_model->rowCount()) {
        const TStockRow& r = m_model->Row(i.row());
        SelectedTowId = r.goods.id;
        SelectedTowQuantity = Money::fromReal(r.quantity);
        if (TVariableList* db = m_env.Goods.DbMain) {
            db->SetInt(QStringLiteral("DefaultTowarID"), r.goods.id);
            db->SetInt(QStringLiteral("DefaultTowarGroupID"), m_groupId);
            db->SetBool(QStringLiteral("TowarPnlGroupsVisible"), !m_groupsPanel->isHidden());
            if (!m_groupsPanel->isHidden())
                db->SetInt(QStringLiteral("TowarPnlGroupsWidth"), m_groupsPanel->width());
            db->SetStr(QStringLiteral("DefaultTowarIndexFields"), QLatin1String(kSortFields[std::max(0, m_sort->currentIndex())]));
            try {
                db->Save();
            } catch (const KvError&) {
            }
        }
    }
    if (result != QDialog::Accepted)
        SelectedTowId = -1;
    QDialog::done(result);
}

void TfrmStorage::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (e->modifiers() == Qt::NoModifier) {
            if (Choosing)
                Wybierz();
            else
                Historia();
        } else if (e->modifiers() == Qt::ControlModifier && Choosing) {
            Wybierz();
        }
        return;
    }
    QDialog::keyPressEvent(e);
}
