#include "app/models/dokumentymodel.h"

#include "ksef/ksefstore.h"

#include <QBrush>
#include <QLocale>

#include "document/doktypes.h"
#include "document/kverror.h"
#include "storage/payments.h"

namespace {

struct ColDef {
    DokCol col;
    const char* name;
    const char* caption;
};

const ColDef kCols[] = {
    {DokCol::Id, "dok_id", "ID"},
    {DokCol::Typ, "C_dok_typ_s", "Typ dokumentu"},
    {DokCol::Jezyk, "C_jezyk_s", "Język"},
    {DokCol::Numer, "numer", "Numer"},
    {DokCol::Waluta, "waluta", "Waluta"},
    {DokCol::DataWyst, "datawyst", "Data wystawienia"},
    {DokCol::DataSprz, "datasprz", "Data sprzedaży"},
    {DokCol::DoZaplaty, "dozaplaty", "Do zapłaty"},
    {DokCol::Pozostalo, "pozdozapl", "Pozostało"},
    {DokCol::WalutaB, "waluta_b", "Waluta B"},
    {DokCol::DoZaplatyB, "dozaplaty_b", "Do zapłaty B"},
    {DokCol::PozostaloB, "pozdozapl_b", "Pozostało B"},
    {DokCol::DataDost, "data_dost_dok", "Data dostarczenia dokumentu"},
    {DokCol::Termin, "termin", "Termin"},
    {DokCol::KontrId, "kontr_id", "ID kontr."},
    {DokCol::KontrNazwa, "L_kontr_nazwa", "Nazwa kontrahenta"},
    {DokCol::KontrSymbol, "L_kontr_symbol", "Symbol kontrahenta"},
    {DokCol::KontrNip, "L_kontr_nip", "NIP kontrahenta"},
    {DokCol::Guid, "guid", "GUID"},
    {DokCol::PoTerminie, "C_poterminie", "Dni po terminie"},
    {DokCol::Ksef, "C_ksef", "KSeF"},
};
static_assert(std::size(kCols) == DokColCount);

QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

bool isAmount(DokCol c)
{
    return c == DokCol::DoZaplaty || c == DokCol::Pozostalo || c == DokCol::DoZaplatyB || c == DokCol::PozostaloB;
}

} // namespace

QString DokColName(DokCol c)
{
    return QString::fromUtf8(kCols[int(c)].name);
}

QString DokColCaption(DokCol c)
{
    return QString::fromUtf8(kCols[int(c)].caption);
}

const QList<TDokSortItem>& DokSortItems()
{
    static const QList<TDokSortItem> items{
        {TDokSort::Numer, "Numer", "dok_numer_typ"},
        {TDokSort::TypNumer, "Typ i numer", "dok_numer"},
        {TDokSort::DataWyst, "Data wystawienia", "dok_datawyst"},
        {TDokSort::Termin, "Termin zapłaty", "dok_termin"},
        {TDokSort::Pozostalo, "Pozostało do zapłaty", "dok_pozdozapl"},
        {TDokSort::Nabywca, "Nabywca", "dok_nabywca"},
        {TDokSort::Id, "ID", "dok_id"},
    };
    return items;
}

int DokSortItemOfIndex(const QString& indexName)
{
    const QList<TDokSortItem>& items = DokSortItems();
    for (int i = 0; i < items.size(); ++i)
        if (indexName.compare(QLatin1String(items[i].indexName), Qt::CaseInsensitive) == 0)
            return i;
    return 2;
}

TDokTableFilterResult DokTableFilter(const TDokTableFilterInput& in)
{
    TDokTableFilterResult r;
    int f = in.filter;
    if ((f == 5 || f == 6) && in.customerId < 0)
        f = 0;
    r.filterIndex = f;
    const QDate today = in.today;
    QDate upper = today;
    QDate lower;
    switch (f) {
    case 1:
        lower = today.addDays(-7);
        break;
    case 2:
        lower = QDate(today.year(), today.month(), 1);
        break;
    case 3: {
        const QDate first = QDate(today.year(), today.month(), 1);
        lower = first.addMonths(-1);
        upper = first.addDays(-1);
        break;
    }
    case 4:
        r.filter.state = TPayState::Unpaid;
        break;
    case 5:
        r.filter.state = TPayState::Unpaid;
        r.filter.customerId = in.customerId;
        break;
    case 6:
        r.filter.customerId = in.customerId;
        break;
    default:
        break;
    }
    if (in.disableFullList && f != 1 && f != 2 && f != 3)
        lower = QDate(today.year(), today.month(), 1).addMonths(-1);
    if (in.year > 0) {
        const int y = today.year() - (in.year - 1);
        const QDate jan1(y, 1, 1);
        const QDate dec31(y, 12, 31);
        lower = lower.isValid() ? std::max(lower, jan1) : jan1;
        upper = std::min(upper, dec31);
    }
    if (lower.isValid()) {
        r.filter.from = lower;
        if (upper != today)
            r.filter.to = upper;
    }
    r.filter.today = today;
    return r;
}

