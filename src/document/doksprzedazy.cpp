/*
 * Keeps the sales part of a document, meaning its parties, dates, payment, remarks and VAT flags,
 * and derives the amounts from the lines in Towary(). Setters ignore an equal value and otherwise
 * report through Changed; those that affect the titles also rebuild them with SetLangData. One
 * field table, xmlFields, serves writing, reading and part of the named values, which GetValue and
 * GetValue2 turn into printed text. The VAT summary keeps a position between calls: FirstStawka
 * builds the list of rates, and the values named S_ then describe the rate that CurrentStawka
 * returns.
 */
#include "document/doksprzedazy.h"

#include <algorithm>

#include "document/currencyformat.h"
#include "document/doclabels.h"
#include "document/kverror.h"
#include "document/modelsettings.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "document/textutils.h"
#include "document/towar.h"
#include "document/vatrates.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

namespace {

// From this issue date on, the subtitle can carry the cash-accounting and reverse-charge notes,
// and GetValue2 adds the exchange rate to the currency.
const QDate kVat2013(2013, 1, 1);

QString dateText(const QDate& d)
{
    return DateToXml(d);
}

} // namespace

// The three parties exist from construction on, and the methods below use them without a null
// check.
TDokSprzedazy::TDokSprzedazy()
    : m_sprzedawca(std::make_unique<TSprzedawca>(this)),
      m_nabywca(std::make_unique<TKontrahent>(this)),
      m_odbiorca(std::make_unique<TKontrahent>(this))
{
    // Minus one means no buyer group; zero is a valid group id.
    m_grupID = -1;
    m_vatInfo = QStringLiteral("#old#");
    m_vatInfo2 = QStringLiteral("#old#");
    clearOwn();
    // Called from a constructor, this reaches the version of this class, even where a derived
    // class has its own titles.
    SetLangData();
}

TDokSprzedazy::~TDokSprzedazy() = default;

void TDokSprzedazy::clearOwn()
{
    m_miejsceWyst.clear();
    // Read once, so the dates agree even when midnight passes between the assignments.
    const QDate today = QDate::currentDate();
    m_dataWyst = today;
    m_dataSprz = today;
    m_dataSprzKonc = today;
    // A cleared document therefore has a payment term, today, and HasTerminPl is true; "no term"
    // has to be set explicitly.
    m_terminPl = m_dataWyst;
}

void TDokSprzedazy::Clear()
{
    TDokTowarowy::Clear();
    clearOwn();
    SetLangData();
}

bool TDokSprzedazy::HasTerminPl() const
{
    return !IsZeroDate(m_terminPl);
}

// With the paid-in-full flag set, the amount follows the lines at each call and is stored in the
// field as well. After the flag is switched off, the last computed sum remains as the amount paid.
Money TDokSprzedazy::Zaplacono() const
{
    if (m_zaplaconoCalosc)
        m_zaplacono = DoZaplaty();
    return m_zaplacono;
}

// Does the same for the part due in PLN, which has its own flag and is nonzero only with two
// currencies.
Money TDokSprzedazy::ZaplaconoB() const
{
    if (m_zaplaconoCaloscB)
        m_zaplaconoB = DoZaplatyB();
    return m_zaplaconoB;
}

// --- setters ---

#define KV_SALES_SETTER(Setter, Type, member)                                                                \
    void TDokSprzedazy::Setter(Type v)                                                                        \
    {                                                                                                         \
        if (member == v)                                                                                      \
            return;                                                                                           \
        member = v;                                                                                           \
        Changed();                                                                                            \
    }
// Variant for flags whose change rebuilds the titles. That happens before Changed, so whoever is
// notified finds the new titles in place.
#define KV_SALES_SETTER_LANG(Setter, Type, member)                                                           \
    void TDokSprzedazy::Setter(Type v)                                                                        \
    {                                                                                                         \
        if (member == v)                                                                                      \
            return;                                                                                           \
        member = v;                                                                                           \
        SetLangData();                                                                                        \
        Changed();                                                                                            \
    }
