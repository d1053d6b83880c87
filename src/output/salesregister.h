#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "document/money.h"
#include "output/dokexport.h"
#include "storage/documentlist.h"

class TDokServices;

// The sales register ("Zestawienie sprzedaży"): the issued sales documents of a period with their
// buyers and amounts, summed per currency and per VAT rate with PLN equivalents. This is the
// data; the printed report is built on it in salesreport.h.

// What the register lists.
struct TSalesRegisterParams {
    QDate FromDate;
    QDate ToDate;
    bool FromBeginning = false; // no lower date: every document up to ToDate
    bool OnlyUnpaid = false;    // an amount left to pay in either currency
    bool BySaleDate = false;    // the period applies to the sale date
    bool RateColumn = false;    // the printout shows the rate column
    QList<int> Kinds;           // document types; empty: every type but the non-sales ones
    QList<int> Languages;       // language codes 0..6; empty: all
    TKontrCountry KontrCountry = TKontrCountry::All;
    int KontrahentID = -1; // one customer, -1 for all
    QDate Today;           // the day periods are counted from; today when null
};

// The kinds the dialog offers, in its order: code and caption.
struct TSalesKind {
    int Typ;
    const char* Caption;
};
const QList<TSalesKind>& SalesRegisterKinds();
// Types without VAT: listed with gross = net and counted under the rate code -3.
bool IsNoVatRegisterType(int typ);

// One turnover entry, per currency (amounts in that currency and in PLN) or per rate (in PLN).
struct TObrot {
    QString Symbol;
    Money Stawka;
    Money Brutto, Netto, Podatek, PozDoZapl;
    Money BruttoPLN, NettoPLN, PodatekPLN, PozDoZaplPLN;
};

// Entries in the order of their first appearance.
class TObroty {
public:
    // The four amounts in `symbol`, each converted RoundToGrosz(amount x rate) into PLN.
    void AddToSymbol(const QString& symbol, Money rate, Money remaining, Money vat, Money net, Money gross);
    // The amounts of a document in `currency` converted into PLN (the rate for a foreign
    // currency, else 1) for the entry of `stawka`; `remainingPln` is already in PLN.
    void AddToStawka(const QString& currency, Money rate, Money remainingPln, Money vat, Money net,
                     Money gross, Money stawka);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    const TObrot& operator[](int i) const { return m_items.at(size_t(i)); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<TObrot> m_items;
};

// The PLN totals closing a summary table.
struct TSalesTotals {
    Money BruttoPLN, NettoPLN, PodatekPLN, PozDoZaplPLN;
};

// One listed document.
struct TSalesRow {
    int Lp = 0;
    int Id = 0;
    int Typ = 0;
    QString TypName;
    QString Numer;
    QDate DataWyst;
    QDate DataSprz;
    QString NazwaNab, AdresNab, NipNab;
    QString Waluta;
    Money Kurs;         // the factor into PLN (1 for PLN)
    bool Vat = true;    // false: a type without VAT
    bool Error = false; // the document could not be read
    QString ErrorText;
    Money Brutto, Netto, Podatek, PozDoZapl;
    Money BruttoPLN, NettoPLN, PodatekPLN, PozDoZaplPLN;
    QString StawkaPod; // the rate's short label, "#Różne#" for several, "---" without VAT
};

// The share of `remaining` of each rate, by the rate's share of the gross total, to the grosz;
// the rounding remainder goes to the rate with the largest gross amount, so the shares add up
// to `remaining`. A zero total gives everything to the largest rate.
std::vector<Money> SplitRemaining(Money remaining, const std::vector<Money>& grossPerRate);

// The register read document by document, as the report and the command line walk it: each
// qualifying document is read from its stored file, added to the accumulators and offered as
// the current row. Memory stays flat: documents are read a page at a time and only the sums are
// kept.
class TSalesRegister {
public:
    TSalesRegister(QSqlDatabase db, std::shared_ptr<TDokServices> services, TSalesRegisterParams params);
    ~TSalesRegister();

    const TSalesRegisterParams& Params() const { return m_p; }
    // The period the title shows (the first document's date for "from the beginning").
    QDate PeriodFrom();
    QDate PeriodTo() const;

    // Starts again from the first qualifying document; the sums are cleared. Throws KvError
    // when the database cannot be read.
    void First();
    void Next();
    bool Eof() const { return m_eof; }
    const TSalesRow& Row() const { return m_row; }
    // Rows of the documents table read so far (qualifying or not) and how many the period holds.
    int Read() const { return m_read; }
    int Count();

    // A document that could not be read: reported here, listed with the error mark.
    std::function<void(const TSalesRow& row)> OnReadError;

    const TObroty& Waluty() const { return m_waluty; }
    const TObroty& Stawki() const { return m_stawki; }
    // PLN totals of the currency table (plain sums for PLN, PLN equivalents of the others) and
    // of the rate table.
    TSalesTotals CurrencyTotals() const;
    TSalesTotals RateTotals() const;

    // Every row in order; `row` false stops (cancel). False when stopped.
    bool Run(const std::function<bool(const TSalesRow& row)>& row);

private:
    bool advance();
    bool qualifies(const TDokRow& r);
    TDokFilter filter() const;

    QSqlDatabase m_db;
    std::shared_ptr<TDokServices> m_services;
    TSalesRegisterParams m_p;
    std::unique_ptr<TDokListQuery> m_query;
    QList<TDokRow> m_page;
    int m_pageStart = 0;
    int m_pos = 0;
    int m_read = 0;
    int m_count = -1;
    bool m_eof = true;
    bool m_started = false;
    bool m_moved = false;
    TSalesRow m_row;
    TObroty m_waluty;
    TObroty m_stawki;
    QString m_sellerCountry;
};
