#pragma once

#include <functional>
#include <optional>

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>

#include "storage/documentlist.h"

// The columns of the documents table, in their default order.
enum class DokCol {
    Id, Typ, Jezyk, Numer, Waluta, DataWyst, DataSprz, DoZaplaty, Pozostalo, WalutaB, DoZaplatyB, PozostaloB,
    DataDost, Termin, KontrId, KontrNazwa, KontrSymbol, KontrNip, Guid, PoTerminie, Ksef,
};
inline constexpr int DokColCount = int(DokCol::Ksef) + 1;

// The field name a column is stored under in the grid layout, and its heading.
QString DokColName(DokCol c);
QString DokColCaption(DokCol c);

// The orders of the "Sortowanie" drop-down in its order, with the index names the database
// setting `DefaultDokIndex` keeps.
struct TDokSortItem {
    TDokSort sort;
    const char* caption;
    const char* indexName;
};
const QList<TDokSortItem>& DokSortItems();
// The drop-down item of a stored index name; an unknown or empty name gives "Data wystawienia".
int DokSortItemOfIndex(const QString& indexName);

// The "Filtr" and "Rok" drop-downs turned into the conditions of the table.
struct TDokTableFilterInput {
    int filter = 0;         // 0 "<Wyłączony>" ... 6 "Wszystkie tego nabywcy"
    int year = 0;           // 0 "<Wszystko>", 1 the current year, 2 the year before, ...
    QDate today;
    int customerId = -1;    // the buyer of filters 5 and 6; -1 for none
    bool disableFullList = false; // per-user `DisableFullDokList`
};
struct TDokTableFilterResult {
    TDokFilter filter;
    int filterIndex = 0;    // 5 and 6 without a buyer become 0
};
TDokTableFilterResult DokTableFilter(const TDokTableFilterInput& in);
// The year drop-down after the filter was chosen, and the filter after the year was chosen.
int YearAfterFilterChosen(int filter, int year, const QDate& today);
int FilterAfterYearChosen(int filter, int year, const QDate& today);

// The background of a row of that type when rows are coloured by type; nothing for types that
// keep the plain background.
std::optional<QColor> DokTypeColor(int typ);

// Amounts as the table shows them: thousands separated, two decimals.
QString FormatTableAmount(const std::optional<Money>& m);

// The documents of one view of the table, read from the database a page at a time as the grid
// asks for rows: only a bounded number of pages is kept, so memory does not grow with the table.
class TDokumentyModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int PageSize = 100;
    static constexpr int MaxPages = 20;

    explicit TDokumentyModel(QSqlDatabase db, QObject* parent = nullptr);

    // Re-reads with new conditions or order (the count and every page).
    void SetFilter(const TDokFilter& filter);
    void SetSort(TDokSort sort);
    void Refresh();
    const TDokFilter& Filter() const { return m_query.Filter(); }
    TDokSort Sort() const { return m_query.Sort(); }
    TDokListQuery& Query() { return m_query; }

    void SetTypeColors(bool on) { m_typeColors = on; }
    void SetToday(const QDate& today) { m_today = today; }

    // The row at a position, read when needed; nothing when out of range or unreadable.
    const TDokRow* Row(int row) const;
    int PositionOf(int dokId);
    QString Text(int row, DokCol c) const;
    int CachedPages() const { return int(m_pages.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A read failed; the message is for the user.
    void readFailed(const QString& message) const;

private:
    const QList<TDokRow>* page(int p) const;

    mutable TDokListQuery m_query;
    int m_count = 0;
    mutable QHash<int, QList<TDokRow>> m_pages;
    mutable QList<int> m_recent; // page numbers, most recent last
    bool m_typeColors = false;
    QDate m_today;
};