KV_SALES_SETTER(SetMiejsceWyst, const QString&, m_miejsceWyst)
KV_SALES_SETTER(SetTypRabatu, int, m_typRabatu)
KV_SALES_SETTER(SetZaplacono, Money, m_zaplacono)
KV_SALES_SETTER(SetZaplaconoCalosc, bool, m_zaplaconoCalosc)
KV_SALES_SETTER(SetZaplaconoB, Money, m_zaplaconoB)
KV_SALES_SETTER(SetZaplaconoCaloscB, bool, m_zaplaconoCaloscB)
KV_SALES_SETTER(SetDwieWaluty, bool, m_dwieWaluty)
KV_SALES_SETTER(SetKontoBankowe, const QString&, m_kontoBankowe)
KV_SALES_SETTER(SetWystawil, const QString&, m_wystawil)
KV_SALES_SETTER(SetOdebral, const QString&, m_odebral)
KV_SALES_SETTER(SetUwagiSp, const QString&, m_uwagiSp)
KV_SALES_SETTER(SetUwagi, const QString&, m_uwagi)
KV_SALES_SETTER(SetStalaUwaga, const QString&, m_stalaUwaga)
KV_SALES_SETTER(SetNaglUmowy, const QString&, m_naglUmowy)
KV_SALES_SETTER(SetTekstUmowy, const QString&, m_tekstUmowy)
KV_SALES_SETTER(SetVatInfo, const QString&, m_vatInfo)
KV_SALES_SETTER(SetVatInfo2, const QString&, m_vatInfo2)
KV_SALES_SETTER_LANG(SetReverseCharge, bool, m_reverseCharge)
KV_SALES_SETTER_LANG(SetSprzedazWysylkowa, bool, m_sprzedazWysylkowa)
KV_SALES_SETTER_LANG(SetMechPodzielPlatn, bool, m_mechPodzielPlatn)
KV_SALES_SETTER_LANG(SetPowiazaniaNabSprz, bool, m_powiazaniaNabSprz)
KV_SALES_SETTER_LANG(SetUslugiElektronicz, bool, m_uslugiElektronicz)
#undef KV_SALES_SETTER
#undef KV_SALES_SETTER_LANG

void TDokSprzedazy::SetDataWyst(const QDate& v)
{
    // The titles depend on this date: moving it from 31 December 2012 to 1 January 2013 can add
    // notes to the subtitle. The payment term is stored as a date and does not move along.
    if (m_dataWyst == v)
        return;
    m_dataWyst = v;
    SetLangData();
    Changed();
}

void TDokSprzedazy::SetDataSprz(const QDate& v)
{
    if (m_dataSprz == v)
        return;
    m_dataSprz = v;
    Changed();
}

void TDokSprzedazy::SetDataSprzKonc(const QDate& v)
{
    // In a continuous sale the end must be later than the start: with a start of 10 May, an end of
    // 10 May or earlier becomes 11 May. Otherwise the date is stored as given. The check uses the
    // start held at this moment, so set the start first.
    QDate d = v;
    if (m_sprzedazCiagla && d <= m_dataSprz)
        d = m_dataSprz.addDays(1);
    if (m_dataSprzKonc == d)
        return;
    m_dataSprzKonc = d;
    Changed();
}

void TDokSprzedazy::SetSprzedazCiagla(bool v)
{
    if (m_sprzedazCiagla == v)
        return;
    m_sprzedazCiagla = v;
    // Switching the flag on repairs an end that is not after the start, by the same rule as
    // SetDataSprzKonc. Switching it off keeps the stored end.
    if (v && m_dataSprzKonc <= m_dataSprz)
        m_dataSprzKonc = m_dataSprz.addDays(1);
    Changed();
}

// A different group drops the buyer's data, discount and id, while the same group returns early
// and keeps them. Reading a file must not come through here: WriteData puts the buyer before
// GrupID, so this setter would erase the buyer just read. The field table writes m_grupID directly
// instead.
void TDokSprzedazy::SetGrupID(int v)
{
    if (m_grupID == v)
        return;
    m_grupID = v;
    m_nabywca->SetName(QString());
    m_nabywca->SetAddress(QString());
    m_nabywca->SetCountryCode(QString());
    m_nabywca->SetNIP(QString());
    m_nabywca->SetRabat(Money());
    m_nabywca->ID = -1;
    Changed();
}

void TDokSprzedazy::SetFormaPl(int index, const QString& v)
{
    // Index 2 is the form in the document's language; any other index goes to the first field.
    QString& field = index == 2 ? m_formaPl2 : m_formaPl1;
    if (field == v)
        return;
    field = v;
    Changed();
}

void TDokSprzedazy::SetTerminPlatnosci(const QDate& v)
{
    // Whatever IsZeroDate accepts is reduced to one value, so setting "no term" twice is not seen
    // as a change.
    const QDate d = IsZeroDate(v) ? ZeroDate() : v;
    if (m_terminPl == d)
        return;
    m_terminPl = d;
    Changed();
}

void TDokSprzedazy::SetNumerZamow(const QString& v)
{
    // Trimmed before the comparison, so added outer spaces do not count as a change.
    const QString t = v.trimmed();
    if (m_numerZamow == t)
        return;
    m_numerZamow = t;
    Changed();
}

QString TDokSprzedazy::AddressWithCC(const TPodmiot& party) const
{
    return StngBool(Stng::DokKodKrajuWAdresie) ? party.AddressWithCC() : party.Address();
}

