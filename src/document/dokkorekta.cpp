/*
 * Builds, stores and prints correction documents, which hold two line lists: the inherited
 * Towary() as it should be and m_towaryBylo as it stood. The amount overrides subtract the second
 * list from the first, so the summary code of the base class works on differences. Assign fills
 * the reference and the before lines from an issued document, or copies them from another
 * correction. The leaf classes at the end add a type code, a title and the wording of the
 * reference. Titles depend on the issue date and on fields read from XML, so they are rebuilt once
 * reading is done.
 */
#include "document/dokkorekta.h"

#include <algorithm>

#include "document/currencyformat.h"
#include "document/doclabels.h"
#include "document/dokleaves.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "document/towar.h"
#include "document/vatrates.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

namespace {

// Issue dates before this day give a cash-accounting correction its own title; from this day on a
// margin correction names its procedure in the subtitle.
const QDate kVat2013(2013, 1, 1);

// "of <date>" after the corrected document's number, bilingual like the "Dotyczy" label.
QString issuedOnWords(int jezyk)
{
    const QString pl = QStringLiteral("z dnia");
    QString foreign;
    const QString code = DokLangCode(jezyk);
    if (code == QLatin1String("DE"))
        foreign = QStringLiteral("vom");
    else if (code == QLatin1String("EN"))
        foreign = QStringLiteral("of");
    else if (code == QLatin1String("FR"))
        foreign = QStringLiteral("du");
    // Any code other than DE, EN and FR prints the Polish words alone. With DE, a bilingual
    // document gets "vom / z dnia" and a single-language one "vom".
    if (foreign.isEmpty())
        return pl;
    return DokIsBilingual(jezyk) ? foreign + QStringLiteral(" / ") + pl : foreign;
}

} // namespace

// Maps an issued document's type to the type of its correction. A type not listed, the correction
// types among them, gives the Sprzedazy code, which a caller has to take as "no correction" and
// not as a class to create.
int KorektaTypeFor(int typ)
{
    switch (typ) {
    case DokCode(DokTyp::Rachunek): return DokCode(DokTyp::RachunekKor);
    case DokCode(DokTyp::FakturaNoVat): return DokCode(DokTyp::FakturaNoVatKor);
    case DokCode(DokTyp::FakturaVAT): return DokCode(DokTyp::FakturaKor);
    case DokCode(DokTyp::FakturaVATUE): return DokCode(DokTyp::FakturaUeKor);
    case DokCode(DokTyp::FakturaMarza): return DokCode(DokTyp::FakturaMarzaKor);
    case DokCode(DokTyp::FakturaVATMOSS): return DokCode(DokTyp::FakturaMOSSKor);
    default: return DokCode(DokTyp::Sprzedazy);
    }
}

TDokKorekta::TDokKorekta() : m_towaryBylo(std::make_unique<TTowary>(this))
{
    // The before lines are never edited by the model; their changes do not touch the document.
    m_dotyczyData = ZeroDate();
}

// Defined here, where towar.h is included, because destroying the unique_ptr needs the complete
// TTowary type.
TDokKorekta::~TDokKorekta() = default;

// The mode is not a field of the correction: it is read from the document's settings on each call,
// and ReadDone moves the value of older files there.
int TDokKorekta::TrybKorekty() const
{
    return StngBool(Stng::DokShowKorDwaPodsumowania) ? 1 : 0;
}

void TDokKorekta::Clear()
{
    TDokSprzedazy::Clear();
    // ReadStart only appends before lines, so lines left here would end up mixed with those of the
    // next document read into this object.
    m_towaryBylo->Clear();
    m_dotyczy.clear();
    m_dotyczyNr.clear();
    m_dotyczyTyp = 0;
    m_dotyczyData = ZeroDate();
    m_przyczynaKorekty.clear();
}

void TDokKorekta::SetPrzyczynaKorekty(const QString& v)
{
    // Setting the same text again returns early and does not report a change.
    if (m_przyczynaKorekty == v)
        return;
    m_przyczynaKorekty = v;
    Changed();
}

