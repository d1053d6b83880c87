/*
 * Walks the stored sales documents in the order of issue, turns each one that passes the filters
 * into the current row and adds its amounts to a table per currency and a table per VAT rate.
 * First() opens the query and clears the sums, Next() moves on, and both rely on advance(), which
 * fetches rows a page at a time and asks qualifies() about each. Because the sums grow during the
 * walk, the totals are complete only once Eof() is true.
 */
#include "output/salesregister.h"

#include <algorithm>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "document/vatrates.h"
#include "document/countries.h"

namespace {

// Rows fetched per query; a larger value means fewer queries and more rows held at once.
constexpr int kPage = 200;
const QString kPLN = QStringLiteral("PLN");

// Each amount is rounded on its own, so a PLN sum can differ from converting the summed amount:
// three times 0.01 at 4.30 gives 3 * 0.04 = 0.12, while 0.03 converted once gives 0.13.
Money toPln(Money amount, Money rate)
{
    return RoundToGrosz(amount * rate);
}

// Brings codes to one form, because the country filter compares them as plain strings.
QString upperCode(const QString& code)
{
    return code.trimmed().toUpper();
}

} // namespace

const QList<TSalesKind>& SalesRegisterKinds()
{
    static const QList<TSalesKind> kinds{
        {DokCode(DokTyp::FakturaVAT), "Faktura"},
        {DokCode(DokTyp::FakturaVATUE), "Faktura UE"},
        {DokCode(DokTyp::FakturaNoVat), "Faktura (bez VAT)"},
        {DokCode(DokTyp::Rachunek), "Rachunek"},
        {DokCode(DokTyp::Paragon), "Paragon"},
        {DokCode(DokTyp::ParagonNoVat), "Paragon (bez VAT)"},
        {DokCode(DokTyp::FakturaMarza), "Faktura marża"},
        {DokCode(DokTyp::FakturaVATMOSS), "Faktura MOSS"},
        {DokCode(DokTyp::FakturaKor), "Faktura kor."},
        {DokCode(DokTyp::FakturaUeKor), "Faktura UE kor."},
        {DokCode(DokTyp::FakturaNoVatKor), "Faktura kor. (bez VAT)"},
        {DokCode(DokTyp::RachunekKor), "Rachunek kor."},
        {DokCode(DokTyp::FakturaMarzaKor), "Faktura marża kor."},
        {DokCode(DokTyp::FakturaMOSSKor), "Faktura MOSS kor."},
    };
    return kinds;
}

// The known-type test comes first, so TraitsOf is asked only about known codes; an unknown code
// counts as a type with VAT.
bool IsNoVatRegisterType(int typ)
{
    return IsDokTypKnown(typ) && !TraitsOf(typ).vatLayout;
}

// ---------------------------------------------------------------------------------------------

void TObroty::AddToSymbol(const QString& symbol, Money rate, Money remaining, Money vat, Money net,
                          Money gross)
{
    auto it =
        std::find_if(m_items.begin(), m_items.end(), [&](const TObrot& o) { return o.Symbol == symbol; });
    if (it == m_items.end()) {
        m_items.push_back(TObrot{});
        it = m_items.end() - 1;
        it->Symbol = symbol;
    }
    it->Brutto += gross;
    it->Netto += net;
    it->Podatek += vat;
    it->PozDoZapl += remaining;
    it->BruttoPLN += toPln(gross, rate);
    it->NettoPLN += toPln(net, rate);
    it->PodatekPLN += toPln(vat, rate);
    it->PozDoZaplPLN += toPln(remaining, rate);
}

void TObroty::AddToStawka(const QString& currency, Money rate, Money remainingPln, Money vat, Money net,
                          Money gross, Money stawka)
{
    const Money factor = currency != kPLN ? rate : Money::fromUnits(1);
    auto it =
        std::find_if(m_items.begin(), m_items.end(), [&](const TObrot& o) { return o.Stawka == stawka; });
    if (it == m_items.end()) {
        m_items.push_back(TObrot{});
        it = m_items.end() - 1;
        it->Symbol = kPLN;
        it->Stawka = stawka;
    }
    it->Brutto += toPln(gross, factor);
    it->Netto += toPln(net, factor);
    it->Podatek += toPln(vat, factor);
    it->PozDoZapl += remainingPln;
    // This table is in PLN throughout, so the PLN fields are copies of the plain ones, renewed
    // after each addition.
    it->BruttoPLN = it->Brutto;
    it->NettoPLN = it->Netto;
    it->PodatekPLN = it->Podatek;
    it->PozDoZaplPLN = it->PozDoZapl;
}