// --- change notification ---

void TDokSprzedazy::Changed()
{
    // A single reverse-charge line switches the flag on for the whole document. This works one
    // way: removing the line leaves the flag set, and SetReverseCharge(false) with such a line
    // present is undone within the same call. The field is assigned directly because the setter
    // would call Changed again.
    if (!m_reverseCharge && Towary().AnyReverseCharge()) {
        m_reverseCharge = true;
        SetLangData();
    }
    TDokTowarowy::Changed();
}

// Lists are told apart by address, so a copy with equal lines counts as foreign and gets no
// discount.
Money TDokSprzedazy::StandingDiscountFor(const TTowary& list) const
{
    // Only the document's own lines: the "before" lines of a correction keep their prices.
    if (&list != &Towary())
        return {};
    return m_nabywca->Rabat();
}

// --- totals ---

Money TDokSprzedazy::ObrotNetto(Money Stawka, bool TylkoUslugi) const
{
    // The lines do the summing. This total and the two below pass on the same pricing modes, gross
    // prices and tax as a sum, so that they rest on the same rules; VatCode::AllRates asks for the
    // whole document.
    return Towary().ObrotNetto(Stawka, OdCenBrutto(), PodatekJakoSuma(), TylkoUslugi);
}

Money TDokSprzedazy::KwotaVat(Money Stawka) const
{
    return Towary().KwotaVat(Stawka, OdCenBrutto(), PodatekJakoSuma(), false);
}

Money TDokSprzedazy::ObrotBrutto(Money Stawka) const
{
    return Towary().ObrotBrutto(Stawka, OdCenBrutto(), PodatekJakoSuma(), false);
}

// With two currencies the buyer pays the net in the document's currency and the VAT in PLN. Net
// 1000 EUR and VAT 230 EUR at a rate of 4.30 give 1000 EUR here and 230 * 4.30 = 989 PLN in
// DoZaplatyB. Otherwise this is the gross, 1230 EUR, and the second part is zero.
Money TDokSprzedazy::DoZaplaty() const
{
    return m_dwieWaluty ? ObrotNetto(VatCode::AllRates) : ObrotBrutto(VatCode::AllRates);
}

bool TDokSprzedazy::DoZwrotu() const
{
    const Money d = DoZaplaty();
    // The PLN part decides only when the first part is zero, so a correction that lowers just the
    // VAT in two currencies still counts as a refund.
    return d < Money() || (d == Money() && DoZaplatyB() < Money());
}

Money TDokSprzedazy::DoZaplatyB() const
{
    return m_dwieWaluty ? RoundToGrosz(KwotaVat(VatCode::AllRates) * Kurs()) : Money();
}

// Zero for a document marked as paid in full, since Zaplacono then returns DoZaplaty itself. An
// overpayment comes out negative.
Money TDokSprzedazy::PozostaloDoZapl() const
{
    return DoZaplaty() - Zaplacono();
}

Money TDokSprzedazy::PozostaloDoZaplB() const
{
    return DoZaplatyB() - ZaplaconoB();
}

Money TDokSprzedazy::DoZaplCenyBrutto() const
{
    return Towary().CenyBrutto();
}

// The buyer's standing discount settles the answer before the lines are searched. Only discounts
// above zero count.
bool TDokSprzedazy::IsRabatActive() const
{
    if (m_nabywca->Rabat() > Money())
        return true;
    for (int i = 0; i < Towary().Count(); ++i)
        if (Towary().Item(i)->Rabat() > Money())
            return true;
    return false;
}

// Keeps the list free of duplicates and in descending order: lines at 8, 23, 8 and 5 give 23, 8,
// 5. Codes that are not percentages are placed by their numeric value too.
void TDokSprzedazy::addSummaryRate(Money r)
{
    if (std::find(m_stawki.begin(), m_stawki.end(), r) == m_stawki.end())
        m_stawki.insert(std::upper_bound(m_stawki.begin(), m_stawki.end(), r, std::greater<Money>()), r);
}

void TDokSprzedazy::FirstStawka()
{
    m_stawki.clear();
    for (int i = 0; i < Towary().Count(); ++i)
        addSummaryRate(Towary().Item(i)->StawkaVat());
    // Appended past the sorting, so the total is the last row whatever its code. A document
    // without lines has just this row.
    m_stawki.push_back(VatCode::AllRates);
    m_stawkaCounter = 0;
}

Money TDokSprzedazy::CurrentStawka() const
{
    // A position outside the list, including one on a list not built yet, reads as the total, so
    // the values named S_ then show whole-document sums.
    if (m_stawkaCounter < 0 || m_stawkaCounter >= static_cast<int>(m_stawki.size()))
        return VatCode::AllRates;
    return m_stawki[static_cast<size_t>(m_stawkaCounter)];
}