const TTowary& TDokKorekta::listOf(TKorPodsumowanie state) const
{
    return state == kpBylo ? *m_towaryBylo : Towary();
}

Money TDokKorekta::ObrotNetto(Money Stawka, bool TylkoUslugi) const
{
    return Towary().ObrotNetto(Stawka, OdCenBrutto(), PodatekJakoSuma(), TylkoUslugi) -
           m_towaryBylo->ObrotNetto(Stawka, OdCenBrutto(), PodatekJakoSuma(), TylkoUslugi);
}

Money TDokKorekta::KwotaVat(Money Stawka) const
{
    return Towary().KwotaVat(Stawka, OdCenBrutto(), PodatekJakoSuma(), false) -
           m_towaryBylo->KwotaVat(Stawka, OdCenBrutto(), PodatekJakoSuma(), false);
}

Money TDokKorekta::ObrotBrutto(Money Stawka) const
{
    return Towary().ObrotBrutto(Stawka, OdCenBrutto(), PodatekJakoSuma(), false) -
           m_towaryBylo->ObrotBrutto(Stawka, OdCenBrutto(), PodatekJakoSuma(), false);
}

Money TDokKorekta::ObrotNetto2Pods(Money Stawka, TKorPodsumowanie state) const
{
    return listOf(state).ObrotNetto(Stawka, OdCenBrutto(), PodatekJakoSuma(), false);
}

Money TDokKorekta::KwotaVat2Pods(Money Stawka, TKorPodsumowanie state) const
{
    return listOf(state).KwotaVat(Stawka, OdCenBrutto(), PodatekJakoSuma(), false);
}

Money TDokKorekta::ObrotBrutto2Pods(Money Stawka, TKorPodsumowanie state) const
{
    return listOf(state).ObrotBrutto(Stawka, OdCenBrutto(), PodatekJakoSuma(), false);
}

// A discount on a before line is enough. If the after lines have none but a before line carries 15
// %, the answer is still true. Negative discounts on before lines do not count.
bool TDokKorekta::IsRabatActive() const
{
    if (TDokSprzedazy::IsRabatActive())
        return true;
    for (int i = 0; i < m_towaryBylo->Count(); ++i)
        if (m_towaryBylo->Item(i)->Rabat() > Money())
            return true;
    return false;
}

// Collects the rates for the summary from both lists, since a rate may have been removed or
// introduced by the correction. After lines at 23 and 8 with before lines at 23 and 5 give 23, 8,
// 5 and then the total.
void TDokKorekta::FirstStawka()
{
    std::vector<Money> rates;
    auto collect = [&](const TTowary& list) {
        for (int i = 0; i < list.Count(); ++i) {
            const Money r = list.Item(i)->StawkaVat();
            if (std::find(rates.begin(), rates.end(), r) == rates.end())
                rates.push_back(r);
        }
    };
    collect(Towary());
    collect(*m_towaryBylo);
    std::sort(rates.begin(), rates.end(), std::greater<Money>());
    // Added after the sort so that the total row comes last whatever the numeric value of its
    // code.
    rates.push_back(VatCode::AllRates);
    setSummary(std::move(rates));
}