std::vector<Money> SplitRemaining(Money remaining, const std::vector<Money>& grossPerRate)
{
    std::vector<Money> shares(grossPerRate.size());
    if (grossPerRate.empty())
        return shares;
    // The largest by size, not sign: a correction's rates are all negative.
    const auto size = [](Money m) { return m.raw() < 0 ? -m.raw() : m.raw(); };
    Money total;
    size_t largest = 0;
    for (size_t i = 0; i < grossPerRate.size(); ++i) {
        total += grossPerRate[i];
        // The comparison is strict, so of several equally large rates the first one is kept.
        if (size(grossPerRate[i]) > size(grossPerRate[largest]))
            largest = i;
    }
    Money given;
    // Rates that cancel out, such as 50.00 and -50.00, would mean dividing by zero. The loop is
    // skipped then and `given` stays zero, so the whole amount goes to one rate below.
    if (!total.isZero()) {
        for (size_t i = 0; i < grossPerRate.size(); ++i) {
            shares[i] = RoundToGrosz(Money::MulDiv(remaining, grossPerRate[i], total));
            given += shares[i];
        }
    }
    // With 100.00 left over three equal rates each share is 33.33, `given` is 99.99, and the
    // missing 0.01 makes the first share 33.34.
    shares[largest] += remaining - given;
    return shares;
}

// ---------------------------------------------------------------------------------------------

TSalesRegister::TSalesRegister(QSqlDatabase db, std::shared_ptr<TDokServices> services,
                               TSalesRegisterParams params)
    : m_db(db), m_services(std::move(services)), m_p(std::move(params))
{
    // Fixed once here, so the filter and the displayed period count from the same day even if
    // midnight passes during a walk.
    if (!m_p.Today.isValid())
        m_p.Today = QDate::currentDate();
    // The fallback for documents that name no country for the seller.
    m_sellerCountry =
        upperCode(m_services ? m_services->DbString(Stng::SprzedKodKraju, QString()) : QString());
}

TSalesRegister::~TSalesRegister() = default;

TDokFilter TSalesRegister::filter() const
{
    TDokFilter f;
    if (!m_p.FromBeginning && m_p.FromDate.isValid() && m_p.FromDate > ZeroDate())
        f.from = m_p.FromDate;
    // A period ending today sets no upper date, so documents dated ahead are not lost.
    if (m_p.ToDate.isValid() && m_p.ToDate != m_p.Today && !m_p.FromBeginning)
        f.to = m_p.ToDate;
    f.bySaleDate = m_p.BySaleDate;
    // Chosen kinds replace the exclusion list altogether; the two are not combined.
    if (!m_p.Kinds.isEmpty())
        f.types = m_p.Kinds;
    else
        f.notTypes = {DokCode(DokTyp::Kosztorys),      DokCode(DokTyp::KosztorysNoVat), DokCode(DokTyp::Zamowienie),
                      DokCode(DokTyp::FakturaPF),      DokCode(DokTyp::FakturaPFNoVat), DokCode(DokTyp::FakturaPFMar),
                      DokCode(DokTyp::NotaKsiegowa),   DokCode(DokTyp::UmowaKS)};
    f.languages = m_p.Languages;
    // Zero is passed on as an id; only a negative value leaves the customer open.
    if (m_p.KontrahentID >= 0)
        f.customerId = m_p.KontrahentID;
    return f;
}

QDate TSalesRegister::PeriodFrom()
{
    if (!m_p.FromBeginning)
        return m_p.FromDate;
    // The first document's date in the order of issue.
    TDokListQuery q(m_db, filter(), TDokSort::DataWyst);
    // One row from a separate query is enough, and the walk's own query and position stay
    // untouched.
    const QList<TDokRow> first = q.Rows(0, 1);
    if (first.isEmpty())
        return m_p.Today;
    // Without a valid sale date the date of issue stands in.
    return m_p.BySaleDate && first.first().datasprz.isValid() ? first.first().datasprz
                                                              : first.first().datawyst;
}

QDate TSalesRegister::PeriodTo() const
{
    return m_p.FromBeginning ? m_p.Today.addDays(1000) : m_p.ToDate;
}

int TSalesRegister::Count()
{
    // A negative m_count means not counted yet. The count may be asked for before First(), which
    // later replaces the query opened here with its own.
    if (m_count < 0) {
        if (!m_query)
            m_query = std::make_unique<TDokListQuery>(m_db, filter(), TDokSort::DataWyst);
        m_count = m_query->Count();
    }
    return m_count;
}

void TSalesRegister::First()
{
    // The report engine may rewind before it has moved; nothing to read again then.
    if (m_started && !m_moved)
        return;
    m_moved = false;
    m_waluty.Clear();
    m_stawki.Clear();
    m_query = std::make_unique<TDokListQuery>(m_db, filter(), TDokSort::DataWyst);
    // Counted again along with the new query, since advance() takes this number as the end of the
    // list.
    m_count = m_query->Count();
    m_page.clear();
    m_pageStart = 0;
    m_pos = 0;
    m_read = 0;
    // Also puts Lp back to 0, so that the first listed document becomes number 1.
    m_row = TSalesRow{};
    m_started = true;
    // Moves straight to the first qualifying document: Row() is ready after First(), and an empty
    // register is at its end at once.
    m_eof = !advance();
}