// Two amounts are converted and the third is derived, so net and VAT add up to the gross in PLN.
// If conversion rounds to the grosz, gross 12.30 and VAT 2.30 at 4.2324 give 52.06 and 9.73, hence
// net 42.33; converting the net 10.00 by itself would give 42.32 and the row would not add up.
Money TDokSprzedazy::plnNetto(Money rate) const
{
    if (OdCenBrutto())
        return ToPLN(ObrotBrutto(rate)) - ToPLN(KwotaVat(rate));
    return ToPLN(ObrotNetto(rate));
}

Money TDokSprzedazy::plnVat(Money rate) const
{
    return ToPLN(KwotaVat(rate));
}

// Mirrors plnNetto: with gross prices the gross is converted and the net derived, with net prices
// the other way round. Both must branch on the same flag, or the row stops adding up.
Money TDokSprzedazy::plnBrutto(Money rate) const
{
    if (OdCenBrutto())
        return ToPLN(ObrotBrutto(rate));
    return ToPLN(ObrotNetto(rate)) + ToPLN(KwotaVat(rate));
}

// --- titles ---

bool TDokSprzedazy::bilingualLabels() const
{
    return DokIsBilingual(DokLabelsIndex());
}

QString TDokSprzedazy::salesSubtitle() const
{
    const bool bi = bilingualLabels();
    // The cash-accounting and reverse-charge notes depend on the issue date, the three notes after
    // them on their flags alone. The calls fix the order of the sentences.
    const bool from2013 = m_dataWyst >= kVat2013;
    QString sub;
    if (CashAccounting() && from2013)
        sub = AppendSentence(sub, DokLabel(QStringLiteral("MetodaKasowa")), bi);
    if (m_reverseCharge && from2013)
        sub = AppendSentence(sub, DokLabel(QStringLiteral("OdwrotneObciaz")), bi);
    if (m_sprzedazWysylkowa)
        sub = AppendSentence(sub, DokLabel(QStringLiteral("SprzedWysylkowa")), bi);
    if (m_mechPodzielPlatn)
        sub = AppendSentence(sub, DokLabel(QStringLiteral("MechPodzielPlat")), bi);
    if (m_powiazaniaNabSprz)
        sub = AppendSentence(sub, DokLabel(QStringLiteral("PowiazNabSprz")), bi);
    return sub;
}

// Depends on the issue date and on several flags, so code that writes those fields without their
// setters has to call this afterwards.
void TDokSprzedazy::SetLangData()
{
    setTitles(DokLabel(QStringLiteral("Dokument")), salesSubtitle());
}

// --- copying ---

void TDokSprzedazy::Assign(const TDokument* source)
{
    // The fields are copied directly, so no setter adjusts a date or sends a notification halfway.
    // The issue date, place of issue, group and the names of issuer and receiver are left out, and
    // the target keeps its own. A source that is not a sales document, or a null one, skips this
    // block and goes to the base class alone.
    if (const auto* s = dynamic_cast<const TDokSprzedazy*>(source)) {
        m_dataSprz = s->m_dataSprz;
        m_dataSprzKonc = s->m_dataSprzKonc;
        m_sprzedazCiagla = s->m_sprzedazCiagla;
        m_reverseCharge = s->m_reverseCharge;
        m_sprzedawca->Assign(s->m_sprzedawca.get());
        m_nabywca->Assign(s->m_nabywca.get());
        m_odbiorca->Assign(s->m_odbiorca.get());
        m_numerZamow = s->m_numerZamow;
        m_formaPl1 = s->m_formaPl1;
        m_formaPl2 = s->m_formaPl2;
        m_terminPl = s->m_terminPl;
        m_dwieWaluty = s->m_dwieWaluty;
        m_zaplacono = s->m_zaplacono;
        m_zaplaconoCalosc = s->m_zaplaconoCalosc;
        m_kontoBankowe = s->m_kontoBankowe;
        m_stalaUwaga = s->m_stalaUwaga;
        m_uwagi = s->m_uwagi;
        m_uwagiSp = s->m_uwagiSp;
        m_naglUmowy = s->m_naglUmowy;
        m_tekstUmowy = s->m_tekstUmowy;
        m_vatInfo = s->m_vatInfo;
        m_vatInfo2 = s->m_vatInfo2;
        m_sprzedazWysylkowa = s->m_sprzedazWysylkowa;
        m_mechPodzielPlatn = s->m_mechPodzielPlatn;
        m_powiazaniaNabSprz = s->m_powiazaniaNabSprz;
        m_uslugiElektronicz = s->m_uslugiElektronicz;
    }
    TDokTowarowy::Assign(source);
}