void TDokKorekta::Assign(const TDokument* source)
{
    // This test has to come first: a correction is also a TDokSprzedazy, and the second branch
    // would make the copy refer to the correction instead of the document it corrects.
    if (const auto* k = dynamic_cast<const TDokKorekta*>(source)) {
        // A copy of a correction corrects the same document: its reference, date and before
        // lines (with the discounts already frozen into them) stay as they are.
        m_dotyczy = k->m_dotyczy;
        m_dotyczyNr = k->m_dotyczyNr;
        m_dotyczyTyp = k->m_dotyczyTyp;
        m_dotyczyData = k->m_dotyczyData;
        m_przyczynaKorekty = k->m_przyczynaKorekty;
        m_towaryBylo->Assign(k->m_towaryBylo.get());
        SetTypRabatu(k->TypRabatu());
    } else if (const auto* s = dynamic_cast<const TDokSprzedazy*>(source)) {
        // The bare number is a starting value; the leaf classes replace it with a worded reference
        // for the source types they know.
        m_dotyczy = s->Numer();
        m_dotyczyNr = s->Numer();
        m_dotyczyTyp = s->DokTyp();
        m_dotyczyData = s->DataWyst();
        m_towaryBylo->Assign(&s->Towary());
        // The discount the buyer had when the document was issued stays with its lines.
        const Money standing = s->Nabywca().Rabat();
        for (int i = 0; i < m_towaryBylo->Count(); ++i) {
            TTowar* t = m_towaryBylo->Item(i);
            // A line with its own discount keeps it. With a standing discount of 10 %, lines at 0
            // and 5 become 10 and 5.
            if (t->Rabat().isZero())
                t->SetRabat(standing);
        }
        // The before lines must show the corrected document's figures to the grosz, and the
        // discount mode is part of them (0.35 × 3 at 15 % is 0.90 per unit price, 0.89 per value).
        SetTypRabatu(s->TypRabatu());
    }
    TDokSprzedazy::Assign(source);
}

// WriteData, ReadElement and GetValue share this table, so a changed row affects the file format
// as well as the lookup by name.
XmlFields<TDokKorekta> TDokKorekta::xmlFields()
{
    constexpr auto T = XmlRead::Trimmed;
    constexpr auto Z = XmlRead::BlankIsZero;
    static const XmlField<TDokKorekta> fields[] = {
        {"Dotyczy", &TDokKorekta::m_dotyczy, 4, T},
        {"DotyczyNr", &TDokKorekta::m_dotyczyNr, 4, T},
        {"DotyczyTyp", &TDokKorekta::m_dotyczyTyp, 4, Z},
        {"DotyczyData", &TDokKorekta::m_dotyczyData, 4, Z},
        // Files written before the reason existed have no element; one is written only when given.
        {"PrzyczynaKorekty", &TDokKorekta::m_przyczynaKorekty, 4, XmlRead::Raw,
         [](const TDokKorekta& k) { return !k.m_przyczynaKorekty.isEmpty(); }, true},
    };
    return fields;
}

void TDokKorekta::WriteData(QByteArray& out) const
{
    TDokSprzedazy::WriteData(out);
    XmlFieldsWrite<TDokKorekta>(out, *this, xmlFields(), "  ");
    // The separate element name is what lets ReadStart tell these lines from the after lines,
    // which must stay under another name.
    m_towaryBylo->WriteData(out, QStringLiteral("ByloTowar"));
}

bool TDokKorekta::ReadStart(TXmlParser& parser, const QString& name)
{
    // Older files wrote the before lines as a second run of Towar elements after the issue
    // date; read they are before lines like any other and are written back as such.
    if (name == QLatin1String("ByloTowar") || (name == QLatin1String("Towar") && readPastIssueDate())) {
        // The line reads its own content from the parser before the list takes ownership.
        // Returning true without calling the base keeps a late Towar element out of the after
        // lines.
        auto line = std::make_unique<TTowarBylo>();
        line->ScanXml(parser);
        m_towaryBylo->Add(std::move(line));
        return true;
    }
    return TDokSprzedazy::ReadStart(parser, name);
}

void TDokKorekta::ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool empty)
{
    TDokSprzedazy::ReadElement(name, text, typeAttr, empty);
    // An empty element leaves the field at the value it already has.
    if (empty)
        return;
    if (!XmlFieldsRead<TDokKorekta>(*this, xmlFields(), name, text) && name == QLatin1String("TrybKorekty"))
        m_readTryb = XmlToInt(text) == 1 ? 1 : 0;
}

void TDokKorekta::ReadDone()
{
    TDokSprzedazy::ReadDone();
    if (m_readTryb >= 0)
        Stngs().SetBool(Stng::DokShowKorDwaPodsumowania, m_readTryb == 1);
    // Back to "none", so that a later read of a file without the element leaves the setting alone.
    m_readTryb = -1;
    // Puts the before list on its first line, because the TB_ values in GetValue are taken from
    // its current line.
    m_towaryBylo->First();
}