void TSalesRegister::Next()
{
    // Set before the end test, so that a later First() starts a new walk even if this call could
    // not move.
    m_moved = true;
    if (m_eof)
        return;
    m_eof = !advance();
}

bool TSalesRegister::advance()
{
    // qualifies() replaces m_row as a whole, number included, so the last number is kept here.
    // Skipped documents use up no number.
    const int lp = m_row.Lp;
    for (;;) {
        // With 450 rows the pages start at 0, 200 and 400; after the last one m_pageStart becomes
        // 450 and the walk ends without another query.
        if (m_pos >= m_page.size()) {
            m_pageStart += m_page.size();
            if (m_pageStart >= m_count)
                return false;
            m_page = m_query->Rows(m_pageStart, kPage);
            m_pos = 0;
            // Fewer rows than counted end the walk here, before the empty page is indexed.
            if (m_page.isEmpty())
                return false;
        }
        const TDokRow r = m_page.at(m_pos++);
        ++m_read;
        if (qualifies(r)) {
            m_row.Lp = lp + 1;
            return true;
        }
    }
}

// Call this once per row: a listed document is added to the sums here, and a second call would add
// it again. When it returns false, the sums and m_row are unchanged.
bool TSalesRegister::qualifies(const TDokRow& r)
{
    // Decided from the list row alone, which saves reading the stored document. A missing amount
    // counts as zero.
    if (m_p.OnlyUnpaid && r.pozdozapl.value_or(Money()).isZero() && r.pozdozaplB.value_or(Money()).isZero())
        return false;
    TSalesRow row;
    row.Id = r.id;
    row.Typ = r.type;
    row.TypName = DokTypName(r.type);
    row.Numer = r.numer;
    row.DataWyst = r.datawyst;
    row.DataSprz = r.datasprz;
    row.Waluta = r.waluta.isEmpty() ? kPLN : r.waluta;
    row.Vat = !IsNoVatRegisterType(r.type);
    std::unique_ptr<TDokLoader> loader;
    try {
        loader = ReadStoredDocument(m_db, m_services, r.id, r.guid);
    } catch (const KvError& e) {
        // An unreadable document is listed whatever the country filter says, since its parties are
        // unknown. It gives its currency an entry with zero amounts and adds nothing to the rate
        // table.
        row.Error = true;
        row.ErrorText = e.message();
        row.Kurs = Money::fromUnits(1);
        row.NazwaNab = r.kontrNazwa;
        row.NipNab = r.kontrNip;
        m_waluty.AddToSymbol(row.Waluta, row.Kurs, Money(), Money(), Money(), Money());
        m_row = row;
        if (OnReadError)
            OnReadError(m_row);
        return true;
    }
    TDokSprzedazy& d = *loader->Dok();
    QString buyer = upperCode(d.Nabywca().CountryCode());
    if (buyer.isEmpty())
        buyer = upperCode(d.Nabywca().NipCountryCode());
    QString seller = upperCode(d.Sprzedawca().CountryCode());
    if (seller.isEmpty())
        seller = upperCode(d.Sprzedawca().NipCountryCode());
    if (seller.isEmpty())
        seller = m_sellerCountry;
    bool passes = true;
    switch (m_p.KontrCountry) {
    case TKontrCountry::All:
        break;
    case TKontrCountry::Same:
        // A buyer without a country passes here only if the seller has none either. Poland accepts
        // such a buyer; Different, OnlyEU and OutsideEU do not.
        passes = buyer == seller;
        break;
    case TKontrCountry::Different:
        passes = !buyer.isEmpty() && buyer != seller;
        break;
    case TKontrCountry::Poland:
        passes = buyer.isEmpty() || buyer == QLatin1String("PL");
        break;
    case TKontrCountry::OnlyEU:
        // Domestic sales are left out even when the seller's country is itself a member.
        passes = !buyer.isEmpty() && IsEuMember(buyer, true) && buyer != seller;
        break;
    case TKontrCountry::OutsideEU:
        passes = !buyer.isEmpty() && !IsEuMember(buyer, true) && buyer != seller;
        break;
    }
    if (!passes)
        return false;

    row.NazwaNab = d.Nabywca().Name();
    row.AdresNab = d.Nabywca().Address();
    row.NipNab = d.Nabywca().NIP();
    const bool pln = row.Waluta == kPLN;
    row.Kurs = pln || d.Kurs() <= Money() ? Money::fromUnits(1) : d.Kurs();
    if (!pln && d.Kurs() <= Money())
        row.Kurs = Money(); // a foreign document without a rate has no PLN equivalent
    // With a zero rate the document still counts in its currency's own sums but adds nothing to
    // any PLN amount.
    const Money rate = row.Kurs;
    const Money gross = d.ObrotBrutto(VatCode::AllRates);
    const Money net = d.ObrotNetto(VatCode::AllRates);
    const Money vat = d.KwotaVat(VatCode::AllRates);
    const Money left = r.pozdozapl.value_or(Money());
    // The row prefers the list's dozaplaty, while both summary tables are fed with `gross`.
    row.Brutto = r.dozaplaty.value_or(gross);
    row.PozDoZapl = left;
    row.PozDoZaplPLN = toPln(left, rate);
    if (!row.Vat) {
        row.Netto = gross;
        row.Podatek = Money();
        row.BruttoPLN = toPln(row.Brutto, rate);
        row.NettoPLN = toPln(gross, rate);
        row.PodatekPLN = Money();
        row.StawkaPod = QStringLiteral("---");
        m_waluty.AddToSymbol(row.Waluta, rate, left, Money(), gross, gross);
        m_stawki.AddToStawka(row.Waluta, rate, row.PozDoZaplPLN, Money(), gross, gross,
                             VatCode::NoSettlement);
    } else {
        row.Netto = net;
        row.Podatek = vat;
        // Three amounts rounded separately need not add up in PLN, so one is derived from the
        // other two: the net when prices are gross, otherwise the gross.
        if (d.OdCenBrutto()) {
            row.BruttoPLN = toPln(row.Brutto, rate);
            row.NettoPLN = toPln(gross, rate) - toPln(vat, rate);
        } else {
            // Net 1.78 and VAT 0.41 at 4.30 give 7.65 + 1.76 = 9.41; converting the gross 2.19
            // directly would give 9.42.
            row.BruttoPLN = toPln(net, rate) + toPln(vat, rate);
            row.NettoPLN = toPln(net, rate);
        }
        row.PodatekPLN = toPln(vat, rate);
        m_waluty.AddToSymbol(row.Waluta, rate, left, vat, net, gross);
        std::vector<Money> rates, grossPerRate;
        // The rates are collected first because SplitRemaining needs all gross amounts before it
        // can give any share. Entries of 1 or more stay out of the rate table; negative codes are
        // kept.
        for (d.FirstStawka(); !d.EndOfSummary(); d.NextStawka()) {
            const Money s = d.CurrentStawka();
            if (s >= Money::fromUnits(1))
                continue;
            rates.push_back(s);
            grossPerRate.push_back(d.ObrotBrutto(s));
        }
        row.StawkaPod = rates.size() == 1 ? VatRates().GetSkrot(rates.front()) : QStringLiteral("#Różne#");
        // The remaining amount is divided among the rates by their share of the gross total,
        // so that the rate table's remaining amounts add up to what is left to pay.
        const std::vector<Money> shares = SplitRemaining(row.PozDoZaplPLN, grossPerRate);
        for (size_t i = 0; i < rates.size(); ++i)
            m_stawki.AddToStawka(row.Waluta, rate, shares[i], d.KwotaVat(rates[i]), d.ObrotNetto(rates[i]),
                                 grossPerRate[i], rates[i]);
    }
    m_row = row;
    return true;
}