// --- file ---

XmlFields<TDokSprzedazy> TDokSprzedazy::xmlFields()
{
    using D = TDokSprzedazy;
    constexpr auto R = XmlRead::Raw;
    constexpr auto T = XmlRead::Trimmed;
    constexpr auto Z = XmlRead::BlankIsZero;
    // Fields with this mark are answered by GetValue straight from the table. Those whose printed
    // form differs from the stored one, such as Zaplacono or FormaPl2, go without it and have a
    // branch of their own there.
    constexpr bool V = true;  // also a named value
    // The rows hold member pointers instead of values, so one static table serves all documents,
    // and it outlives the call that returns it. A new stored field needs a row here to be both
    // written and read.
    static const XmlField<D> fields[] = {
        {"MiejsceWyst", &D::m_miejsceWyst, 4, R, nullptr, V},
        {"DataWyst", &D::m_dataWyst, 4, Z},
        {"DataSprz", &D::m_dataSprz, 4, Z},
        {"DataSprzKonc", &D::m_dataSprzKonc, 4, Z},
        {"SprzCiagla", &D::m_sprzedazCiagla},
        {"TypRabatu", &D::m_typRabatu, 4, Z},
        {"ReverseCharge", &D::m_reverseCharge},
        {"GrupID", &D::m_grupID},
        {"FormaPl1", &D::m_formaPl1, 4, T, nullptr, V},
        {"FormaPl2", &D::m_formaPl2, 4, T},
        {"TerminPl", &D::m_terminPl, 4, Z},
        {"Zaplacono", &D::m_zaplacono, 2, Z},
        {"ZaplaconoCalosc", &D::m_zaplaconoCalosc},
        {"ZaplaconoB", &D::m_zaplaconoB, 2, Z},
        {"ZaplaconoCaloscB", &D::m_zaplaconoCaloscB},
        {"DwieWaluty", &D::m_dwieWaluty},
        {"Wystawil", &D::m_wystawil, 4, T},
        {"Odebral", &D::m_odebral, 4, T},
        {"Uwagi", &D::m_uwagi, 4, R, nullptr, V},
        {"UwagiSp", &D::m_uwagiSp, 4, R, nullptr, V},
        {"StalaUwaga", &D::m_stalaUwaga, 4, T, nullptr, V},
        {"NaglUmowy", &D::m_naglUmowy, 4, T, nullptr, V},
        {"TekstUmowy", &D::m_tekstUmowy, 4, T, nullptr, V},
        {"NumerZamow", &D::m_numerZamow, 4, T, nullptr, V},
        {"KontoBankowe", &D::m_kontoBankowe, 4, T},
        {"VatInfo", &D::m_vatInfo, 4, R},
        {"VatInfo2", &D::m_vatInfo2, 4, R},
        {"SprzedazWysylkowa", &D::m_sprzedazWysylkowa},
        {"MechPodzielPlatn", &D::m_mechPodzielPlatn},
        {"PowiazaniaNabSprz", &D::m_powiazaniaNabSprz},
        {"UslugiElektronicz", &D::m_uslugiElektronicz},
    };
    return fields;
}

// After the base part come the three parties as nested elements, then the flat fields. The party
// names must match those in ReadStart, or a saved party would not be recognised on reading.
void TDokSprzedazy::WriteData(QByteArray& out) const
{
    TDokTowarowy::WriteData(out);
    m_sprzedawca->WriteData(out, QStringLiteral("Sprzedawca"));
    m_nabywca->WriteData(out, QStringLiteral("Nabywca"));
    m_odbiorca->WriteData(out, QStringLiteral("Odbiorca"));
    XmlFieldsWrite<TDokSprzedazy>(out, *this, xmlFields(), "  ");
}

// Takes the nested elements, which the parties read themselves. True tells the caller that the
// element is handled; other names are left to the base class.
bool TDokSprzedazy::ReadStart(TXmlParser& parser, const QString& name)
{
    if (name == QLatin1String("Sprzedawca"))
        m_sprzedawca->ScanXml(parser, name);
    else if (name == QLatin1String("Nabywca"))
        m_nabywca->ScanXml(parser, name);
    else if (name == QLatin1String("Odbiorca"))
        m_odbiorca->ScanXml(parser, name);
    else
        return TDokTowarowy::ReadStart(parser, name);
    return true;
}

