#pragma once

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTimer;
class QTimeEdit;
class QToolButton;
class TDbSettingsManager;
class TSettingsInspectorModel;
class TVariableList;

// The edit dialog of one setting: its type and value.
class TfrmSettEdit : public QDialog {
    Q_OBJECT
public:
    TfrmSettEdit(TSettingsInspectorModel& model, int row, QWidget* parent = nullptr);

    QComboBox* TypeBox() const { return m_type; }
    QLineEdit* TextEdit() const { return m_text; }
    QCheckBox* BoolBox() const { return m_bool; }
    QDateEdit* DateEdit() const { return m_date; }
    QTimeEdit* TimeEdit() const { return m_time; }
    QLineEdit* DaysEdit() const { return m_days; }
    // OK's work: stores the value; false (message shown) keeps the dialog open.
    bool TryStore();
    void accept() override;

private:
    void typeChanged();
    void daysEdited(const QString& text);

    TSettingsInspectorModel& m_model;
    int m_row;
    QComboBox* m_type = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_text = nullptr;
    QCheckBox* m_bool = nullptr;
    QDateEdit* m_date = nullptr;
    QCheckBox* m_withTime = nullptr;
    QTimeEdit* m_time = nullptr;
    QLineEdit* m_days = nullptr;
    QPlainTextEdit* m_binary = nullptr;
};

// The settings inspector: every stored setting of the lists DbMain, RegMain and RegForms, with
// editing and deleting. A maintenance window, not modal.
class TfrmSettInspector : public QWidget {
    Q_OBJECT
public:
    TfrmSettInspector(TDbSettingsManager& settings, QWidget* parent = nullptr);

    QTabWidget* Pages() const { return m_tabs; }
    TSettingsInspectorModel* Model(int page) const { return m_models[page]; }
    QTableView* View(int page) const { return m_views[page]; }
    QToolButton* RefreshButton() const { return m_refresh; }
    // Takes the lists as they are now (the database list comes and goes with the connection).
    void Refill();
    void EditSelected();
    void DeleteSelected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int currentRow() const;
    TVariableList* listOf(int page) const;
    void saveList(int page);

    TDbSettingsManager& m_settings;
    QTabWidget* m_tabs = nullptr;
    TSettingsInspectorModel* m_models[3] = {};
    QTableView* m_views[3] = {};
    QToolButton* m_refresh = nullptr;
    QTimer* m_timer = nullptr;
};
