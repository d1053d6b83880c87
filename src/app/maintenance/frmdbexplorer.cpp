/*
 * Lists the tables of a connection and shows the rows of the selected one through a
 * QSqlTableModel. The constructor creates the model only when the connection is open; otherwise
 * m_model stays null and ShowTable does nothing. Selecting a table in the list calls ShowTable,
 * which loads it and reports the result in the label above.
 */
#include "app/maintenance/frmdbexplorer.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QSqlError>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

#include "storage/connection.h"

TfrmDbExplorer::TfrmDbExplorer(TDbConnection& connection, QWidget* parent) : QDialog(parent), m_conn(connection)
{
    setObjectName(QStringLiteral("TfrmDbExplorer"));
    setWindowTitle(QStringLiteral("DB Explorer"));
    auto* l = new QVBoxLayout(this);
    m_info = new QLabel(this);
    l->addWidget(m_info);
    auto* split = new QSplitter(this);
    m_tables = new QListWidget(split);
    m_tables->setObjectName(QStringLiteral("lstTables"));
    m_tables->setMaximumWidth(240);
    m_view = new QTableView(split);
    // Together with the model's manual submit strategy this keeps the view read only: no edit can
    // start here, and the model writes nothing without an explicit submit.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    split->setStretchFactor(1, 1);
    l->addWidget(split, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zamknij"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);

    if (m_conn.Connected()) {
        m_info->setText(QStringLiteral("Połączenie: %1").arg(m_conn.Def().Name()));
        m_model = new QSqlTableModel(this, m_conn.Db());
        m_model->setEditStrategy(QSqlTableModel::OnManualSubmit);
        m_view->setModel(m_model);
        QStringList tables = m_conn.Db().tables();
        tables.sort(Qt::CaseInsensitive);
        m_tables->addItems(tables);
        connect(m_tables, &QListWidget::currentTextChanged, this, &TfrmDbExplorer::ShowTable);
    } else {
        m_info->setText(QStringLiteral("Brak połączenia z bazą danych."));
    }
    resize(900, 560);
}

TfrmDbExplorer::~TfrmDbExplorer() = default;

// Can also be called directly, so the name is checked against the database's current tables; an
// unknown or empty one leaves the view as it is.
void TfrmDbExplorer::ShowTable(const QString& table)
{
    if (!m_model)
        return;
    // Only names the database itself listed are shown; the model quotes them.
    if (!m_conn.Db().tables().contains(table))
        return;
    m_model->setTable(table);
    // setTable only names the table, select() fetches the rows. On failure the label shows the
    // database's error text.
    if (!m_model->select())
        m_info->setText(m_model->lastError().text());
    else
        m_info->setText(QStringLiteral("Tabela %1").arg(table));
    m_view->resizeColumnsToContents();
}
