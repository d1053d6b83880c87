#pragma once

#include <functional>

#include <QDialog>
#include <QSqlDatabase>

#include "warehouse/warehouse.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "Dane magazynu": a warehouse's symbol, name, currency, description and address.
class TfrmStorageProp : public QDialog {
    Q_OBJECT
public:
    TfrmStorageProp(QSqlDatabase db, int userId, QWidget* parent = nullptr);

    // Loads a warehouse (id < 0: a new one) into the fields.
    void SetWarehouse(const TWarehouse& w);
    const TWarehouse& Warehouse() const { return m_w; }
    // OK stores the warehouse; a refusal of the database keeps the dialog open.
    void accept() override;
    std::function<void(const QString& message)> ShowError;

    QLineEdit* SymbolEdit() const { return m_symbol; }
    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* CurrencyEdit() const { return m_currency; }

private:
    QSqlDatabase m_db;
    int m_userId;
    TWarehouse m_w;
    QLabel* m_id;
    QLabel* m_added;
    QLineEdit* m_symbol;
    QLineEdit* m_name;
    QLineEdit* m_currency;
    QPlainTextEdit* m_description;
    QPlainTextEdit* m_address;
};

// Creating a warehouse: the dialog on a new row; the new key, or -1 when cancelled.
int CreateWarehouse(QSqlDatabase db, int userId, QWidget* parent, const std::function<int(QDialog&)>& exec = {});
// Editing one; true when stored.
bool EditWarehouse(QSqlDatabase db, int userId, int storId, QWidget* parent, const std::function<int(QDialog&)>& exec = {});
