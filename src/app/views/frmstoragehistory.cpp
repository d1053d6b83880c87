/*
 * Shows the warehouse documents of one warehouse in an upper table and the lines of the current
 * document in a lower one. Open picks the warehouse and restores the remembered view, then Rebuild
 * queries the documents and fills the upper table. A change of current row there leads to
 * showItems, which reads that document's lines. Table row numbers double as indexes into m_rows,
 * so the table and the list have to be replaced together. Mode and StorHistSlaveId narrow both
 * queries and feed the window title, so they are set before Open; done stores the view state and
 * puts Mode back to its default.
 */
#include "app/views/frmstoragehistory.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "document/variablelist.h"
#include "warehouse/dokmagazynowy.h"

namespace {

QString date(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

void fillRow(QTableWidget* t, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c)
        t->setItem(row, c, new QTableWidgetItem(cells.at(c)));
}

} // namespace

TfrmStorageHistory::TfrmStorageHistory(QSqlDatabase db, TVariableList* dbMain, QWidget* parent)
    : QDialog(parent), m_db(db), m_dbMain(dbMain)
{
    setObjectName(QStringLiteral("TfrmStorageHistory"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Magazyn:"), this));
    m_store = new QComboBox(this);
    m_store->setObjectName(QStringLiteral("cmbStore"));
    m_store->setMinimumWidth(200);
    // currentIndexChanged also fires when code fills or moves the box, so m_opening keeps Open
    // from saving a default warehouse or querying before the window is ready. An empty box reports
    // index -1, which becomes warehouse 0.
    connect(m_store, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_opening)
            return;
        m_storeId = i < 0 ? 0 : m_store->itemData(i).toInt();
        if (m_dbMain) {
            m_dbMain->SetInt(Stng::DefaultStoreID, m_storeId);
            try {
                // The choice is remembered for convenience, so a failed save is dropped and the
                // list is still rebuilt for the new warehouse.
                m_dbMain->Save();
            } catch (const KvError&) {
            }
        }
        Rebuild();
    });
    top->addWidget(m_store);
    auto* filterButton = new QToolButton(this);
    filterButton->setText(QStringLiteral("Filtrowanie"));
    filterButton->setCheckable(true);
    connect(filterButton, &QToolButton::toggled, this, &TfrmStorageHistory::ShowFilter);
    top->addWidget(filterButton);
    top->addStretch(1);
    root->addLayout(top);

    auto* middle = new QHBoxLayout;
    m_filter = new QGroupBox(QStringLiteral("Filtr tabeli"), this);
    auto* fl = new QVBoxLayout(m_filter);
    fl->addWidget(new QLabel(QStringLiteral("Rodzaj dokumentów"), m_filter));
    m_kinds = new QListWidget(m_filter);
    m_kinds->setObjectName(QStringLiteral("lstRodzaje"));
    // The document kinds are the numbers 1 to 9. The number travels in UserRole, so Rebuild reads
    // it from there and does not depend on the row position or the caption.
    for (int k = 1; k <= 9; ++k) {
        auto* item = new QListWidgetItem(StorDokTypName(k), m_kinds);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setData(Qt::UserRole, k);
    }
    // Connected after the loop above, because setting flags and check states also emits
    // itemChanged and Rebuild needs tables that are created further down.
    connect(m_kinds, &QListWidget::itemChanged, this, [this] {
        if (!m_opening)
            Rebuild();
    });
    fl->addWidget(m_kinds);
    m_filter->hide();
    middle->addWidget(m_filter);

    m_split = new QSplitter(Qt::Vertical, this);
    QSplitter* split = m_split;
    m_docs = new QTableWidget(0, 20, split);
    m_docs->setObjectName(QStringLiteral("grdDocs"));
    m_docs->setHorizontalHeaderLabels(
        {QStringLiteral("ID dok. mag."), QStringLiteral("Numer"), QStringLiteral("Data wystawienia"), QStringLiteral("Data czynności"),
         QStringLiteral("Dok. powiązany"), QStringLiteral("ID kontr."), QStringLiteral("ID adr. kontr."), QStringLiteral("Symbol kontr."),
         QStringLiteral("Nazwa"), QStringLiteral("Adres"), QStringLiteral("Kod"), QStringLiteral("Miejscowość"), QStringLiteral("Kraj"),
         QStringLiteral("NIP"), QStringLiteral("Waluta"), QStringLiteral("Dodany"), QStringLiteral("Dodany przez (ID)"),
         QStringLiteral("Imię"), QStringLiteral("Nazwisko"), QStringLiteral("Dodany przez")});
    m_docs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_docs->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_docs->setSelectionMode(QAbstractItemView::SingleSelection);
    m_docs->verticalHeader()->hide();
    // Covers mouse, keyboard and selectRow alike, since each of them moves the current cell.
    connect(m_docs, &QTableWidget::currentCellChanged, this, [this] { showItems(); });
    connect(m_docs, &QTableWidget::cellDoubleClicked, this, [this] { Otworz(); });
    auto* itemsBox = new QGroupBox(QStringLiteral("Pozycje dokumentu magazynowego"), split);
    auto* il = new QVBoxLayout(itemsBox);
    m_items = new QTableWidget(0, 11, itemsBox);
    m_items->setObjectName(QStringLiteral("grdItems"));
    m_items->setHorizontalHeaderLabels({QStringLiteral("ID towaru"), QStringLiteral("Symbol towaru"), QStringLiteral("Nazwa towaru"),
                                        QStringLiteral("Ilość"), QStringLiteral("Jednostka"), QStringLiteral("Cena netto"),
                                        QStringLiteral("Położenie"), QStringLiteral("Opakowanie"), QStringLiteral("Numer seryjny"),
                                        QStringLiteral("Data produkcji"), QStringLiteral("Termin przydatności")});
    m_items->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_items->verticalHeader()->hide();
    il->addWidget(m_items);
    middle->addWidget(split, 1);
    root->addLayout(middle, 1);

    auto* buttons = new QHBoxLayout;
    auto* open = new QPushButton(QStringLiteral("Otwórz"), this);
    open->setObjectName(QStringLiteral("btnOtworz"));
    connect(open, &QPushButton::clicked, this, &TfrmStorageHistory::Otworz);
    auto* close = new QPushButton(QStringLiteral("Zamknij"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(open);
    buttons->addStretch(1);
    buttons->addWidget(close);
    root->addLayout(buttons);
    resize(1000, 620);
}

// Warehouse first, then title and panel state, then the query, and last the remembered document,
// which can be found only once m_rows is filled.
void TfrmStorageHistory::Open(int storeId)
{
    m_opening = true;
    auto stored = [this](const char* n) {
        return m_dbMain && m_dbMain->Exists(QLatin1String(n)) && !m_dbMain->IsEmpty(QLatin1String(n));
    };
    // An explicit storeId wins over the remembered one. With the default -1 and a stored 3 the
    // result is 3; with nothing stored it is 0, which the lookup below then resolves.
    m_storeId = storeId > 0 ? storeId : (stored(Stng::DefaultStoreID) ? m_dbMain->GetInt(Stng::DefaultStoreID) : 0);
    m_store->clear();
    for (const TWarehouse& w : LoadWarehouses(m_db))
        m_store->addItem(WarehouseItemText(w), w.id);
    // A warehouse that is no longer listed gives -1 and falls back to the first entry. With no
    // warehouses at all the index stays -1.
    int i = m_store->findData(m_storeId);
    if (i < 0 && m_store->count() > 0)
        i = 0;
    m_store->setCurrentIndex(i);
    // Read back from the box, because the fallback may have picked another warehouse than the one
    // asked for.
    m_storeId = i < 0 ? 0 : m_store->itemData(i).toInt();
    switch (Mode) {
    case TStorHistShowMode::shAll: setWindowTitle(QStringLiteral("Historia magazynu - dokumenty magazynowe")); break;
    case TStorHistShowMode::shTowar:
        setWindowTitle(QStringLiteral("Historia towaru %1 - dokumenty magazynowe").arg(StorHistSlaveId));
        break;
    case TStorHistShowMode::shStorProd:
        setWindowTitle(QStringLiteral("Historia partii towaru %1 - dokumenty magazynowe").arg(StorHistSlaveId));
        break;
    case TStorHistShowMode::shKontr:
        setWindowTitle(QStringLiteral("Historia obrotu z kontrahentem %1 - dokumenty magazynowe").arg(StorHistSlaveId));
        break;
    }
    if (stored("StorDokFilterVisible") && m_dbMain->GetBool(QStringLiteral("StorDokFilterVisible")))
        m_filter->show();
    if (stored("StorDokItemsPnlHeight")) {
        const int h = m_dbMain->GetInt(QStringLiteral("StorDokItemsPnlHeight"));
        // Heights up to 40 are ignored so that the lines table does not come back as a sliver. At
        // a window height of 620 a stored 200 gives 420 and 200; a stored 580 would leave 40 for
        // the documents, so the upper part is raised to 100.
        if (h > 40)
            m_split->setSizes({std::max(100, height() - h), h});
    }
    m_opening = false;
    Rebuild();
    // Rebuild has already selected the first row, and that stays if the remembered document is not
    // in the list.
    if (stored("DefaultStorDokID")) {
        const int id = m_dbMain->GetInt(QStringLiteral("DefaultStorDokID"));
        for (int r = 0; r < m_rows.size(); ++r)
            if (m_rows.at(r).id == id)
                m_docs->selectRow(r);
    }
}

void TfrmStorageHistory::ShowFilter(bool visible)
{
    m_filter->setVisible(visible);
    // The ticked kinds count only while the panel is shown, so showing or hiding it can change the
    // result even when no tick has moved.
    Rebuild();
}

void TfrmStorageHistory::Rebuild()
{
    THistoryQuery q;
    q.storId = m_storeId;
    q.mode = Mode;
    q.slaveId = StorHistSlaveId;
    // A hidden panel leaves kinds empty, which means no restriction by kind. isHidden reports the
    // panel's own state, so this also works while the dialog itself is not on screen yet.
    if (!m_filter->isHidden()) {
        for (int i = 0; i < m_kinds->count(); ++i)
            if (m_kinds->item(i)->checkState() == Qt::Checked)
                q.kinds << m_kinds->item(i)->data(Qt::UserRole).toInt();
        if (q.kinds.isEmpty())
            q.kinds << 0; // nothing ticked: nothing listed
    }
    try {
        m_rows = ReadStorDocs(m_db, q);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
        // Cleared so that the table empties too; rows from the earlier query would otherwise stand
        // under the new warehouse or filter.
        m_rows.clear();
    }
    // Row r of the table is m_rows.at(r) from here on. Letting the table sort itself would break
    // that link and make showItems and Otworz pick the wrong document.
    m_docs->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const TStorDocRow& d = m_rows.at(r);
        fillRow(m_docs, r,
                {QString::number(d.id), d.numer, date(d.datawyst), date(d.datawyk), d.relatedDoc,
                 d.kontrId > 0 ? QString::number(d.kontrId) : QString(), d.kontrAdrId > 0 ? QString::number(d.kontrAdrId) : QString(),
                 d.kontrSymbol, d.nazwa, d.adres, d.kod, d.miejscowosc, d.kraj, d.nip, d.currency,
                 d.added.toString(QStringLiteral("yyyy-MM-dd hh:mm")), QString::number(d.addedBy), d.firstname, d.lastname,
                 d.AddedByName()});
    }
    if (!m_rows.isEmpty())
        m_docs->selectRow(0);
    // If row 0 was current before and still is, selectRow emits no change of cell, and with an
    // empty list it is not called at all. The explicit call refreshes the lines in both cases.
    showItems();
}

void TfrmStorageHistory::showItems()
{
    // Emptied first, so having no current document or failing to read leaves no lines of the
    // previous one behind.
    m_items->setRowCount(0);
    const int r = m_docs->currentRow();
    // The current row is -1 without a selection, and it can lie past the end while Rebuild has
    // replaced m_rows but not yet shrunk the table.
    if (r < 0 || r >= m_rows.size())
        return;
    QList<TStorDocItem> items;
    try {
        items = ReadStorDocItems(m_db, m_rows.at(r).id, Mode, StorHistSlaveId);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
        return;
    }
    m_items->setRowCount(int(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        const TStorDocItem& it = items.at(i);
        fillRow(m_items, i,
                {QString::number(it.prodId), it.symbol, it.name, it.quantity.toString(4, QLatin1Char(',')), it.unit,
                 it.CenaNetto().toString(2, QLatin1Char(',')), it.place, it.package, it.serialnum, date(it.made), date(it.expiry)});
    }
}

void TfrmStorageHistory::Otworz()
{
    // Does nothing without a current document or when the owner has set no ShowPrintout. A
    // document that LoadStorDok reports as not loaded is passed over silently, while a database
    // error is shown.
    const int r = m_docs->currentRow();
    if (r < 0 || r >= m_rows.size() || !ShowPrintout)
        return;
    TDokMagazynowy dok;
    try {
        if (!LoadStorDok(m_db, m_rows.at(r).id, dok))
            return;
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
        return;
    }
    // dok lives on this stack frame and is handed over by reference, so the callback may not keep
    // that reference after it returns.
    ShowPrintout(dok);
}

void TfrmStorageHistory::done(int result)
{
    if (m_dbMain) {
        const int r = m_docs->currentRow();
        // With no current row the previously remembered document id stays in the settings.
        if (r >= 0 && r < m_rows.size())
            m_dbMain->SetInt(QStringLiteral("DefaultStorDokID"), m_rows.at(r).id);
        m_dbMain->SetBool(QStringLiteral("StorDokFilterVisible"), !m_filter->isHidden());
        if (m_split->sizes().size() == 2)
            m_dbMain->SetInt(QStringLiteral("StorDokItemsPnlHeight"), m_split->sizes().at(1));
        try {
            m_dbMain->Save();
        } catch (const KvError&) {
        }
    }
    // A window that is opened again starts with the whole warehouse history unless its owner sets
    // Mode anew.
    Mode = TStorHistShowMode::shAll;
    QDialog::done(result);
}