// The base class sees each element first. A blank group is treated apart from the table because it
// must become -1, while 0 would name a real group. ReverseCharge refreshes the titles at once; the
// other fields they depend on wait for ReadDone.
void TDokSprzedazy::ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool empty)
{
    TDokTowarowy::ReadElement(name, text, typeAttr, empty);
    // Empty tags count here: <GrupID/> is "no group".
    if (name == QLatin1String("GrupID") && text.trimmed().isEmpty())
        m_grupID = -1;
    else if (XmlFieldsRead<TDokSprzedazy>(*this, xmlFields(), name, text) && name == QLatin1String("ReverseCharge"))
        SetLangData();
}

void TDokSprzedazy::ReadDone()
{
    TDokTowarowy::ReadDone();
    // Reading filled the fields without their setters, so the titles are rebuilt once the date and
    // flags are known.
    SetLangData();
}

// --- named values ---

QString TDokSprzedazy::inPln(Money amount, bool force2, bool withSymbol) const
{
    return FormatAmount(force2, withSymbol, false, amount, CurrencyFormatOf(QStringLiteral("PLN")));
}

QString TDokSprzedazy::withPln(Money amount, Money pln) const
{
    // Both amounts go into one cell, the PLN one in brackets on a second line. The caller passes
    // the converted amount, since plnNetto and its companions may derive it instead of converting
    // directly.
    QString out = FormatAmount(true, true, false, amount, WalutaFormat());
    if (ShowsConversion())
        out += QStringLiteral("\r\n(") + inPln(pln) + QLatin1Char(')');
    return out;
}

QString TDokSprzedazy::wordsInPln(int jezyk, Money amount) const
{
    return DokAmountInWords(QStringLiteral("PLN"), jezyk, amount, CurrencyFormatOf(QStringLiteral("PLN")));
}

QString TDokSprzedazy::rateDescription(int jezyk, Money rate) const
{
    return VatRates().GetOpis(jezyk, rate, [jezyk](const QString& key) { return DokSingleLangTable(jezyk, key); });
}

