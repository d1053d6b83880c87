#pragma once

#include <functional>

#include <QDialog>
#include <QSqlDatabase>

#include "storage/documentlist.h"
#include "storage/payments.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

// "Dodaj płatność": amount, currency, date, payment form, remarks and whether the money arrived.
class TfrmAddPayment : public QDialog {
    Q_OBJECT
public:
    // `proposed` is the form chosen at the start (the document's own), when the list holds it.
    TfrmAddPayment(const QStringList& currencies, const QStringList& forms, const QString& proposed = QString(),
                   QWidget* parent = nullptr);

    // The payment entered; false with a message when the amount cannot be read.
    bool Read(TNewPayment& p, QString& error) const;

    QLineEdit* Amount() const { return m_amount; }
    QComboBox* Currency() const { return m_currency; }
    QDateEdit* Date() const { return m_date; }
    QComboBox* Form() const { return m_form; }
    QPlainTextEdit* Comments() const { return m_comments; }
    QCheckBox* Confirmed() const { return m_confirmed; }

    void accept() override;

private:
    QLineEdit* m_amount = nullptr;
    QComboBox* m_currency = nullptr;
    QDateEdit* m_date = nullptr;
    QComboBox* m_form = nullptr;
    QPlainTextEdit* m_comments = nullptr;
    QCheckBox* m_confirmed = nullptr;
};

// The surroundings of the details dialog.
struct TPaymentsEnv {
    QSqlDatabase Db;
    int UserId = 0;
    bool AutoAddOther = true; // a new payment form text becomes a form
    // Runs the add-payment dialog; the default is exec(). Tests fill it in here.
    std::function<int(TfrmAddPayment&)> ExecAdd;
    // "Pokaż kontrahenta".
    std::function<void(int kontrId)> ShowCustomer;
    // After each change: the table re-reads; false when its current row is another document now,
    // which closes the dialog.
    std::function<bool()> AfterChange;
};

// The document details with its payments: recording, confirming and removing a payment, each
// stored at once with the remaining amounts recomputed.
class TfrmDokDetails : public QDialog {
    Q_OBJECT
public:
    TfrmDokDetails(TPaymentsEnv env, const TDokRow& row, QWidget* parent = nullptr);

    void AddPayment();
    void ConfirmPayment();
    void RemovePayment();
    QTableWidget* Payments() const { return m_list; }
    QString Label(const QString& name) const;
    // Re-reads the amounts and the payments.
    void Reload();

private:
    void changed();
    int currentPayment() const;

    TPaymentsEnv m_env;
    TDokRow m_row;
    QList<TPayment> m_payments;
    std::optional<TDokAmounts> m_amounts;
    QTableWidget* m_list = nullptr;
    QLabel* m_due = nullptr;
    QLabel* m_left = nullptr;
    QLabel* m_dueB = nullptr;
    QLabel* m_leftB = nullptr;
};
