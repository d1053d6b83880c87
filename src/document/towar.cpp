/*
 * Computes prices, values and VAT for document lines, totals them for the whole list, and writes
 * and reads the lines as XML. A line reaches its list through m_parent, and through the list the
 * document link that supplies the discount mode and standing discount; without them it uses mode 0
 * and its own discount. Amounts can start from net or from gross: the chosen side is computed from
 * price and quantity, VAT is derived from it, and the other side follows by adding or subtracting.
 * Setters store a value and then notify the list, so a line has to be added before its changes are
 * heard.
 */
#include "document/towar.h"

#include <algorithm>

#include "document/documentlink.h"
#include "document/kverror.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

namespace {

const Money kHundred = Money::fromUnits(100);
// Added to a rate it gives the factor between net and gross: 1 + 0.23 = 1.23.
const Money kOne = Money::fromUnits(1);

// v × (1 - d/100) = v × (100 - d) / 100, rounded once.
Money discounted(Money v, Money d)
{
    // With v = 200 and d = 15 this is 200 × 85 / 100 = 170.
    return Money::MulDiv(v, kHundred - d, kHundred);
}

} // namespace

// These defaults also stand in for elements absent from a file, since ScanXml overwrites just what
// it finds. Raw 2200 is the rate 0.22, as Money keeps four decimal places.
TTowar::TTowar()
    : m_nazwa1(QStringLiteral("[Brak]")),
      m_jm1(QStringLiteral("szt.")),
      m_stawkaVat(Money::fromRaw(2200)),
      m_prevDataPublikacji(ZeroDate())
{
}

// A line outside a list has no parent, so its changes pass silently.
void TTowar::notify()
{
    if (m_parent)
        m_parent->Notify();
}

// An index other than 2 gives the first name. Unlike JM, an empty second name is returned empty.
QString TTowar::Nazwa(int index) const
{
    return index == 2 ? m_nazwa2 : m_nazwa1;
}

QString TTowar::JM(int index) const
{
    if (index == 2)
        return m_jm2.isEmpty() ? m_jm1 : m_jm2;
    return m_jm1;
}

