#pragma once

#include <functional>
#include <optional>

#include <QAbstractTableModel>
#include <QDialog>

#include "app/dialogs/frmtowprop.h"
#include "warehouse/warehouse.h"

class QAction;
class QComboBox;
class QGroupBox;
class QSplitter;
class QTableView;
class QTableWidget;
class QToolButton;
class TGoodsGroupTree;

// The stock of one warehouse read page by page as the grid scrolls.
class TStockModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColId, ColSymbol, ColNazwa, ColPkwiu, ColJm, ColIlosc, ColLimit, ColData, ColUsluga, ColStan, ColPartie, ColCount };
    static constexpr int PageSize = 200;

    explicit TStockModel(QSqlDatabase db, QObject* parent = nullptr);
    // Reads the first page; throws KvError.
    void SetQuery(const TStockQuery& query);
    const TStockQuery& Query() const { return m_query; }
    const TStockRow& Row(int row) const { return m_rows.at(row); }
    // The row of a key, reading further pages until it is found; -1 when it is not listed.
    int RowOf(int towarId);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Rows dragged onto a product group carry their goods keys.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    QSqlDatabase m_db;
    TStockQuery m_query;
    QList<TStockRow> m_rows;
    bool m_more = false;
};

// What the contents window needs from the program around it.
struct TStorageEnv {
    TGoodsEnv Goods; // database, settings, hooks of the goods dialogs
    int UserId = 1;
    // "PZ", "WZ", "PW", "RW": a new warehouse document of the kind.
    std::function<void(int kind)> NewDocument;
    // "&Historia": the history of a product in a warehouse.
    std::function<void(int storId, int towarId)> ShowHistory;
    // After a warehouse was created, when the user wants its opening balance now.
    std::function<void()> OpeningBalance;
    // Message boxes (tests answer them); the default shows them.
    std::function<int(const QString& msg, int type, int buttons)> Ask;
};

// "Zawartość magazynu": the stock of each product in one warehouse with its lots; browsing, or
// choosing goods (with a price for a sales document's line).
class TfrmStorage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStorage(const TStorageEnv& env, QWidget* parent = nullptr);
    ~TfrmStorage() override;

    // Set before Open.
    bool Choosing = false;   // "&Wybierz" is offered
    bool TryGetCena = false; // the choice asks for a price too
    QString DokWaluta = QStringLiteral("PLN");
    Money DokKurs;
    int SelectedTowId = -1;
    Money SelectedTowQuantity;
    std::optional<TGoodsPrice> ChosenPrice;

    // Opens the lists as the stored state says; throws KvError.
    void Open();
    int StoreId() const { return m_storeId; }
    int GroupId() const { return m_groupId; }
    int CurrentId() const;
    bool MoveTo(int towarId);
    TStockModel& Model() const { return *m_model; }
    QTableView* Grid() const { return m_grid; }
    QTableWidget* Lots() const { return m_lots; }
    QComboBox* StoreBox() const { return m_store; }
    QComboBox* SortBox() const { return m_sort; }
    QAction* FilterAction(int i) const { return m_filters[i]; }
    TGoodsGroupTree* Tree() const { return m_tree; }
    void LinkToGroup(const QList<int>& towarIds, int groupId);
    void MoveGroup(int groupId, int targetId);

    void ChooseStore(int index);
    void SetGroupId(int groupId);
    void Rebuild();
    void Wybierz();
    void Historia();
    void Edytuj();
    void AddWarehouse();
    void EditWarehouseCmd();
    void AddGroup();
    void RemoveFromGroup();
    void ShowLots(bool visible);

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildUi();
    void buildTree();
    int PrepareStoreBox();
    void currentChanged();
    int ask(const QString& msg, int type, int buttons);

    TStorageEnv m_env;
    TStockModel* m_model;
    int m_storeId = 0;
    int m_groupId = 0;
    bool m_opening = false;
    QComboBox* m_store;
    QComboBox* m_sort;
    QToolButton* m_filterButton;
    QAction* m_filters[4] = {};
    QAction* m_wybierz = nullptr;
    QSplitter* m_split;
    QWidget* m_groupsPanel;
    TGoodsGroupTree* m_tree;
    QToolButton* m_edit = nullptr;
    QTableView* m_grid;
    QGroupBox* m_lotsPanel;
    QTableWidget* m_lots;
    TfrmTowProp* m_prop;
};
