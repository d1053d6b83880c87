#pragma once

#include <functional>

#include <QDialog>
#include <QSqlDatabase>

#include "masterdata/dictionaries.h"

class QTableWidget;
class TSettingsManager;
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

    TDictKind Kind() const { return m_kind; }
    QTableWidget* Grid() const { return m_grid; }
    QAction* EditAction() const { return m_edit; }
    QAction* AddAction() const { return m_add; }
    QAction* DeleteAction() const { return m_delete; }

    // "Pomoc" (F1): the window's help topic.
    std::function<void(const QString& topic)> ShowHelp;
    // The grid's columns as stored per user: "column:width" in the order shown.
    QString ColumnLayout() const;
    void RestoreColumnLayout(const QString& layout);
    // The class name the window's bounds and grid layout are stored under ("TfrmWaluty").
    static QString FormName(TDictKind kind);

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

// Shows a dictionary window modally as the main window's table menu does: centred over its
// parent, then its stored bounds applied and its grid layout (kept under `gridsKey` of the
// registry file) restored; both are stored again when it closes.
int RunDictionaryWindow(TfrmDictionary& dlg, TSettingsManager& settings, const QString& iniFile, const QString& gridsKey);