// Gives one summary figure of one list for the current rate, so the result depends on how far the
// walk started by FirstStawka has come. An unknown key gives an empty string.
QString TDokKorekta::stateValue(const QString& key, TKorPodsumowanie state)
{
    const Money R = CurrentStawka();
    const TTowary& list = listOf(state);
    const bool gross = OdCenBrutto();
    const bool pjs = PodatekJakoSuma();
    const Money n = list.ObrotNetto(R, gross, pjs, false);
    const Money v = list.KwotaVat(R, gross, pjs, false);
    const Money b = list.ObrotBrutto(R, gross, pjs, false);
    // Two of the złoty amounts are converted and the third is derived, so that net plus VAT equals
    // gross in the printed row. For a gross of 1.24 with VAT of 0.23 at a rate of 4.40, rounding
    // to grosze gives 5.46 and 1.01, hence a net of 4.45, while converting 1.01 directly would
    // give 4.44.
    const Money plnN = gross ? ToPLN(b) - ToPLN(v) : ToPLN(n);
    const Money plnB = gross ? ToPLN(b) : ToPLN(n) + ToPLN(v);
    if (key == QLatin1String("ObrotNetto"))
        return withPln(n, plnN);
    if (key == QLatin1String("ObrotBrutto"))
        return withPln(b, plnB);
    if (key == QLatin1String("KwotaVat")) {
        if (R == VatCode::NoSettlement)
            return {};
        if (ShowsConversion() && StngBool(Stng::DokCurrPLNOnlyVAT))
            return inPln(ToPLN(v));
        return withPln(v, ToPLN(v));
    }
    return {};
}

// Resolves a name used in a printout. The field table answers first and its answer is final, even
// when empty; the names below come next, and whatever is still empty goes to the base class.
QString TDokKorekta::GetValue(const QString& name)
{
    QString v;
    if (std::optional<QString> own = XmlFieldsNamedValue<TDokKorekta>(*this, xmlFields(), name))
        return *own;
    const Money all = VatCode::AllRates;
    if (name == QLatin1String("Dotyczy")) {
        // A stored number is printed behind the title of its document type. The free text in
        // m_dotyczy is used only when there is no number.
        v = m_dotyczyNr.isEmpty() ? m_dotyczy : DokTypTitle(m_dotyczyTyp) + QLatin1Char(' ') + m_dotyczyNr;
    } else if (name == QLatin1String("DotyczyZDnia")) {
        // The issue date of the corrected document belongs on a correction (VAT act, art. 106j).
        if (!IsZeroDate(m_dotyczyData))
            v = issuedOnWords(Jezyk()) + QLatin1Char(' ') + DateToXml(m_dotyczyData);
    } else if (name == QLatin1String("KorRazemStawkaVat1")) {
        // The word for the total comes in two parts, one from language 0 and one from the
        // document's language.
        v = DokSingleLangTable(0, QStringLiteral("Razem"));
    } else if (name == QLatin1String("KorRazemStawkaVat2")) {
        v = DokSingleLangTable(Jezyk(), QStringLiteral("Razem"));
    } else if (name == QLatin1String("KorRazemObrotNetto")) {
        v = withPln(ObrotNetto(all), plnNetto(all));
    } else if (name == QLatin1String("KorRazemKwotaVat")) {
        if (ShowsConversion() && StngBool(Stng::DokCurrPLNOnlyVAT))
            v = inPln(plnVat(all));
        else
            v = withPln(KwotaVat(all), plnVat(all));
    } else if (name == QLatin1String("KorRazemObrotBrutto")) {
        v = withPln(ObrotBrutto(all), plnBrutto(all));
    } else if (name.startsWith(QLatin1String("S1_"))) {
        // S1_ stands for the state before and S2_ for the state after; the rest of the name is the
        // key for stateValue.
        v = stateValue(name.mid(3), kpBylo);
    } else if (name.startsWith(QLatin1String("S2_"))) {
        v = stateValue(name.mid(3), kpPowinno);
    } else if (name == QLatin1String("TB_Tytul")) {
        // Must be tested before the general TB_ prefix, which would take it for a column of a
        // line.
        v = DokLabel(QStringLiteral("TabelaTowarow"));
    } else if (name.startsWith(QLatin1String("TB_"))) {
        // Current() is asked only when the list has lines; with none, the name falls through to
        // the base class.
        const TTowar* t = m_towaryBylo->Count() > 0 ? m_towaryBylo->Current() : nullptr;
        if (t) {
            const QStringView key = QStringView(name).mid(3);
            if (key == u"Rabat")
                v = ShortDecimal(t->Rabat()) + QLatin1Char('%');
            else
                v = lineValue(key, *t, *m_towaryBylo, false);
        }
    }
    // An empty result is not final here: a blank VAT amount from stateValue is also looked up in
    // the base class under its full name.
    if (v.isEmpty())
        v = TDokSprzedazy::GetValue(name);
    return v;
}

