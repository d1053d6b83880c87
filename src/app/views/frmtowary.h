#pragma once

#include <memory>

#include <optional>

#include <QAbstractTableModel>
#include <QDialog>
#include <QTreeWidget>

#include "app/dialogs/frmtowprop.h"
#include "masterdata/goods.h"

class QAction;
class TWindowCommands;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QLineEdit;
class QSplitter;
class QTableView;
class QToolBar;

// The drag format of goods rows dropped onto a group tree: their keys as a QDataStream of QList<int>.
inline constexpr const char* GoodsDragMime = "application/x-kalvero-goods";

// The goods list read page by page as the grid scrolls.
class TGoodsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColId, ColSymbol, ColNazwa, ColData, ColJm, ColPkwiu, ColIlosc, ColLimit, ColCount };
    static constexpr int PageSize = 200;

    explicit TGoodsModel(QSqlDatabase db, QObject* parent = nullptr);
    // Reads the first page of a list; throws KvError.
    void SetQuery(const TGoodsQuery& query);
    const TGoodsQuery& Query() const { return m_query; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    const TGoods& Row(int row) const { return m_rows.at(row); }
    // The row of a key, reading further pages until it is found; -1 when it is not listed.
    int RowOf(int towarId);
    // The quantity cell is red: a quantity at or below zero or at or below the limit.
    static bool QuantityAlert(const TGoods& g);
    static QString CellText(const TGoods& g, int column);

private:
    QSqlDatabase m_db;
    TGoodsQuery m_query;
    QList<TGoods> m_rows;
    bool m_more = false;
};

// "Grupy towarów": the group tree; goods rows and groups are dropped onto it.
class TGoodsGroupTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TGoodsGroupTree(QWidget* parent = nullptr);
    std::function<void(const QList<int>& towarIds, int groupId)> GoodsDropped;
    std::function<void(int groupId, int targetId)> GroupDropped;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool accepts(QDropEvent* e) const;
};


// The goods catalogue's commands; their actions keep the object names of the table.
enum class TTowaryCmd {
    Wybierz, Dodaj, Edytuj, Usun, Szukaj, Grupy, UsunZGrupy, Kopiuj, Pomoc, SzukajDalej, Zamknij,
};

// The goods table: browsing from the menu, choosing goods, or choosing goods with a price.
class TfrmTowary : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTowary(const TGoodsEnv& env, QWidget* parent = nullptr);
    ~TfrmTowary() override;

    // Opens the lists as the stored state says; throws KvError.
    void Open();

    // Set before Open.
    bool Choosing = false;   // "&Wybierz" is offered
    bool TryGetCena = false; // a price must be chosen too
    QString DokWaluta = QStringLiteral("PLN");
    Money DokKurs;
    int SelectedTowId = -1;
    // After choosing with a price.
    std::optional<TGoodsPrice> ChosenPrice;

    int GroupId() const { return m_groupId; }
    void SetGroupId(int groupId);
    TGoodsModel& Model() const { return *m_model; }
    QTableView* Grid() const { return m_grid; }
    TGoodsGroupTree* Tree() const { return m_tree; }
    QComboBox* SortBox() const { return m_sort; }
    QComboBox* FilterBox() const { return m_filter; }
    QLineEdit* SearchEdit() const { return m_search; }
    QLabel* SearchLabel() const { return m_searchLabel; }
    QLabel* PriceLabel() const { return m_priceInfo; }
    QAction* Command(const QString& objectName) const;
    QAction* Command(TTowaryCmd cmd) const;
    TfrmTowProp* PropDialog() const { return m_prop; }
    int CurrentId() const;
    bool MoveTo(int towarId);
    QList<int> SelectedIds() const;

    void Dodaj();
    void Edytuj();
    void Usun();
    void Wybierz();
    void Szukaj();
    void UsunZGrupy();
    void DodajGrupe();
    void UsunGrupe();
    void LinkToGroup(const QList<int>& towarIds, int groupId);
    void MoveGroup(int groupId, int targetId);
    void ShowPrice(int step);
    void ShowGroups(bool visible);

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildUi();
    void buildTree();
    void refresh(int keepId);
    void currentChanged();
    void updateCommands();
    void loadLayout();
    void saveLayout();
    void saveState(int result);
    bool editRecord(TGoods goods, int linkGroup);

    TGoodsEnv m_env;
    TGoodsModel* m_model;
    int m_groupId = 0;
    QList<TGoodsPrice> m_prices;
    int m_priceIndex = 0;
    bool m_shown = false;

    QToolBar* m_toolbar;
    std::unique_ptr<TWindowCommands> m_commands;
    QComboBox* m_sort;
    QComboBox* m_filter;
    QWidget* m_searchBar;
    QLabel* m_searchLabel;
    QLineEdit* m_search;
    QSplitter* m_splitter;
    QWidget* m_groupsPanel;
    TGoodsGroupTree* m_tree;
    QTableView* m_grid;
    QGroupBox* m_pricePanel;
    QLabel* m_priceInfo;
    QPushButton* m_prevPrice = nullptr;
    QPushButton* m_nextPrice = nullptr;
    QPushButton* m_pricesButton = nullptr;
    QLabel* m_chooseInfo;
    TfrmTowProp* m_prop;
};

// The catalogue for the line dialog over the goods windows' surroundings: a goods item with a price
// for a document in `waluta` at `kurs` (the dialog runs through env.Exec).
bool PickGoods(const TGoodsEnv& env, QWidget* parent, int currentTowId, const QString& waluta, Money kurs, int& towId,
               std::optional<TGoodsPrice>& price);