// The result tells the caller whether to notify, so storing an equal value stays silent. Doubles
// are compared exactly, without a tolerance.
template <typename T>
static bool storeIfDifferent(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// Generates one notifying setter per field. Type is the parameter type, so strings and dates come
// by reference and small values by copy.
#define KV_LINE_SETTER(Setter, Type, member)                                                                 \
    void TTowar::Setter(Type v)                                                                               \
    {                                                                                                         \
        if (storeIfDifferent(member, v))                                                                      \
            notify();                                                                                         \
    }
KV_LINE_SETTER(SetPKWIU, const QString&, m_pkwiu)
KV_LINE_SETTER(SetSymbol, const QString&, m_symbol)
KV_LINE_SETTER(SetIsService, bool, m_isService)
KV_LINE_SETTER(SetWZ, const QString&, m_wz)
KV_LINE_SETTER(SetIlosc, double, m_ilosc)
KV_LINE_SETTER(SetCena, Money, m_cena)
KV_LINE_SETTER(SetStawkaVat, Money, m_stawkaVat)
KV_LINE_SETTER(SetRabat, Money, m_rabat)
KV_LINE_SETTER(SetPrevKurs, Money, m_prevKurs)
KV_LINE_SETTER(SetPrevWaluta, const QString&, m_prevWaluta)
KV_LINE_SETTER(SetPrevNumerTabeli, const QString&, m_prevNumerTabeli)
KV_LINE_SETTER(SetPrevDataPublikacji, const QDate&, m_prevDataPublikacji)
KV_LINE_SETTER(SetPrevCena, Money, m_prevCena)
KV_LINE_SETTER(SetPrevPrintInTowar, bool, m_prevPrintInTowar)
KV_LINE_SETTER(SetGTU, int, m_gtu)
#undef KV_LINE_SETTER

void TTowar::SetNazwa(int index, const QString& v)
{
    // Both branches are members of the same type, so the conditional yields the member itself and
    // the helper writes straight into it.
    if (storeIfDifferent(index == 2 ? m_nazwa2 : m_nazwa1, v))
        notify();
}

void TTowar::SetJM(int index, const QString& v)
{
    // Storing an empty second unit makes JM(2) return the first one again.
    if (storeIfDifferent(index == 2 ? m_jm2 : m_jm1, v))
        notify();
}

void TTowar::SetCenaNetto(Money v)
{
    // Both stores run before the test. Joined in one || expression, a changed price would skip the
    // second store and leave the old basis. A change of both still notifies once.
    const bool a = storeIfDifferent(m_cena, v);
    const bool b = storeIfDifferent(m_isCenaBrutto, false);
    if (a || b)
        notify();
}

void TTowar::SetCenaBrutto(Money v)
{
    // The price is stored as typed and marked as gross; the net price is worked out on reading, so
    // 123.00 at 0.23 reads as 100.00 net.
    const bool a = storeIfDifferent(m_cena, v);
    const bool b = storeIfDifferent(m_isCenaBrutto, true);
    if (a || b)
        notify();
}

// Mode 1 lowers the unit price in unitPrice; mode 0, also the answer without a document, lowers
// the line value instead. Keeping the two apart stops a discount from being taken twice.
int TTowar::GetTypRabatu() const
{
    if (m_parent && m_parent->Parent())
        return m_parent->Parent()->GetTypRabatu();
    return 0;
}

Money TTowar::GetCurrentRabat() const
{
    // The line's own discount wins whenever it is not zero. The buyer's standing discount replaces
    // a zero one, and just when it is positive.
    if (m_rabat.isZero() && m_parent && m_parent->Parent()) {
        const Money standing = m_parent->Parent()->StandingDiscountFor(*m_parent);
        if (standing > Money())
            return standing;
    }
    return m_rabat;
}

// Takes the discount first and changes the basis second. A net price of 10.00 with 10% off in mode
// 1 becomes 9.00, and at 0.23 the gross price is 11.07.
Money TTowar::unitPrice(bool toGross) const
{
    // The rate field may hold a VatCode instead of a rate, so it passes through ClampRate before
    // serving in a factor.
    const Money r = ClampRate(m_stawkaVat);
    const Money d = GetCurrentRabat();
    Money p = m_cena;
    if (GetTypRabatu() == 1 && d > Money())
        p = discounted(p, d);
    if (toGross) {
        if (!m_isCenaBrutto)
            p = p * (kOne + r);
    } else if (m_isCenaBrutto) {
        p = p / (kOne + r);
    }
    // A price typed with at most two decimals gives grosze; one with three or four keeps them.
    if (RoundToGrosz(m_cena) == m_cena)
        p = RoundToGrosz(p);
    // The rounding test looked at the typed price, not at p: 9.99 less 10% is 8.991 and returns as
    // 8.99, while 9.995 less 10% returns as 8.9955.
    return p;
}

// In mode 0 the discount is not in this price; WartoscNetto takes it off the value.
Money TTowar::CenaNetto() const
{
    return unitPrice(false);
}

Money TTowar::CenaBrutto() const
{
    return unitPrice(true);
}

// Leaves the discount out. A price typed as net comes back untouched, with its third and fourth
// decimals, while a converted one is rounded to grosze.
Money TTowar::GetOrygCenaNetto() const
{
    if (!m_isCenaBrutto)
        return m_cena;
    return RoundToGrosz(m_cena / (kOne + ClampRate(m_stawkaVat)));
}

Money TTowar::GetOrygCenaBrutto() const
{
    if (m_isCenaBrutto)
        return m_cena;
    return RoundToGrosz(m_cena * (kOne + ClampRate(m_stawkaVat)));
}

// OdBrutto picks the side the calculation starts from, whichever basis the price was typed in.
// From gross, net is what remains after VAT, so net plus VAT equals gross to the grosz: 123.00 -
// 23.00 = 100.00.
Money TTowar::WartoscNetto(bool OdBrutto) const
{
    if (OdBrutto)
        return WartoscBrutto(true) - KwotaVat(true);
    // The value is rounded before the mode 0 discount and again after it: 3.33 × 3 = 9.99, less
    // 10% is 8.991, giving 8.99.
    Money v = RoundToGrosz(CenaNetto() * m_ilosc);
    const Money d = GetCurrentRabat();
    if (GetTypRabatu() == 0 && d > Money())
        v = RoundToGrosz(discounted(v, d));
    return v;
}

// Mirror of WartoscNetto. The calls between the two and KwotaVat end because each basis computes
// its own side directly.
Money TTowar::WartoscBrutto(bool OdBrutto) const
{
    if (!OdBrutto)
        return WartoscNetto(false) + KwotaVat(false);
    Money v = RoundToGrosz(CenaBrutto() * m_ilosc);
    const Money d = GetCurrentRabat();
    if (GetTypRabatu() == 0 && d > Money())
        v = RoundToGrosz(discounted(v, d));
    return v;
}

// From gross, VAT is the part contained in the value: 123.00 × 0.23 / 1.23 = 23.00. From net it is
// put on top: 100.00 × 0.23 = 23.00.
Money TTowar::KwotaVat(bool OdBrutto) const
{
    // A code instead of a rate carries no VAT, so net and gross values of such a line are equal.
    // The later use of the unclamped rate relies on this exit.
    if (VatCode::isCode(m_stawkaVat))
        return {};
    if (OdBrutto) {
        const Money r = ClampRate(m_stawkaVat);
        return RoundToGrosz(Money::MulDiv(WartoscBrutto(true), r, kOne + r));
    }
    return RoundToGrosz(WartoscNetto(false) * m_stawkaVat);
}

Money TTowar::CenaNettoForJPK(bool OdBrutto) const
{
    if (m_ilosc != 0)
        return RoundToGrosz(WartoscNetto(OdBrutto) / m_ilosc);
    return RoundToGrosz(CenaNetto());
}

Money TTowar::CenaBruttoForJPK(bool OdBrutto) const
{
    if (m_ilosc != 0)
        return RoundToGrosz(WartoscBrutto(OdBrutto) / m_ilosc);
    return RoundToGrosz(CenaBrutto());
}

// One table drives both writing and reading, so a field added here takes part in both. Its order
// is the order in the file, and a changed element name would no longer match files already
// written. The line's id is missing here because it travels as an attribute of the opening tag.
XmlFields<TTowar> TTowar::xmlFields()
{
    using F = XmlField<TTowar>;
    constexpr auto T = XmlRead::Trimmed;
    static const auto inStore = [](const TTowar& t) { return t.m_storeID > 0; };
    // Ties the Tow_Prev fields to a non-empty earlier currency.
    static const auto hasPrev = [](const TTowar& t) { return !t.m_prevWaluta.isEmpty(); };
    static const F fields[] = {
        {"Tow_Symbol", &TTowar::m_symbol},
        {"Tow_Nazwa1", &TTowar::m_nazwa1},
        {"Tow_Nazwa2", &TTowar::m_nazwa2},
        {"Tow_JestUsluga", &TTowar::m_isService},
        {"Tow_PKWIU", &TTowar::m_pkwiu, 4, T},
        {"Tow_JM1", &TTowar::m_jm1, 4, T},
        {"Tow_JM2", &TTowar::m_jm2, 4, T},
        {"Tow_Ilosc", &TTowar::m_ilosc},
        {"Tow_Cena", &TTowar::m_cena},
        {"Tow_JestBrutto", &TTowar::m_isCenaBrutto},
        {"Tow_StawkaVAT", &TTowar::m_stawkaVat},
        {"Tow_Rabat", &TTowar::m_rabat},
        {"Tow_WZ", &TTowar::m_wz, 4, T},
        {"Tow_GTU", &TTowar::m_gtu},
        {"Tow_StoreID", &TTowar::m_storeID, 4, XmlRead::Raw, inStore},
        // The earlier currency of a line converted from another one.
        {"Tow_PrevWaluta", &TTowar::m_prevWaluta, 4, T, hasPrev},
        {"Tow_PrevKurs", &TTowar::m_prevKurs, 4, XmlRead::Raw, hasPrev},
        {"Tow_PrevNumerTabeli", &TTowar::m_prevNumerTabeli, 4, T, hasPrev},
        {"Tow_PrevDataPublikacji", &TTowar::m_prevDataPublikacji, 4, XmlRead::Raw, hasPrev},
        {"Tow_PrevCena", &TTowar::m_prevCena, 4, XmlRead::Raw, hasPrev},
        {"Tow_PrevPrintInTowar", &TTowar::m_prevPrintInTowar, 4, XmlRead::Raw, hasPrev},
    };
    return fields;
}

// Leaves the element open so that a derived class can append its own fields; TTowary::WriteData
// writes the closing tag.
void TTowar::WriteData(QByteArray& out, const QString& tag) const
{
    out += "  <";
    XmlOut::Text(out, tag);
    out += " towid=\"";
    XmlOut::Int(out, m_towID);
    out += "\">\r\n";
    XmlFieldsWrite<TTowar>(out, *this, xmlFields(), "    ");
}

// Virtual so that ScanXml, written once here, also fills the fields of derived lines.
bool TTowar::readXmlField(const QString& element, const QString& text)
{
    return XmlFieldsRead<TTowar>(*this, xmlFields(), element, text);
}

// Requires the towid attribute, then hands each child element to readXmlField. On failure the line
// keeps whatever was read up to then.
void TTowar::ScanXml(TXmlParser& parser)
{
    try {
        if (!parser.HasAttr(QStringLiteral("towid")))
            throw KvError(QStringLiteral("Brak atrybutu towid."));
        m_towID = XmlToInt(parser.Attr(QStringLiteral("towid")));
        static const QStringList ends{QStringLiteral("Towar"), QStringLiteral("ByloTowar")};
        ScanChildElements(parser, ends, [this](const QString& el, const QString& text) {
            // An element without text keeps the line's default.
            if (!text.isNull())
                readXmlField(el, text);
        });
        // Checked after the last element because the order of elements is not relied on, and the
        // message can then name the line.
        if (!VatCode::isLineRate(m_stawkaVat))
            throw KvError(QStringLiteral("Pozycja „%1”: %2.").arg(m_nazwa1, VatCode::lineRateError(m_stawkaVat)));
    } catch (const KvError& e) {
        // Errors raised above, including those thrown in this function, leave with the parser
        // passed along to the new error.
        throw XmlReadError(parser, e.message(), true);
    }
}

// Writes the members directly instead of through the setters, so the list hears of one change at
// the end. m_parent is left alone: the line stays in its own list. A null source changes nothing.
void TTowar::Assign(const TTowar* source)
{
    if (!source)
        return;
    m_symbol = source->m_symbol;
    m_nazwa1 = source->m_nazwa1;
    m_nazwa2 = source->m_nazwa2;
    m_isService = source->m_isService;
    m_jm1 = source->m_jm1;
    m_jm2 = source->m_jm2;
    m_pkwiu = source->m_pkwiu;
    m_ilosc = source->m_ilosc;
    m_cena = source->m_cena;
    m_isCenaBrutto = source->m_isCenaBrutto;
    m_stawkaVat = source->m_stawkaVat;
    m_gtu = source->m_gtu;
    m_rabat = source->m_rabat;
    m_towID = source->m_towID;
    m_storeID = source->m_storeID;
    m_prevKurs = source->m_prevKurs;
    m_prevWaluta = source->m_prevWaluta;
    m_prevNumerTabeli = source->m_prevNumerTabeli;
    m_prevDataPublikacji = source->m_prevDataPublikacji;
    m_prevCena = source->m_prevCena;
    m_prevPrintInTowar = source->m_prevPrintInTowar;
    notify();
}

// --- before-correction line ---

XmlFields<TTowarBylo> TTowarBylo::xmlFields()
{
    static const XmlField<TTowarBylo> fields[] = {
        {"Tow_Deleted", &TTowarBylo::m_deleted},
        {"Tow_Changed", &TTowarBylo::m_changed},
    };
    return fields;
}

// The base call has to come first, as it writes the opening tag.
void TTowarBylo::WriteData(QByteArray& out, const QString& tag) const
{
    TTowar::WriteData(out, tag);
    XmlFieldsWrite<TTowarBylo>(out, *this, xmlFields(), "    ");
}

// Tries this class's two fields, then the base table; false means neither knows the element.
bool TTowarBylo::readXmlField(const QString& element, const QString& text)
{
    return XmlFieldsRead<TTowarBylo>(*this, xmlFields(), element, text) || TTowar::readXmlField(element, text);
}

// --- warehouse line ---

TTowarMag::TTowarMag() : ProdDate(ZeroDate()), TermDate(ZeroDate()) {}

// Warehouse fields are copied before the base call, because that one ends with the notification
// and listeners should find the line complete. A source that is not a warehouse line leaves these
// fields as they were.
void TTowarMag::Assign(const TTowar* source)
{
    if (!source)
        return;
    if (const auto* m = dynamic_cast<const TTowarMag*>(source)) {
        StoreProdID = m->StoreProdID;
        Package = m->Package;
        Place = m->Place;
        SerialNum = m->SerialNum;
        ProdDate = m->ProdDate;
        TermDate = m->TermDate;
    }
    TTowar::Assign(source);
}

// --- the list ---

int TTowary::Add(std::unique_ptr<TTowar> towar)
{
    // Refused before the pointer is used; the caller gets a KvError and the list is unchanged.
    if (!towar)
        throw KvError(QStringLiteral("Nie mogę utworzyć nowego towaru."));
    // This back pointer gives the line its discount mode, its standing discount and its way to
    // notify.
    towar->m_parent = this;
    return append(std::move(towar));
}

TTowar* TTowary::NewTowar(const QString& aSymbol, const QString& aNazwa1, const QString& aNazwa2, const QString& aWZ,
                          const QString& aJM1, const QString& aJM2, const QString& aPKWIU, int aID, double aIlosc,
                          Money aCena, bool aIsCenaBrutto, bool aIsService, int aGTU, Money aStawkaVat, Money aRabat,
                          int aStoreID, Money aPrevKurs, const QString& aPrevWaluta, const QString& aPrevNumerTabeli,
                          const QDate& aPrevDataPublikacji, Money aPrevCena, bool aPrevPrintInTowar)
{
    auto owned = std::make_unique<TTowar>();
    // Taken before the move, which leaves owned empty. The list owns the line, so the returned
    // pointer must not be deleted by the caller.
    TTowar* t = owned.get();
    Add(std::move(owned));
    t->m_symbol = aSymbol;
    t->m_nazwa1 = aNazwa1;
    t->m_nazwa2 = aNazwa2;
    t->m_wz = aWZ;
    t->m_jm1 = aJM1;
    t->m_jm2 = aJM2;
    t->m_pkwiu = aPKWIU;
    t->m_towID = aID;
    t->m_ilosc = aIlosc;
    t->m_cena = aCena;
    t->m_isCenaBrutto = aIsCenaBrutto;
    t->m_isService = aIsService;
    t->m_gtu = aGTU;
    t->m_stawkaVat = aStawkaVat;
    t->m_rabat = aRabat;
    t->m_storeID = aStoreID;
    t->m_prevKurs = aPrevKurs;
    t->m_prevWaluta = aPrevWaluta;
    t->m_prevNumerTabeli = aPrevNumerTabeli;
    t->m_prevDataPublikacji = aPrevDataPublikacji;
    t->m_prevCena = aPrevCena;
    t->m_prevPrintInTowar = aPrevPrintInTowar;
    // The members were filled directly, so this single call reports the whole set.
    t->notify();
    return t;
}

// The source must be a different list, because the lines here are cleared before it is read. A
// null source leaves the list empty.
void TTowary::Assign(const TTowary* source)
{
    Clear();
    if (source) {
        for (int i = 0; i < source->Count(); ++i) {
            auto copy = std::make_unique<TTowar>();
            TTowar* t = copy.get();
            Add(std::move(copy));
            t->Assign(source->Item(i));
        }
    }
    First();
}

// True for a list without lines.
bool TTowary::AllPKWIUEmpty() const
{
    for (const auto& t : m_items)
        if (!t->PKWIU().isEmpty())
            return false;
    return true;
}

bool TTowary::AnyReverseCharge() const
{
    for (const auto& t : m_items)
        if (t->StawkaVat() == VatCode::ReverseCharge)
            return true;
    return false;
}

// Lines start with code 0, so asking for 0 finds those without another code.
bool TTowary::AnyGTUCode(int gtu) const
{
    for (const auto& t : m_items)
        if (t->GTU() == gtu)
            return true;
    return false;
}

void TTowary::WriteData(QByteArray& out, const QString& tag) const
{
    for (const auto& t : m_items) {
        t->WriteData(out, tag);
        out += "  </";
        XmlOut::Text(out, tag);
        out += ">\r\n";
    }
}

// AllRates matches whatever rate the line has; otherwise the rate must be equal.
bool TTowary::takesPart(const TTowar& t, Money Stawka, bool TylkoUslugi) const
{
    return (Stawka == t.StawkaVat() || Stawka == VatCode::AllRates) && (t.IsService() || !TylkoUslugi);
}

// From gross, net is the gross total less VAT, with the same flags passed to both, so the three
// totals agree. From net, PodatekJakoSuma has no effect.
Money TTowary::ObrotNetto(Money Stawka, bool OdCenBrutto, bool PodatekJakoSuma, bool TylkoUslugi) const
{
    if (OdCenBrutto)
        return ObrotBrutto(Stawka, true, PodatekJakoSuma, TylkoUslugi) -
               KwotaVat(Stawka, true, PodatekJakoSuma, TylkoUslugi);
    Money sum;
    for (const auto& t : m_items)
        if (takesPart(*t, Stawka, TylkoUslugi))
            sum += t->WartoscNetto(false);
    return RoundToGrosz(sum);
}

// Mirror of ObrotNetto: the gross basis sums the lines, the net basis adds VAT to the net total.
Money TTowary::ObrotBrutto(Money Stawka, bool OdCenBrutto, bool PodatekJakoSuma, bool TylkoUslugi) const
{
    if (!OdCenBrutto)
        return ObrotNetto(Stawka, false, PodatekJakoSuma, TylkoUslugi) +
               KwotaVat(Stawka, false, PodatekJakoSuma, TylkoUslugi);
    Money sum;
    for (const auto& t : m_items)
        if (takesPart(*t, Stawka, TylkoUslugi))
            sum += t->WartoscBrutto(true);
    return RoundToGrosz(sum);
}

// VAT of one rate computed from the rate's total.
Money TTowary::rateVat(Money Stawka, bool OdCenBrutto, bool TylkoUslugi) const
{
    // Asks for the total on the same basis, which sums lines and does not call KwotaVat back. A
    // gross total of 123.00 at 0.23 holds 23.00 of VAT.
    if (OdCenBrutto) {
        const Money gross = ObrotBrutto(Stawka, true, false, TylkoUslugi);
        return RoundToGrosz(Money::MulDiv(Stawka, gross, kOne + Stawka));
    }
    const Money net = ObrotNetto(Stawka, false, false, TylkoUslugi);
    return RoundToGrosz(Stawka * net);
}

// PodatekJakoSuma adds up VAT rounded per line; otherwise VAT is taken once from each rate's
// total. Two lines of 1.10 net at 0.23 give 0.25 + 0.25 = 0.50 the first way and 2.20 × 0.23 =
// 0.51 the second.
Money TTowary::KwotaVat(Money Stawka, bool OdCenBrutto, bool PodatekJakoSuma, bool TylkoUslugi) const
{
    if (Stawka <= Money())
        return {};
    Money sum;
    if (Stawka != VatCode::AllRates) {
        if (!PodatekJakoSuma)
            return rateVat(Stawka, OdCenBrutto, TylkoUslugi);
        for (const auto& t : m_items)
            if (takesPart(*t, Stawka, TylkoUslugi))
                sum += RoundToGrosz(t->KwotaVat(OdCenBrutto));
        return sum;
    }
    if (PodatekJakoSuma) {
        for (const auto& t : m_items)
            if (takesPart(*t, Stawka, TylkoUslugi))
                sum += t->KwotaVat(OdCenBrutto);
        return sum;
    }
    // Rates already counted. rateVat covers the lines of a rate together, so a second call for
    // that rate would count its VAT twice.
    std::vector<Money> seen;
    for (const auto& t : m_items) {
        const Money rate = t->StawkaVat();
        // Only real rates add up; the total key itself must never come back here as a rate.
        if (rate < Money() || rate == VatCode::AllRates || !takesPart(*t, Stawka, TylkoUslugi))
            continue;
        if (std::find(seen.begin(), seen.end(), rate) != seen.end())
            continue;
        seen.push_back(rate);
        // Passes a single rate, so the inner call ends in rateVat, or at once with zero for a zero
        // rate.
        sum += KwotaVat(rate, OdCenBrutto, false, TylkoUslugi);
    }
    return sum;
}

// Adds unit prices, not values: quantities play no part.
Money TTowary::CenyBrutto() const
{
    Money sum;
    for (const auto& t : m_items) {
        Money p = t->CenaBrutto();
        const Money d = t->GetCurrentRabat();
        // In mode 1 CenaBrutto has already taken the discount, so it is applied here for mode 0
        // alone.
        if (t->GetTypRabatu() == 0 && d > Money())
            p = RoundToGrosz(discounted(p, d));
        sum += p;
    }
    return RoundToGrosz(sum);
}