QString TDokSprzedazy::GetValue(const QString& name)
{
    // The table comes first, so a branch added below for a name marked there would not be reached.
    if (std::optional<QString> v = XmlFieldsNamedValue<TDokSprzedazy>(*this, xmlFields(), name))
        return *v;
    if (name == QLatin1String("NrKSeF"))
        return KsefMarks.Numer;
    const Money all = VatCode::AllRates;
    const bool conv = ShowsConversion();
    const bool convAll = conv && StngBool(Stng::DokCurrConvertAll);
    // Two amounts are printed only while conversion is shown; without it, even a two-currency
    // document takes the single-amount branches.
    const bool twoCurr = m_dwieWaluty && conv;
    // Looked up only by the values that print an amount.
    auto own = [this] { return WalutaFormat(); };
    // A party without a NIP gets no label either, so the printout has no caption with nothing
    // after it.
    auto nipLabel = [](const TPodmiot& p) {
        return p.NIP().isEmpty() ? QString() : DokLabel(QStringLiteral("Nip")) + QStringLiteral(": ");
    };
    // The amount due as printed: a refund without its minus. Asked only by the values that
    // print it: it sums every line, and the printout asks for each value of each line.
    auto due = [this](Money m) { return DoZwrotu() ? -m : m; };
    // Spells out the amount due. With two currencies the net in the document's currency and the
    // VAT in PLN stand on separate lines, linked by the joiner; otherwise the gross in PLN may
    // follow in brackets. A refund is spelled without its minus.
    auto words = [&](int jezyk, const QString& joiner) {
        if (twoCurr)
            return DokAmountInWords(Waluta(), jezyk, due(RoundToGrosz(ObrotNetto(all)))) + QStringLiteral("\r\n") +
                   joiner + wordsInPln(jezyk, due(plnVat(all)));
        QString w = DokAmountInWords(Waluta(), jezyk, due(DoZaplaty()));
        if (convAll)
            w += QStringLiteral("\r\n(") + wordsInPln(jezyk, due(plnBrutto(all))) + QLatin1Char(')');
        return w;
    };
    // The rate of the present summary row, used by the S_ values below. Asking for the same name
    // again gives another figure once the position has moved.
    const Money R = CurrentStawka();

    if (name == QLatin1String("DataWyst"))
        return dateText(m_dataWyst);
    if (name == QLatin1String("DataSprz")) {
        // A continuous sale prints as a period, start and end joined by a dash.
        QString v = dateText(m_dataSprz);
        if (m_sprzedazCiagla)
            v += QStringLiteral(" - ") + dateText(DataSprzKonc());
        return v;
    }
    if (name == QLatin1String("SprzedNazwa")) {
        // An empty seller name prints a hint on where to enter the data.
        if (m_sprzedawca->Name().isEmpty())
            return QStringLiteral("Wejdź na ustawienia programu aby wprowadzić dane sprzedawcy. \r\n"
                                  "Wybierz z menu: Plik → Ustawienia.");
        return m_sprzedawca->Name();
    }
    if (name == QLatin1String("SprzedAdres"))
        return AddressWithCC(*m_sprzedawca);
    if (name == QLatin1String("SprzedNIP"))
        return m_sprzedawca->NIP();
    if (name == QLatin1String("NIP_Sp_Label"))
        return nipLabel(*m_sprzedawca);
    if (name == QLatin1String("NabNazwa"))
        return m_nabywca->Name();
    if (name == QLatin1String("NabAdres"))
        return AddressWithCC(*m_nabywca);
    if (name == QLatin1String("NabNIP"))
        return m_nabywca->NIP();
    if (name == QLatin1String("NIP_Nab_Label"))
        return nipLabel(*m_nabywca);
    if (name == QLatin1String("OdbNazwa"))
        return m_odbiorca->Name();
    if (name == QLatin1String("OdbAdres"))
        return AddressWithCC(*m_odbiorca);
    if (name == QLatin1String("OdbNIP"))
        return m_odbiorca->NIP();
    if (name == QLatin1String("NIP_Odb_Label"))
        return nipLabel(*m_odbiorca);
    if (name == QLatin1String("S_StawkaVat1"))
        return rateDescription(0, R);
    if (name == QLatin1String("S_StawkaVat2"))
        return rateDescription(Jezyk(), R);
    if (name == QLatin1String("S_ObrotNetto"))
        return withPln(ObrotNetto(R), plnNetto(R));
    if (name == QLatin1String("S_KwotaVat")) {
        // This rate has no tax to settle, so its cell stays blank instead of showing zero.
        if (R == VatCode::NoSettlement)
            return {};
        // With this setting the VAT is shown in PLN alone, while net and gross still carry both
        // amounts.
        if (conv && StngBool(Stng::DokCurrPLNOnlyVAT))
            return inPln(plnVat(R));
        return withPln(KwotaVat(R), plnVat(R));
    }
    if (name == QLatin1String("S_ObrotBrutto"))
        return withPln(ObrotBrutto(R), plnBrutto(R));
    if (name == QLatin1String("DoZaplaty")) {
        // Net 1000 EUR with VAT of 989 PLN prints as two amounts joined by a plus. Both go through
        // due, so a refund appears as positive figures.
        if (twoCurr)
            return FormatAmount(true, true, false, due(RoundToGrosz(ObrotNetto(all))), own()) + QStringLiteral(" + ") +
                   inPln(due(plnVat(all)));
        QString v = FormatAmount(true, true, false, due(DoZaplaty()), own());
        if (convAll)
            v += QStringLiteral(" / ") + inPln(due(plnBrutto(all)));
        return v;
    }
    if (name == QLatin1String("Slownie1"))
        return words(0, QStringLiteral("oraz  "));
    if (name == QLatin1String("Slownie2"))
        return words(Jezyk(), QStringLiteral("+  "));
    if (name == QLatin1String("DoZaplCenyBrutto"))
        return FormatAmount(true, true, false, DoZaplCenyBrutto(), own());
    if (name == QLatin1String("Slownie1CenyBrutto"))
        return DokAmountInWords(Waluta(), 0, DoZaplCenyBrutto());
    if (name == QLatin1String("Slownie2CenyBrutto"))
        return DokAmountInWords(Waluta(), Jezyk(), DoZaplCenyBrutto());
    // Falls back on the first form when there is no translation, so the printed payment form does
    // not vanish.
    if (name == QLatin1String("FormaPl2"))
        return m_formaPl2.isEmpty() ? m_formaPl1 : m_formaPl2;
    if (name == QLatin1String("TerminPl1") || name == QLatin1String("TerminPl2")) {
        if (!HasTerminPl())
            return {};
        // The last character picks the language: 1 takes language 0, 2 the document's own.
        const int lang = name.endsWith(QLatin1Char('1')) ? 0 : Jezyk();
        return DokSingleLangTable(lang, QStringLiteral("TerminPl")) + QStringLiteral(":  ") + dateText(m_terminPl);
    }
    if (name == QLatin1String("Zaplacono")) {
        if (twoCurr)
            return FormatAmount(true, true, false, Zaplacono(), own()) + QStringLiteral(" + ") + inPln(ZaplaconoB());
        // Unlike the amount due, the paid and remaining amounts keep their sign, so a refund shows
        // them as negative.
        QString v = FormatAmount(true, true, false, Zaplacono(), own());
        if (convAll)
            v += QStringLiteral(" (") + inPln(ToPLN(Zaplacono())) + QLatin1Char(')');
        return v;
    }
    if (name == QLatin1String("PozDoZapl")) {
        if (twoCurr)
            return FormatAmount(true, true, false, PozostaloDoZapl(), own()) + QStringLiteral(" + ") +
                   inPln(PozostaloDoZaplB());
        QString v = FormatAmount(true, true, false, PozostaloDoZapl(), own());
        if (convAll)
            v += QStringLiteral(" (") + inPln(ToPLN(PozostaloDoZapl())) + QLatin1Char(')');
        return v;
    }
    if (name == QLatin1String("KontoBankowe1") || name == QLatin1String("KontoBankowe2")) {
        if (m_kontoBankowe.isEmpty())
            return {};
        const int lang = name.endsWith(QLatin1Char('1')) ? 0 : Jezyk();
        return DokSingleLangTable(lang, QStringLiteral("KontoBankowe")) + QStringLiteral(":\r\n") + m_kontoBankowe;
    }
    if (name == QLatin1String("SlowoUwagi"))
        return m_uwagi.isEmpty() ? QString() : DokLabel(QStringLiteral("Uwagi")) + QLatin1Char(':');
    const bool forceSign = StngBool(Stng::DokAlwaysShowSignatures);
    if (name == QLatin1String("WystLabel")) {
        // A configured signature image is reason enough for the caption, even when no issuer's
        // name was entered.
        if (forceSign || !m_wystawil.isEmpty() || !ModelSettings().SignFileName.isEmpty())
            return DokLabel(QStringLiteral("Wystawil")) + QLatin1Char(':');
        return {};
    }
    if (name == QLatin1String("OdebrLabel")) {
        if (forceSign || !m_odebral.isEmpty())
            return DokLabel(QStringLiteral("Odebral")) + QLatin1Char(':');
        return {};
    }
    // With signatures forced, a missing name becomes a single space, so the value is not empty;
    // the receiver's name below follows the same rule.
    if (name == QLatin1String("Wystawil"))
        return m_wystawil.isEmpty() && forceSign ? QStringLiteral(" ") : m_wystawil;
    if (name == QLatin1String("Odebral"))
        return m_odebral.isEmpty() && forceSign ? QStringLiteral(" ") : m_odebral;
    if (name == QLatin1String("Info"))
        return m_sprzedawca->PrintInfo() ? m_sprzedawca->InfoText() : QString();
    // Names unknown here go on to the base class.
    return TDokTowarowy::GetValue(name);
}