int YearAfterFilterChosen(int filter, int year, const QDate& today)
{
    if (filter == 3 && today.month() == 1)
        return 2;
    if (filter >= 1 && filter <= 3)
        return 1;
    return year;
}

int FilterAfterYearChosen(int filter, int year, const QDate& today)
{
    if (filter < 1 || filter > 3)
        return filter;
    if (filter == 3 && today.month() == 1)
        return year == 0 ? filter : 0;
    return year <= 1 ? filter : 0;
}

std::optional<QColor> DokTypeColor(int typ)
{
    static const QHash<int, QRgb> colors{
        {DokCode(DokTyp::Kosztorys), 0xFDD9D2},
        {DokCode(DokTyp::KosztorysNoVat), 0xFDD9D2},
        {DokCode(DokTyp::Zamowienie), 0xCDF2FF},
        {DokCode(DokTyp::Paragon), 0xD5F7EE},
        {DokCode(DokTyp::ParagonNoVat), 0xD5F7EE},
        {DokCode(DokTyp::Rachunek), 0xFCFCFB},
        {DokCode(DokTyp::FakturaNoVat), 0xFCFCFB},
        {DokCode(DokTyp::FakturaVAT), 0xFCFCFB},
        {DokCode(DokTyp::FakturaVATUE), 0xCDD5FF},
        {DokCode(DokTyp::FakturaMarza), 0xEADFD4},
        {DokCode(DokTyp::FakturaWewn), 0x9CDDFB},
        {DokCode(DokTyp::FakturaVATMOSS), 0x77F3D4},
        {DokCode(DokTyp::FakturaPF), 0xFDF8D2},
        {DokCode(DokTyp::FakturaPFNoVat), 0xFDF8D2},
        {DokCode(DokTyp::FakturaPFMar), 0xFDF8D2},
        {DokCode(DokTyp::NotaKsiegowa), 0xD5CDFF},
        {DokCode(DokTyp::UmowaKS), 0xD5CDFF},
        {DokCode(DokTyp::RachunekKor), 0xFDD6F7},
        {DokCode(DokTyp::FakturaKor), 0xFDD6F7},
        {DokCode(DokTyp::FakturaUeKor), 0xFDD6F7},
        {DokCode(DokTyp::FakturaMarzaKor), 0xFDD6F7},
        {DokCode(DokTyp::FakturaNoVatKor), 0xFDD6F7},
        {DokCode(DokTyp::FakturaMOSSKor), 0xFDD6F7},
    };
    const auto it = colors.find(typ);
    if (it == colors.end())
        return std::nullopt;
    return QColor(*it);
}

QString FormatTableAmount(const std::optional<Money>& m)
{
    if (!m)
        return {};
    const QString plain = m->toString(2, QLatin1Char('.'));
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const QString digits = negative ? plain.mid(1) : plain;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString whole = digits.left(point);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QChar(0x00A0));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') + digits.mid(point + 1);
}

TDokumentyModel::TDokumentyModel(QSqlDatabase db, QObject* parent)
    : QAbstractTableModel(parent), m_query(std::move(db)), m_today(QDate::currentDate())
{
}

void TDokumentyModel::SetFilter(const TDokFilter& filter)
{
    m_query.SetFilter(filter);
    Refresh();
}

void TDokumentyModel::SetSort(TDokSort sort)
{
    beginResetModel();
    m_query.SetSort(sort);
    m_pages.clear();
    m_recent.clear();
    endResetModel();
}

void TDokumentyModel::Refresh()
{
    beginResetModel();
    m_query.SetFilter(m_query.Filter());
    m_pages.clear();
    m_recent.clear();
    try {
        m_count = m_query.Count();
    } catch (const KvError& e) {
        m_count = 0;
        emit readFailed(e.message());
    }
    endResetModel();
}

