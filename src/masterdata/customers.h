#pragma once

#include <optional>

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "document/money.h"

// A customer record as a document takes it for its buyer.
struct TCustomer {
    int id = -1;
    QString nazwa;
    QString adres;
    QString kraj;
    QString nip;
    Money rabat;
    std::optional<int> termin; // payment term in days; none when the record sets none
};

// The customer with that id; nothing when there is none. Throws KvError.
std::optional<TCustomer> LoadCustomer(QSqlDatabase& db, int kontrId);
// The e-mail address stored for a customer; nothing when there is no such customer.
std::optional<QString> CustomerEmail(QSqlDatabase& db, int kontrId);
void SetCustomerEmail(QSqlDatabase& db, int kontrId, const QString& email);
// The customers of a customer group, by id (without their payment terms). Throws KvError.
QList<TCustomer> LoadGroupMembers(QSqlDatabase& db, int grupId);
