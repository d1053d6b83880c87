#pragma once

#include <optional>

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The small dictionaries the document dialogs offer in their lists.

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

struct TRemarkText {
    int Id = -1;
    QString Symbol;
    QString Tekst;
};

// Each throws KvError with a Polish message when the database cannot be read.
QList<TPaymentForm> LoadPaymentForms(QSqlDatabase& db);
QList<TBankAccount> LoadBankAccounts(QSqlDatabase& db);
QStringList LoadUnits(QSqlDatabase& db);
// Remark texts of one kind: 1 closing remarks, 2 seller remarks, 3 contracts, 4 standing remark.
QList<TRemarkText> LoadRemarkTexts(QSqlDatabase& db, int kind);
// The translation of a unit into a language ("DE", "EN", "FR"); empty when there is none.
QString UnitTranslation(QSqlDatabase& db, const QString& unit, const QString& langCode);
// The stock of a goods item: in one warehouse (storeId > 0, the sum of its lots there) or the
// quantity the goods table keeps; nothing when it is not known (a service, no quantity, no item).
std::optional<double> GoodsStock(QSqlDatabase& db, int towId, int storeId);
