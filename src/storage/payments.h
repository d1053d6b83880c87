#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "document/money.h"

// One row of the `payment` table with the text of its payment form.
struct TPayment {
    int id = 0;
    int formId = 0;
    QString form;
    int userId = 0;
    std::optional<int> kontrId;
    QDateTime added;
    Money amount;
    QString currency;
    QDateTime confirmed; // invalid while the payment is only expected
    std::optional<int> confirmedBy;
    QString comments;
    bool IsConfirmed() const { return confirmed.isValid(); }
};

// A payment the user records against a document.
struct TNewPayment {
    int dokId = 0;
    Money amount;
    QString currency;
    QDate date;
    QString form;      // payment form text; a new text becomes a form when adding is allowed
    QString comments;
    bool confirmed = false;
};

// The amounts of a document row that payments settle.
struct TDokAmounts {
    QString waluta;
    QString walutaB;
    std::optional<Money> dozaplaty;
    std::optional<Money> pozdozapl;
    std::optional<Money> dozaplatyB;
    std::optional<Money> pozdozaplB;
    std::optional<int> kontrId;
    int typ = 0; // dok_typ
};

// A payment form and a bank account as the document dialogs and issuing take them.
struct TPaymentForm {
    int Id = -1;
    QString Tekst;
    int Termin = -1;              // days; negative: none
    int BankId = -1;              // -1: none
    std::optional<bool> ZaplCal;  // paid in full; unset: the form does not say
};

struct TBankAccount {
    int Id = -1;
    QString Nazwa;
    QString Bank;
    QString Konto;
    // What a document keeps: the bank's name, a line break and the account number.
    QString DokText() const { return Bank + QLatin1Char('\n') + Konto; }
};

// Each throws KvError with a Polish message when the table cannot be read.
QList<TPaymentForm> LoadPaymentForms(QSqlDatabase& db);
QList<TBankAccount> LoadBankAccounts(QSqlDatabase& db);

// Payment forms. The form whose text equals `text` regardless of letter case, or -1.
int FindPaymentForm(QSqlDatabase& db, const QString& text);
// Adds a form (or updates the one with that text) and returns its id; -1 when the trimmed text
// is empty or `allowAdding` is off. A `language` above 0 stores `translated` for it; a `term`
// above 0 is recorded, -1 leaves the stored term alone.
int AddPaymentForm(QSqlDatabase& db, const QString& text, int bankId, int language, const QString& translated,
                   bool paidInFull, int term, bool allowAdding);
// Every form text in table order.
QStringList PaymentFormTexts(QSqlDatabase& db);

// The document's amounts; nothing when there is no such row. Throws KvError.
std::optional<TDokAmounts> LoadDokAmounts(QSqlDatabase& db, int dokId);
// The document's payments in the order of their id. Throws KvError.
QList<TPayment> LoadPayments(QSqlDatabase& db, int dokId);

// The remaining amounts of a document after its confirmed payments: in the document's currency
// the amount due less the payments in that currency, in the second currency the same for the
// payments in it. Results are in grosze; less than one grosz either way counts as nothing left.
// An empty second result means nothing remains (the column is left empty).
struct TRemaining {
    Money left;
    std::optional<Money> leftB;
};
TRemaining ComputeRemaining(const TDokAmounts& dok, const QList<TPayment>& payments);
// Writes `pozdozapl`/`pozdozapl_b` from the confirmed payments. Throws KvError.
void RecomputeRemaining(QSqlDatabase& db, int dokId);

// Each of these runs in one write transaction with the recomputation of the document's remaining
// amounts and leaves the database as it was when it throws KvError (with a Polish message). The
// document row is locked first (a server's row lock, SQLite's write lock taken as the transaction
// begins, waiting while another workstation holds it), so payments recorded at the same time on
// several workstations each recompute from every payment before them.
// A payment is refused on a document whose type takes none, in a currency that is neither the
// document's, nor its second one, nor in the currency table (a payment in another known
// currency is kept but settles nothing), and with a sign other than that of the amount due
// (only a refund of a correction owed to the buyer is negative).
int AddPayment(QSqlDatabase& db, const TNewPayment& p, int userId, bool allowAddingForms);

// The one INSERT of a `payment` row, for AddPayment and for issuing (the row without an order);
// the values as bound: a null QVariant stores NULL. Throws KvError with `failure` as the message.
struct TPaymentRowValues {
    int formId = 0;
    QVariant userId;
    int dokId = 0;
    QVariant kontrId;
    QVariant added;
    QVariant amount;
    QString currency;
    QVariant confirmed;
    QVariant confirmedBy;
    QString comments;
};
void InsertPaymentRow(QSqlDatabase& db, const TPaymentRowValues& row, const QString& failure = {});
// The refusals of AddPayment for a payment of `amount` in `currency` on the document; throws KvError.
void CheckNewPayment(const TDokAmounts& dok, Money amount, const QString& currency, bool knownCurrency);
void ConfirmPayment(QSqlDatabase& db, int paymId, int userId, const QDate& today);
void DeletePayment(QSqlDatabase& db, int paymId);

// Whole days after the due date for a row with `left` still to pay on `today`; 0 when nothing
// is due yet, nothing remains or there is no due date.
int OverdueDays(const QDate& due, const std::optional<Money>& left, const QDate& today);
// Whether the remaining amount is shown as overdue: something remains and today is later than
// the due date (a row without one counts as due since ever).
bool IsOverdue(const QDate& due, const std::optional<Money>& left, const QDate& today);