// --- leaves ---

TDokRachunekKor::TDokRachunekKor()
{
    setDokTyp(DokCode(DokTyp::RachunekKor));
    // A virtual call in a constructor reaches the version of the class being constructed, so each
    // class that overrides SetLangData calls it from its own constructor.
    SetLangData();
}

void TDokRachunekKor::SetLangData()
{
    TDokKorekta::SetLangData();
    setTitles(DokLabel(QStringLiteral("RachunekKor")), Podtytul());
}

void TDokRachunekKor::Assign(const TDokument* source)
{
    // The base must run first, since it stores the bare number that the worded text then replaces.
    // When the source is itself a correction, its text is kept as copied.
    TDokKorekta::Assign(source);
    if (source && IsDokTyp(source->DokTyp(), DokTyp::Rachunek))
        setDotyczyText(QStringLiteral("rachunku ") + source->Numer());
}

TDokFakturaNoVatKor::TDokFakturaNoVatKor()
{
    setDokTyp(DokCode(DokTyp::FakturaNoVatKor));
    SetLangData();
}

void TDokFakturaNoVatKor::SetLangData()
{
    TDokKorekta::SetLangData();
    setTitles(DokLabel(QStringLiteral("FakturaKor")), Podtytul());
}

void TDokFakturaNoVatKor::Assign(const TDokument* source)
{
    TDokKorekta::Assign(source);
    // The cast also accepts classes derived from TDokFakturaNoVat, such as TDokFakturaPFNoVat.
    if (dynamic_cast<const TDokFakturaNoVat*>(source))
        setDotyczyText(QStringLiteral("faktury ") + source->Numer());
}

TDokFakturaKor::TDokFakturaKor(int typ)
{
    setDokTyp(typ);
    SetLangData();
}

// No titles are rebuilt here, because they depend on m_isMP and not on this flag.
void TDokFakturaKor::SetDotyczyMP(bool v)
{
    if (m_dotyczyMP == v)
        return;
    m_dotyczyMP = v;
    Changed();
}

void TDokFakturaKor::SetLangData()
{
    TDokKorekta::SetLangData();
    const bool before2013 = DataWyst() < kVat2013;
    setTitles(DokLabel(m_isMP && before2013 ? QStringLiteral("FakturaKorMP") : QStringLiteral("FakturaKor")),
              Podtytul());
}

XmlFields<TDokFakturaKor> TDokFakturaKor::xmlFields()
{
    static const XmlField<TDokFakturaKor> fields[] = {
        {"JestMP", &TDokFakturaKor::m_isMP},
        {"DotyczyMP", &TDokFakturaKor::m_dotyczyMP},
    };
    return fields;
}

void TDokFakturaKor::WriteData(QByteArray& out) const
{
    TDokKorekta::WriteData(out);
    XmlFieldsWrite<TDokFakturaKor>(out, *this, xmlFields(), "  ");
}

void TDokFakturaKor::ReadElement(const QString& name, const QString& text, const QString& typeAttr, bool empty)
{
    TDokKorekta::ReadElement(name, text, typeAttr, empty);
    if (!empty)
        XmlFieldsRead<TDokFakturaKor>(*this, xmlFields(), name, text);
}

