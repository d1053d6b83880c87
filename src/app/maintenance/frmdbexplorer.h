#pragma once

#include <QDialog>

class QListWidget;
class QSqlTableModel;
class QTableView;
class QLabel;
class TDbConnection;

// The database explorer of the maintenance panel: the tables of the open database and their
// rows, read only.
class TfrmDbExplorer : public QDialog {
    Q_OBJECT
public:
    TfrmDbExplorer(TDbConnection& connection, QWidget* parent = nullptr);
    ~TfrmDbExplorer() override;

    QListWidget* Tables() const { return m_tables; }
    QSqlTableModel* Model() const { return m_model; }
    void ShowTable(const QString& table);

private:
    TDbConnection& m_conn;
    QListWidget* m_tables = nullptr;
    QTableView* m_view = nullptr;
    QSqlTableModel* m_model = nullptr;
    QLabel* m_info = nullptr;
};
