#include "app/models/customersmodel.h"


#include "document/kverror.h"

namespace {
struct TColDef {
    const char* name;
    const char* caption;
    int width;
};
const TColDef kCols[] = {
    // Widths at 96 dpi: the caption and the usual content (a 26-digit account, a NIP with dashes).
    {"kontr_id", "ID", 55},      {"symbol", "Symbol", 131},     {"nazwa", "Nazwa", 260},
    {"adres", "Adres", 240},     {"nip", "NIP", 105},           {"data", "Data dodania", 105},
    {"osoba", "Osoba kontaktowa", 150}, {"telefon", "Telefon", 128}, {"fax", "Fax", 112},
    {"email", "E-mail", 180},    {"konto", "Konto bankowe", 270}, {"stronawww", "Strona WWW", 160},
    {"rabat", "Rabat", 60},      {"termin", "Termin płatności", 130}, {"uwagi", "Uwagi", 208},
};
} // namespace

TCustomersModel::TCustomersModel(QSqlDatabase db, TRights rights, QObject* parent)
    : QAbstractTableModel(parent), m_query(std::move(db), std::move(rights))
{
}

QString TCustomersModel::ColumnName(int column)
{
    return column >= 0 && column < int(KontrCol::Count) ? QString::fromLatin1(kCols[column].name) : QString();
}

int TCustomersModel::DefaultWidth(int column)
{
    return column >= 0 && column < int(KontrCol::Count) ? kCols[column].width : 100;
}

void TCustomersModel::reload()
{
    beginResetModel();
    m_pages.clear();
    m_count = 0;
    try {
        m_count = m_query.Count();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

void TCustomersModel::SetSort(TCustomerSort sort)
{
    m_query.SetSort(sort);
    reload();
}

void TCustomersModel::SetText(const QString& text)
{
    m_query.SetText(text);
    reload();
}

void TCustomersModel::Refresh()
{
    // A new count: rows may have been added or deleted.
    const QString text = m_query.Text();
    m_query.SetText(text + QLatin1Char(' '));
    m_query.SetText(text);
    reload();
}

const TCustomerRecord* TCustomersModel::Record(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    const int page = row / kPage;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        QList<TCustomerRecord> rows;
        try {
            rows = m_query.Rows(page * kPage, kPage);
        } catch (const KvError&) {
            // The view shows an empty row; the window reports errors on its own reads.
        }
        it = m_pages.insert(page, rows);
    }
    const int i = row % kPage;
    return i < it->size() ? &it->at(i) : nullptr;
}

int TCustomersModel::RowOf(int kontrId)
{
    try {
        return m_query.PositionOf(kontrId);
    } catch (const KvError&) {
        return -1;
    }
}

int TCustomersModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int TCustomersModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(KontrCol::Count);
}

QVariant TCustomersModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)
        return {};
    const TCustomerRecord* r = Record(index.row());
    if (!r)
        return {};
    const auto col = KontrCol(index.column());
    if (role == Qt::TextAlignmentRole) {
        if (col == KontrCol::Id || col == KontrCol::Rabat || col == KontrCol::Termin)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    switch (col) {
    case KontrCol::Id: return r->id;
    case KontrCol::Symbol: return r->symbol;
    case KontrCol::Nazwa: return r->nazwa;
    case KontrCol::Adres: return QString(r->adres).replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QStringLiteral(", "));
    case KontrCol::Nip: return r->nip;
    case KontrCol::Data: return r->data.isValid() ? r->data.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    case KontrCol::Osoba: return r->osoba;
    case KontrCol::Telefon: return r->telefon;
    case KontrCol::Fax: return r->fax;
    case KontrCol::Email: return r->email;
    case KontrCol::Konto: return r->konto;
    case KontrCol::Www: return r->stronawww;
    case KontrCol::Rabat: return r->rabat.toString(2, QLatin1Char(','));
    case KontrCol::Termin: return r->termin ? QVariant(*r->termin) : QVariant();
    case KontrCol::Uwagi: return QString(r->uwagi).replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    case KontrCol::Count: break;
    }
    return {};
}

QVariant TCustomersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int(KontrCol::Count))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (KontrCol(section) == KontrCol::Www)
        return m_wwwCaption;
    return QString::fromUtf8(kCols[section].caption);
}