void TDokFakturaKor::ReadDone()
{
    TDokKorekta::ReadDone();
    // The issue date and JestMP are both known only after the whole document has been read, so the
    // title chosen in the constructor may no longer fit.
    SetLangData();
}

void TDokFakturaKor::Assign(const TDokument* source)
{
    TDokKorekta::Assign(source);
    if (const auto* k = dynamic_cast<const TDokFakturaKor*>(source))
        m_dotyczyMP = k->m_dotyczyMP;
    // The two casts cannot both succeed, as the invoice and correction classes are separate
    // branches. An invoice with the flag set gives a text such as "faktury MP 12/2012".
    if (const auto* s = dynamic_cast<const TDokFakturaVAT*>(source)) {
        m_dotyczyMP = s->IsMP();
        setDotyczyText((s->IsMP() ? QStringLiteral("faktury MP ") : QStringLiteral("faktury ")) + s->Numer());
    }
}

TDokFakturaUeKor::TDokFakturaUeKor() : TDokFakturaKor(DokCode(DokTyp::FakturaUeKor))
{
    // The same two settings that TDokFakturaVATUE adds for the invoice being corrected.
    Stngs().AddEmptyItem(Stng::DokDefEuStawka);
    Stngs().AddEmptyItem(Stng::DokUserEuStawka);
}

TDokFakturaMarzaKor::TDokFakturaMarzaKor() : TDokFakturaKor(DokCode(DokTyp::FakturaMarzaKor))
{
    SetLangData();
}

void TDokFakturaMarzaKor::SetProceduraMarzy(int v)
{
    if (m_proceduraMarzy == v)
        return;
    m_proceduraMarzy = v;
    // The subtitle contains the procedure's label, so it is rebuilt before the change is reported.
    SetLangData();
    Changed();
}

void TDokFakturaMarzaKor::SetLangData()
{
    TDokFakturaKor::SetLangData();
    // The label is appended to the subtitle left by the base call. That call has to start from a
    // fresh subtitle, or repeated calls would add the label again.
    if (DataWyst() >= kVat2013)
        setTitles(Tytul(), AppendProceduraMarzy(Podtytul(), m_proceduraMarzy, DokIsBilingual(DokLabelsIndex())));
}

XmlFields<TDokFakturaMarzaKor> TDokFakturaMarzaKor::xmlFields()
{
    static const XmlField<TDokFakturaMarzaKor> fields[] = {
        {"ProceduraMarzy", &TDokFakturaMarzaKor::m_proceduraMarzy, 4, XmlRead::BlankIsZero},
    };
    return fields;
}

void TDokFakturaMarzaKor::WriteData(QByteArray& out) const
{
    TDokFakturaKor::WriteData(out);
    XmlFieldsWrite<TDokFakturaMarzaKor>(out, *this, xmlFields(), "  ");
}

void TDokFakturaMarzaKor::ReadElement(const QString& name, const QString& text, const QString& typeAttr,
                                      bool empty)
{
    TDokFakturaKor::ReadElement(name, text, typeAttr, empty);
    if (!empty)
        XmlFieldsRead<TDokFakturaMarzaKor>(*this, xmlFields(), name, text);
}

void TDokFakturaMarzaKor::ReadDone()
{
    TDokFakturaKor::ReadDone();
    SetLangData();
}

void TDokFakturaMarzaKor::Assign(const TDokument* source)
{
    TDokFakturaKor::Assign(source);
    if (const auto* k = dynamic_cast<const TDokFakturaMarzaKor*>(source)) {
        m_proceduraMarzy = k->m_proceduraMarzy;
        SetLangData();
    }
    if (const auto* s = dynamic_cast<const TDokFakturaMarza*>(source)) {
        // Replaces the plain "faktury" text set by the base class, which also recognises a margin
        // invoice as a VAT invoice.
        setDotyczyText(QStringLiteral("faktury marża ") + s->Numer());
        m_proceduraMarzy = s->ProceduraMarzy();
        SetLangData();
    }
}
