#pragma once

#include <memory>
#include <optional>

#include <QDate>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "document/money.h"

// One stored document as a list shows it; dates and amounts the row leaves empty stay unset.
struct TDocumentListRow {
    int id = 0;
    int type = 0;
    QString number;
    QDate issued;
    QDate sold;
    QDate due;
    std::optional<int> customerId;
    QString currency;
    std::optional<Money> amount;
    std::optional<Money> left;
    QString guid;
};

// Every stored document in the order of its id. Throws KvError.
QList<TDocumentListRow> ListDocuments(QSqlDatabase& db);

// The orders of the documents table, each read along an index of `dokument`.
enum class TDokSort {
    Numer,      // year and month, counter, number, type
    TypNumer,   // year and month, type, counter, number
    DataWyst,   // issue date, type, counter, number
    Termin,     // due date, issue date
    Pozostalo,  // amount still to pay
    Nabywca,    // buyer's id, issue date
    Id,         // the row's id
    NazwaNabywcy, // buyer's name in the language's order (not indexed: the command-line list only)
};
// Names of the orders as the command-line tool takes them ("numer", "typ", "datawyst", "termin",
// "pozdozapl", "kontr_id", "id", "nazwa"); nothing for an unknown name.
std::optional<TDokSort> DokSortFromName(const QString& name);
QStringList DokSortNames();

enum class TPayState { Any, Unpaid, Paid, Overdue };

// What the table lists. Every condition is joined by AND; empty ones are left out.
struct TDokFilter {
    QDate from;                     // issue date on or after
    QDate to;                       // issue date on or before
    std::optional<int> type;        // document type code
    TPayState state = TPayState::Any;
    std::optional<int> customerId;  // the buyer's `kontr_id`
    QString text;                   // contained in the number, GUID, currency or the buyer's name, symbol or NIP; a
                                    // whole number also finds the id, an amount the amount due
    QDate today;                    // the day "overdue" is measured on; today when unset
    // Orders the viewer may see: all, only those the user `ordersOwner` issued, or none.
    enum class Orders { All, Own, None } orders = Orders::All;
    int ordersOwner = 0;
    // The sales register's choices: any of these types, none of those, any of these languages;
    // `from` and `to` apply to the sale date instead of the issue date.
    QList<int> types;
    QList<int> notTypes;
    QList<int> languages;
    bool bySaleDate = false;
    // The state with the national e-invoice system (`ksef_dokument.stan`; 0 also for documents
    // without a row).
    std::optional<int> ksefStan;
};

// A row of the documents table with the buyer looked up.
struct TDokRow {
    int id = 0;
    int type = 0;
    std::optional<int> jezyk;
    QString numer;
    QString waluta;
    QDate datawyst;
    QDate datasprz;
    std::optional<Money> dozaplaty;
    std::optional<Money> pozdozapl;
    QString walutaB;
    std::optional<Money> dozaplatyB;
    std::optional<Money> pozdozaplB;
    QDate dataDost;
    QDate termin;
    std::optional<int> kontrId;
    QString kontrNazwa;
    QString kontrSymbol;
    QString kontrNip;
    QString guid;
    std::optional<int> userId;
    std::optional<int> ksefStan; // the e-invoice state; none without a row
    QString nrKsef;
};

// Sums of the listed documents by currency.
struct TDokTotals {
    QMap<QString, Money> dozaplaty;
    QMap<QString, Money> pozdozapl;
};

// One view of the documents table: the filter and the order are done by the database, rows are
// read a page at a time. The count is read once and kept until the filter changes.
class TDokListQuery {
public:
    TDokListQuery(QSqlDatabase db, TDokFilter filter = {}, TDokSort sort = TDokSort::DataWyst, bool descending = false);

    const TDokFilter& Filter() const { return m_filter; }
    TDokSort Sort() const { return m_sort; }
    bool Descending() const { return m_desc; }
    void SetFilter(const TDokFilter& filter);
    void SetSort(TDokSort sort, bool descending = false);