// Values for a layout with two party columns. Names not listed here fall through to GetValue, so a
// caller can use this method for both sets.
QString TDokSprzedazy::GetValue2(const QString& name)
{
    const bool sellerRight = ModelSettings().SellerOnRight;
    // The casts give both branches one type, as the seller and the buyer are different classes.
    // References avoid copying the parties.
    const TPodmiot& first = sellerRight ? static_cast<const TPodmiot&>(*m_nabywca) : *m_sprzedawca;
    const TPodmiot& second = sellerRight ? static_cast<const TPodmiot&>(*m_sprzedawca) : *m_nabywca;
    if (name == QLatin1String("Waluta")) {
        QString v = Waluta();
        // The rate is added only from 2013 on, for a foreign currency with a rate above zero, so
        // an unset rate does not print as a conversion at zero.
        if (m_dataWyst >= kVat2013 && Waluta() != QLatin1String("PLN") && Kurs() > Money())
            v += QStringLiteral("  (1 %1 = %2 PLN)").arg(Waluta(), MoneyToXml(Kurs(), 4));
        return v;
    }
    if (name == QLatin1String("Podmiot1Nazwa"))
        return first.Name();
    if (name == QLatin1String("Podmiot1Adres"))
        return AddressWithCC(first);
    if (name == QLatin1String("Podmiot1Nip"))
        return first.NIP();
    // The seller's remark follows the seller: it stands in the first column normally and in the
    // second when the columns are swapped. The buyer's side stays blank.
    if (name == QLatin1String("Podmiot1uwagi"))
        return sellerRight ? QString() : m_uwagiSp;
    if (name == QLatin1String("Podmiot2Nazwa"))
        return second.Name();
    if (name == QLatin1String("Podmiot2Adres"))
        return AddressWithCC(second);
    if (name == QLatin1String("Podmiot2Nip"))
        return second.NIP();
    if (name == QLatin1String("Podmiot2uwagi"))
        return sellerRight ? m_uwagiSp : QString();
    // The third party is the recipient whichever side the seller is on.
    if (name == QLatin1String("Podmiot3Nazwa"))
        return m_odbiorca->Name();
    if (name == QLatin1String("Podmiot3Adres"))
        return AddressWithCC(*m_odbiorca);
    if (name == QLatin1String("Podmiot3Nip"))
        return m_odbiorca->NIP();
    if (name == QLatin1String("Podmiot3uwagi"))
        return {};
    return GetValue(name);
}
