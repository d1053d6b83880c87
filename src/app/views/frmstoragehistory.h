#pragma once

#include <functional>

#include <QDialog>

#include "warehouse/warehouse.h"

class QComboBox;
class QGroupBox;
class QListWidget;
class QSplitter;
class QTableWidget;
class TDokMagazynowy;
class TVariableList;

// "Historia magazynu": the stored warehouse documents of a warehouse, the latest first, with
// the lines of the current one; "Otwórz" shows its printout.
class TfrmStorageHistory : public QDialog {
    Q_OBJECT
public:
    TfrmStorageHistory(QSqlDatabase db, TVariableList* dbMain, QWidget* parent = nullptr);

    TStorHistShowMode Mode = TStorHistShowMode::shAll;
    int StorHistSlaveId = 0;
    // "Otwórz": the rebuilt document's printout.
    std::function<void(TDokMagazynowy&)> ShowPrintout;

    // Reads the lists as the mode and the stored state say; throws KvError.
    void Open(int storeId = -1);
    void Rebuild();
    void Otworz();
    void ShowFilter(bool visible);

    QComboBox* StoreBox() const { return m_store; }
    QTableWidget* Docs() const { return m_docs; }
    QTableWidget* Items() const { return m_items; }
    QListWidget* Kinds() const { return m_kinds; }
    const QList<TStorDocRow>& Rows() const { return m_rows; }

protected:
    void done(int result) override;

private:
    void showItems();

    QSqlDatabase m_db;
    TVariableList* m_dbMain;
    int m_storeId = 0;
    bool m_opening = false;
    QList<TStorDocRow> m_rows;
    QComboBox* m_store;
    QGroupBox* m_filter;
    QListWidget* m_kinds;
    QTableWidget* m_docs;
    QTableWidget* m_items;
    QSplitter* m_split;
};