TSalesTotals TSalesRegister::CurrencyTotals() const
{
    TSalesTotals t;
    for (const TObrot& o : m_waluty) {
        const bool pln = o.Symbol == kPLN;
        t.BruttoPLN += pln ? o.Brutto : o.BruttoPLN;
        t.NettoPLN += pln ? o.Netto : o.NettoPLN;
        t.PodatekPLN += pln ? o.Podatek : o.PodatekPLN;
        t.PozDoZaplPLN += pln ? o.PozDoZapl : o.PozDoZaplPLN;
    }
    return t;
}

// May differ from CurrencyTotals() by a few grosze, because amounts are converted rate by rate
// here and document by document there.
TSalesTotals TSalesRegister::RateTotals() const
{
    TSalesTotals t;
    for (const TObrot& o : m_stawki) {
        t.BruttoPLN += o.BruttoPLN;
        t.NettoPLN += o.NettoPLN;
        t.PodatekPLN += o.PodatekPLN;
        t.PozDoZaplPLN += o.PozDoZaplPLN;
    }
    return t;
}

// When `body` stops the run, the sums already include the row it refused.
bool TSalesRegister::Run(const std::function<bool(const TSalesRow& row)>& body)
{
    m_moved = true; // a run always starts afresh
    for (First(); !Eof(); Next())
        if (body && !body(m_row))
            return false;
    return true;
}
