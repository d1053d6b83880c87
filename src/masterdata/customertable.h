#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "document/money.h"
#include "storage/permissions.h"

// The last check of a customer on the VAT-payer list ("biała lista").
struct TCustomerWlCheck {
    QDate Date;              // the day the status was asked for
    QString Nip;             // the ten digits asked about
    QString Status;          // "active", "exempt" or "not registered"
    QString RequestId;       // the service's identifier of the answer, the user's proof
    QString RequestDateTime;
    QString Account;                     // the 26 digits checked, empty when none was
    std::optional<bool> AccountAssigned; // whether it is one of the NIP's accounts
    QString AccountRequestId;
};

// A row of the customers table as its window and the command-line tool edit it.
class TKontrahent;
class TPodmiot;

struct TCustomerRecord {
    int id = -1;
    QString symbol;
    QString nazwa;
    QString adres;
    QString kod;
    QString miejscowosc;
    QString kraj;
    QString nip;
    QString osoba;
    QString telefon;
    QString fax;
    QString email;
    QString konto;
    QString stronawww;
    QString uwagi;
    Money rabat;
    std::optional<int> termin; // days; none when not set
    QDate data;                // the day it was added
    int ownerId = 0;           // the user who created it; 0 for none
    // A check made while the record was edited, stored with it by SaveCustomer.
    std::optional<TCustomerWlCheck> wlCheck;
};

// The orders of the customers table, each along an index that ends with the key.
enum class TCustomerSort { Id, Symbol, Nazwa, Adres, Nip, Rabat, Data };
// The column of an order ("kontr_id", "symbol", ...).
QString CustomerSortColumn(TCustomerSort sort);
// An order by its column name or its index name ("kontr_nazwa"); nothing for any other text.
std::optional<TCustomerSort> CustomerSortFromName(const QString& name);

// A view of the customers table: the text search, the order and the rights are applied by the
// database and rows are read a page at a time. A user who may browse only own customers sees
// only those; one who may browse none is refused. Throws KvError.
class TCustomerQuery {
public:
    TCustomerQuery(QSqlDatabase db, TRights rights, TCustomerSort sort = TCustomerSort::Nazwa);

    void SetSort(TCustomerSort sort);
    TCustomerSort Sort() const { return m_sort; }
    // Customers whose symbol, name, address, NIP, contact person, telephone, fax or e-mail
    // contain the text regardless of letter case (Polish letters too); a whole number also
    // finds the customer with that id. Empty: every customer.
    void SetText(const QString& text);
    const QString& Text() const { return m_text; }

    int Count();
    QList<TCustomerRecord> Rows(int offset, int limit);
    // The keys of every row of the view, in its order, in one read.
    QList<int> Ids();
    // The position of the customer in this view, or -1.
    int PositionOf(int kontrId);
    // The database's plan of reading a page (one line per step).
    QStringList Plan();

private:
    static constexpr int kFirstPage = 100;
    // " FROM … WHERE …" of the view, with `extra` (bound after `values`) as one more condition.
    QString fromWhere(QVariantList& values, const QString& extra = {}) const;
    QString orderBy() const;

    QSqlDatabase m_db;
    TRights m_rights;
    TCustomerSort m_sort;
    QString m_text;
    std::optional<int> m_count;
    std::optional<QList<TCustomerRecord>> m_first; // the first rows, read with the count
};

// The keys of the customers a search finds, in name order, as far as the user may browse them
// (the document window's quick buyer search). Throws KvError.
QList<int> FindCustomerIds(QSqlDatabase& db, const TRights& rights, const QString& text);

// The messages of the customer dialog's checks.
QString CustomerFieldMessage(const QString& caption);

// Reads one customer; nothing when there is none. Refused (KvError) when the user may not
// browse it.
std::optional<TCustomerRecord> LoadCustomerRecord(QSqlDatabase& db, const TRights& rights, int kontrId);
// Fills a document party from a customer as picking does: name, address, country, NIP, standing
// discount and payment term (-1 for none). False when the customer is missing or the user may
// not browse it; the party is then left as it was.
bool LoadKontrahentParty(QSqlDatabase db, const TRights& rights, int kontrId, TKontrahent& party);
// Checks a record as the customer dialog does: symbol, name and address not blank (trimmed),
// lengths within the columns. Throws KvError with the message for the first fault.
void CheckCustomerRecord(const TCustomerRecord& rec);
// Appends (id < 0: needs the right to create; the date and owner are set) or rewrites (needs the
// right to edit that customer) a customer; returns its key. Throws KvError.
int SaveCustomer(QSqlDatabase& db, const TRights& rights, TCustomerRecord& rec);
// The customer's last VAT-payer list check, if any was stored. Throws KvError.
std::optional<TCustomerWlCheck> LoadCustomerWlCheck(QSqlDatabase& db, int kontrId);
// Keeps a check made elsewhere (the document's buyer) as the customer's last one; nothing is
// stored for a customer that is not in the table or whose NIP is another. Throws KvError.
void StoreCustomerWlCheck(QSqlDatabase& db, int kontrId, const TCustomerWlCheck& check);
// Several new customers in one transaction: all or none. Throws KvError naming the failing
// record's position through `label` (e.g. its line number).
void AddCustomers(QSqlDatabase& db, const TRights& rights, QList<TCustomerRecord>& recs,
                  const std::function<QString(int index)>& label);
// Deletes a customer, its group memberships and its last VAT-payer list check. Issued documents keep their own copy of the
// buyer and stay as they are. Needs the right to edit that customer. Throws KvError.
void DeleteCustomer(QSqlDatabase& db, const TRights& rights, int kontrId);

// A customer group.
struct TGroupRecord {
    int id = -1;
    QString nazwa;
    QString uwagi;
    QDate data;
};

// The groups in the order of their name, then key. Throws KvError.
QList<TGroupRecord> ListGroups(QSqlDatabase& db);
std::optional<TGroupRecord> LoadGroup(QSqlDatabase& db, int grupaId);
// Appends (id < 0) or rewrites a group; the name must not be blank. Returns its key.
int SaveGroup(QSqlDatabase& db, TGroupRecord& group);
// Deletes the group and its memberships; no customer is deleted.
void DeleteGroup(QSqlDatabase& db, int grupaId);
// Adds a customer to a group; a customer already in it is refused with the message below.
void AddGroupMember(QSqlDatabase& db, int grupaId, int kontrId);
void RemoveGroupMember(QSqlDatabase& db, int grupaId, int kontrId);
QString DuplicateMemberMessage();
// The members of a group with their data, ordered by key.
QList<TCustomerRecord> GroupMemberRecords(QSqlDatabase& db, int grupaId);

// Issuing. The customer record of a document's party: record `id` brought up to date (name,
// address, country) when it exists, else the stored customer with exactly these details, else a
// new record owned by `ownerId` (0: none). -1 when there is none and the party lacks a name or an
// address.
int StoreIssuedParty(QSqlDatabase& db, const TPodmiot& party, int id, Money rabat, int ownerId);
