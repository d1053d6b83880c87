#pragma once

#include <QDialog>
#include <QSqlDatabase>

#include "storage/dictionaries.h"

class QTableWidget;
class QAction;
class QLabel;
class QPushButton;

// The maintenance window of one small dictionary, shown modally from the main window's table
// menu. What it shows and allows comes from the dictionary's description.
class TfrmDictionary : public QDialog {
    Q_OBJECT
public:
    TfrmDictionary(QSqlDatabase& db, TDictKind kind, QWidget* parent = nullptr);

    // Remarks: the kind listed (0 every kind) and whether choosing a text is offered.
    void SetTyp(int typ);
    void SetChoosing(bool offered);
    // The chosen remark after the result OK.
    QString ChosenText() const { return m_chosenText; }
    QString ChosenSymbol() const { return m_chosenSymbol; }

    QTableWidget* Grid() const { return m_grid; }
    QAction* EditAction() const { return m_edit; }
    QAction* AddAction() const { return m_add; }
    QAction* DeleteAction() const { return m_delete; }

    void Reload();
    // Opens the item editor for a new row or the current one; true when a row was stored.
    bool AddRow();
    bool EditRow();
    // Deletes the current row after asking (`ask` false: without asking).
    void DeleteRow(bool ask = true);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void updateActions();
    void choose();
    bool runEditor(bool adding);

    QSqlDatabase& m_db;
    TDictKind m_kind;
    const TDictDesc& m_desc;
    QList<TDictRow> m_rows;
    QTableWidget* m_grid = nullptr;
    QAction* m_edit = nullptr;
    QAction* m_add = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_choose = nullptr;
    QLabel* m_chooseInfo = nullptr;
    int m_typ = 0;
    bool m_choosing = false;
    QString m_chosenText;
    QString m_chosenSymbol;
};