    // Number of rows the filter lets through. Throws KvError.
    int Count();
    // `limit` rows from position `offset`. Pages past the middle are read from the other end, so
    // the last screen costs what the first does. Throws KvError.
    QList<TDokRow> Rows(int offset, int limit);
    // The position of the document with that id in this view, or -1. Throws KvError.
    int PositionOf(int dokId);
    TDokTotals Totals();
    // The database's plan of reading a page's keys (SQLite: EXPLAIN QUERY PLAN; server:
    // EXPLAIN), one line per step.
    QStringList Plan();
    // The plan of the sums per currency.
    QStringList TotalsPlan();

private:
    QString fromWhere(QVariantList& values) const;
    QString totalsSql(QVariantList& values) const;
    QStringList explain(const QString& sql, const QVariantList& values);
    QString orderBy(bool reversed) const;
    bool needsCustomers() const;

    QSqlDatabase m_db;
    TDokFilter m_filter;
    TDokSort m_sort;
    bool m_desc = false;
    std::optional<int> m_count;
};

// What the start page shows: amounts still to be paid and overdue, by currency; the most
// overdue documents; the documents issued this month. Read through the table's own queries.
struct TStartFigures {
    TDokTotals unpaid;           // pozdozapl: what is left to pay on every unpaid document
    TDokTotals overdue;          // of documents past their term
    TDokTotals thisMonth;        // dozaplaty: documents issued from the first of the month
    int thisMonthCount = 0;
    QList<TDokRow> mostOverdue;  // oldest term first
};
// `ordersOwner` and `orders` as the documents table applies the user's rights. Throws KvError.
TStartFigures LoadStartFigures(QSqlDatabase db, const QDate& today, TDokFilter::Orders orders, int ordersOwner,
                               int mostOverdue = 10);

// Every row the filter lets through, in issue-date order, read a page at a time so that memory
// stays flat in the number of documents (the exports). Throws KvError.
template <typename F> void ForEachDokRow(QSqlDatabase db, const TDokFilter& filter, F&& body)
{
    TDokListQuery query(db, filter, TDokSort::DataWyst);
    const int count = query.Count();
    constexpr int page = 200;
    for (int offset = 0; offset < count; offset += page)
        for (const TDokRow& row : query.Rows(offset, page))
            body(row);
}

// The indexes the orders read along; adds those a database lacks (older databases and those made
// by earlier versions). Returns false when the database refused to add one (the table then
// still works, only slower).
bool EnsureDocumentListIndexes(QSqlDatabase& db);

// Deletes the document row with its payment rows in one transaction. Throws KvError and leaves
// everything as it was on failure.
void DeleteDocument(QSqlDatabase& db, int dokId);
// Refuses (KvError) changing or deleting a document that has gone to the national e-invoice
// system: accepted there, sent and waiting for the answer, or handed over offline. Such an
// invoice can only be corrected. `what` says what was asked ("usunąć", "zmienić").
void RefuseIfSentToKsef(QSqlDatabase& db, int dokId, const QString& what);
// The stored (compressed) value of a row; empty when the row has none. Throws KvError when the
// row is gone.
QByteArray LoadDocumentValue(QSqlDatabase& db, int dokId);
// Replaces the stored value of a row whose GUID is `guid`. Throws KvError.
void StoreDocumentValue(QSqlDatabase& db, int dokId, const QString& guid, const QByteArray& value);

class TDokServices;

// The XML text of a row's stored value. Throws KvError when the value cannot be opened.
QString LoadDocumentXml(QSqlDatabase& db, int dokId);
// Stores an edited XML text as the row's value in one transaction. The text must read back as a
// document of the row's GUID and type; otherwise KvError says why and nothing is stored.
void StoreDocumentXml(QSqlDatabase& db, std::shared_ptr<TDokServices> services, int dokId, const QString& xml);

// "Polski", "Polski - Niemiecki", ... for the language code of a row; empty for other codes.
QString DokLanguageCaption(std::optional<int> jezyk);
