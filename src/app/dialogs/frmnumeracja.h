#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "storage/numberingeditor.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

// "Numeracja" / "Numeracja: <type>": edits one numbering scheme on the pages "Ustawienia" and
// "Zaawansowane" with a live preview of the next number. OK stores the row (inserted when
// new) and stays open when storing fails; Cancel stores nothing.
class TfrmNumerEdit : public QDialog {
    Q_OBJECT
public:
    TfrmNumerEdit(TNumbering& numbering, const TNumerRow& row, bool isNew, QWidget* parent = nullptr,
                  const QDate& today = QDate());

    const TNumerEditor& Editor() const { return m_editor; }
    QTabWidget* Pages() const { return m_pages; }
    QLineEdit* SymbolEdit() const { return m_symbol; }
    QLineEdit* OpisEdit() const { return m_opis; }
    QLineEdit* PrefixEdit() const { return m_prefix; }
    QSpinBox* CounterBox() const { return m_counter; }
    QSpinBox* SizeBox() const { return m_size; }
    QLineEdit* SufixEdit() const { return m_sufix; }
    QCheckBox* ResetMonthBox() const { return m_resetMonth; }
    QCheckBox* ResetYearBox() const { return m_resetYear; }
    QLineEdit* LastMonthEdit() const { return m_lastMonth; }
    QLineEdit* LastYearEdit() const { return m_lastYear; }
    QLineEdit* LastMonthNumEdit() const { return m_lastMonthNum; }
    QLabel* PreviewLabel() const { return m_preview; }

    void accept() override;

private:
    void showAdvanced();
    void refreshPreview();

    TNumbering& m_numbering;
    TNumerEditor m_editor;
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_symbol = nullptr;
    QLineEdit* m_opis = nullptr;
    QLineEdit* m_prefix = nullptr;
    QSpinBox* m_counter = nullptr;
    QSpinBox* m_size = nullptr;
    QLineEdit* m_sufix = nullptr;
    QCheckBox* m_resetMonth = nullptr;
    QCheckBox* m_resetYear = nullptr;
    QLineEdit* m_lastMonth = nullptr;
    QLineEdit* m_lastYear = nullptr;
    QLineEdit* m_lastMonthNum = nullptr;
    QLabel* m_preview = nullptr;
};

// "Numeracja dokumentów": the schemes of the open database with the next number of each; add,
// edit (also by double-click) and delete.
class TfrmNumeracja : public QDialog {
    Q_OBJECT
public:
    TfrmNumeracja(const QSqlDatabase& db, QWidget* parent = nullptr);
    ~TfrmNumeracja() override;

    QTableWidget* Grid() const { return m_grid; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* DeleteButton() const { return m_delete; }
    // The scheme of the current grid row; -1 for none.
    int CurrentNumId() const;
    void SelectNumId(int numId);

    void Add();
    void Edit();
    void Delete();
    // Re-reads the table, keeping the current scheme when it is still there.
    void Reload();

    // Shows the help page; the main window installs it.
    std::function<void(const QString& page)> ShowHelp;

private:
    // Runs the edit dialog; true when it stored the row.
    bool runEditor(const TNumerRow& row, bool isNew);
    void guarded(const std::function<void()>& action);
    void updateButtons();

    std::unique_ptr<TNumbering> m_numbering;
    std::unique_ptr<TNumberingList> m_list;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
};