const QList<TDokRow>* TDokumentyModel::page(int p) const
{
    auto it = m_pages.find(p);
    if (it != m_pages.end()) {
        m_recent.removeOne(p);
        m_recent << p;
        return &*it;
    }
    QList<TDokRow> rows;
    try {
        rows = m_query.Rows(p * PageSize, PageSize);
    } catch (const KvError& e) {
        emit readFailed(e.message());
        return nullptr;
    }
    while (m_recent.size() >= MaxPages)
        m_pages.remove(m_recent.takeFirst());
    m_recent << p;
    return &*m_pages.insert(p, rows);
}

const TDokRow* TDokumentyModel::Row(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    const QList<TDokRow>* rows = page(row / PageSize);
    const int at = row % PageSize;
    if (!rows || at >= rows->size())
        return nullptr;
    return &rows->at(at);
}

int TDokumentyModel::PositionOf(int dokId)
{
    try {
        return m_query.PositionOf(dokId);
    } catch (const KvError& e) {
        emit readFailed(e.message());
        return -1;
    }
}

QString TDokumentyModel::Text(int row, DokCol c) const
{
    const TDokRow* r = Row(row);
    if (!r)
        return {};
    switch (c) {
    case DokCol::Id:
        return QString::number(r->id);
    case DokCol::Typ:
        return DokTypName(r->type);
    case DokCol::Jezyk:
        return DokLanguageCaption(r->jezyk);
    case DokCol::Numer:
        return r->numer;
    case DokCol::Waluta:
        return r->waluta;
    case DokCol::DataWyst:
        return dateText(r->datawyst);
    case DokCol::DataSprz:
        return dateText(r->datasprz);
    case DokCol::DoZaplaty:
        return FormatTableAmount(r->dozaplaty);
    case DokCol::Pozostalo:
        return FormatTableAmount(r->pozdozapl);
    case DokCol::WalutaB:
        return r->walutaB;
    case DokCol::DoZaplatyB:
        return FormatTableAmount(r->dozaplatyB);
    case DokCol::PozostaloB:
        return FormatTableAmount(r->pozdozaplB);
    case DokCol::DataDost:
        return dateText(r->dataDost);
    case DokCol::Termin:
        return dateText(r->termin);
    case DokCol::KontrId:
        return r->kontrId ? QString::number(*r->kontrId) : QString();
    case DokCol::KontrNazwa:
        return r->kontrNazwa;
    case DokCol::KontrSymbol:
        return r->kontrSymbol;
    case DokCol::KontrNip:
        return r->kontrNip;
    case DokCol::Guid:
        return r->guid;
    case DokCol::PoTerminie: {
        const int days = OverdueDays(r->termin, r->pozdozapl, m_today);
        return days > 0 ? QString::number(days) : QString();
    }
    case DokCol::Ksef:
        // The number once accepted, else the state; nothing for a document not sent.
        if (!r->ksefStan || *r->ksefStan == int(TKsefStan::Unsent))
            return QString();
        return *r->ksefStan == int(TKsefStan::Accepted) && !r->nrKsef.isEmpty()
                   ? r->nrKsef
                   : KsefStanText(static_cast<TKsefStan>(*r->ksefStan));
    }
    return {};
}

int TDokumentyModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int TDokumentyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : DokColCount;
}

QVariant TDokumentyModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const auto c = DokCol(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row(), c);
    case Qt::TextAlignmentRole:
        if (isAmount(c) || c == DokCol::Id || c == DokCol::KontrId || c == DokCol::PoTerminie)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        if (m_typeColors) {
            const TDokRow* r = Row(index.row());
            if (r)
                if (const std::optional<QColor> color = DokTypeColor(r->type))
                    return QBrush(*color);
            return {};
        }
        return QBrush(QColor(index.row() % 2 ? 0xF0F9F1 : 0xFCFEF3));
    }
    case Qt::ForegroundRole:
        if (c == DokCol::Pozostalo) {
            const TDokRow* r = Row(index.row());
            if (r && IsOverdue(r->termin, r->pozdozapl, m_today))
                return QBrush(QColor(Qt::red));
        }
        return {};
    default:
        return {};
    }
}

QVariant TDokumentyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < DokColCount)
        return DokColCaption(DokCol(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}
