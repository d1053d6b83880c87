/*
 * Writes the VAT register as XML in one pass. Begin writes the header and opens the register,
 * Document adds a row for one sale, and Finish writes the control sums and closes what Begin
 * opened, so the calls must come in that order. The form rules chosen at construction decide which
 * markers a row gets. Document also adds each sale's VAT to a running total that Finish prints.
 * Nothing resets that total, so one exporter serves one file.
 */
#include "output/export/jpkv7exporter.h"

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "document/towar.h"
#include "output/export/exportout.h"
#include "output/export/exportrules.h"
#include "output/jpkv7forms.h"
#include "storage/documentlist.h"
#include "document/countries.h"

using namespace ExportRules;
using namespace ExportText;

// An unknown variant raises KvError here, before Begin has written anything. m_form refers to a
// row of a static table, so the exporter neither owns nor copies it.
TJpkV7Exporter::TJpkV7Exporter(TExportEnv& env, bool quarterly)
    : TDocExporter(env), m_form(JpkV7Form(quarterly, JpkV7Variant(env.params)))
{
}

bool TJpkV7Exporter::Takes(const TDokRow& row) const
{
    return TraitsOf(row.type).toJpkV7;
}

void TJpkV7Exporter::Begin(TExportOut& x)
{
    m_env.log(QStringLiteral("Wariant formularza: ") + m_form.Code() + QLatin1Char('.'));
    m_env.log(QStringLiteral("Zapisywanie nagłówków."));
    header(x);
    x.blank();
    x.open(QStringLiteral("tns:Ewidencja"));
    x.setDepth(1);
}

void TJpkV7Exporter::header(TExportOut& x)
{
    const TExportParams& p = m_env.params;
    x.line(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    x.line(QStringLiteral("<tns:JPK xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:tns=\"%1\" xmlns:etd=\"%2\">")
               .arg(m_form.Namespace, m_form.EtdNamespace));
    x.blank();
    x.open(QStringLiteral("tns:Naglowek"));
    x.line(QStringLiteral("<tns:KodFormularza kodSystemowy=\"%1\" wersjaSchemy=\"%2\">JPK_VAT</tns:KodFormularza>")
               .arg(m_form.Code(), m_form.SchemaVersion));
    x.el(QStringLiteral("tns:WariantFormularza"), QString::number(m_form.Variant));
    x.el(QStringLiteral("tns:DataWytworzeniaJPK"), NowText());
    x.el(QStringLiteral("tns:NazwaSystemu"), TDokExport::SystemName());
    x.line(QStringLiteral("<tns:CelZlozenia poz=\"P_7\">1</tns:CelZlozenia>"));
    // The tax office number is padded with zeros to four digits: 202 becomes 0202.
    x.el(QStringLiteral("tns:KodUrzedu"),
         QStringLiteral("%1").arg(m_env.services->DbInt(Stng::SprzedUrzadSkarbowy, 0), 4, 10, QLatin1Char('0')));
    // Year and month are those of the period's last day, so a quarter ending on 31 March is
    // written as month 3.
    x.el(QStringLiteral("tns:Rok"), QString::number(p.ToDate.year()));
    x.el(QStringLiteral("tns:Miesiac"), QString::number(p.ToDate.month()));
    x.close(QStringLiteral("tns:Naglowek"));
    x.setDepth(0);
    x.blank();
    x.open(QStringLiteral("tns:Podmiot1"), QStringLiteral(" rola=\"Podatnik\""));
    x.open(QStringLiteral("tns:OsobaNiefizyczna"));
    x.el(QStringLiteral("tns:NIP"), m_env.seller.nip);
    x.el(QStringLiteral("tns:PelnaNazwa"), ReplaceLineBreaks(m_env.seller.name, p.LineBreakRepl));
    x.el(QStringLiteral("tns:Email"), sellerEmail());
    x.close(QStringLiteral("tns:OsobaNiefizyczna"));
    x.close(QStringLiteral("tns:Podmiot1"));
    x.setDepth(0);
}

// The test is on form alone: the first @ must have text on both sides and the address may have at
// most 255 characters. "a@b" passes (position 1, size 3), while "a@" fails. An address that is
// filled in but fails is logged; an empty setting gets the placeholder without a log line.
QString TJpkV7Exporter::sellerEmail()
{
    const QString email = m_env.services->DbString(Stng::SprzedEmail, QString()).trimmed();
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (at > 0 && at < email.size() - 1 && email.size() <= 255)
        return email;
    if (!email.isEmpty())
        m_env.log(QStringLiteral("Uwaga. Adres e-mail sprzedawcy w Ustawieniach (") + email
                  + QStringLiteral(") jest nieprawidłowy: zapisano adres zastępczy."));
    // The form requires an address; without one in the settings it says that none was given.
    return QStringLiteral("nie.podano@adresu.email");
}

// Variant 3: whether and how the document went through the national e-invoice system. Documents
// that do not go there (receipts) are DI; an invoice with its number is NrKSeF; one issued
// offline, or sent and not yet answered, is OFF; any other invoice was issued outside it (BFK).
void TJpkV7Exporter::ksefMark(TExportOut& x, const TDokSprzedazy& d, int dokId)
{
    if (IsDokTyp(d.DokTyp(), DokTyp::Paragon)) {
        x.el(QStringLiteral("tns:DI"), QStringLiteral("1"));
        return;
    }
    // The lookup is optional: when no function is set, a default-constructed state goes through
    // the same choice below.
    const TJpkKsefState s = m_env.ksef ? m_env.ksef(dokId) : TJpkKsefState{};
    const QString number = s.NrKsef.trimmed();
    // State 2 counts as numbered only if the trimmed number is not empty; without it the document
    // joins states 1 and 4 under OFF. Each path through this method writes exactly one marker.
    if (s.Stan == 2 && !number.isEmpty())
        x.el(QStringLiteral("tns:NrKSeF"), number);
    else if (s.Stan == 1 || s.Stan == 2 || s.Stan == 4)
        x.el(QStringLiteral("tns:OFF"), QStringLiteral("1"));
    else
        x.el(QStringLiteral("tns:BFK"), QStringLiteral("1"));
}

// Elements reach the file in the order of the calls here, so a new field must be inserted at its
// place in the schema's sequence, not appended at the end.
void TJpkV7Exporter::Document(TExportOut& x, const TDokRow& row, TDokSprzedazy& d, int written)
{
    m_env.log(QStringLiteral("MakeJPKVATDokRecord"));
    x.setDepth(1);
    x.blank();
    x.open(QStringLiteral("tns:SprzedazWiersz"));
    const TKontrahent& buyer = d.Nabywca();
    const QString country = EuPrefix(buyer.CountryCode().trimmed());
    // `written` counts the rows before this one, so the first document passes 0 and gets number 1.
    x.el(QStringLiteral("tns:LpSprzedazy"), QString::number(written + 1));
    const QString nip = buyer.NipNumber();
    if (!nip.isEmpty()) {
        // The country given with the tax number wins over the one from the buyer's address.
        // Without a tax number no country is written at all.
        const QString prefix = buyer.NipCountryCode().isEmpty() ? country : buyer.NipCountryCode();
        if (!prefix.isEmpty())
            x.el(QStringLiteral("tns:KodKrajuNadaniaTIN"), prefix);
    }
    // A missing number or name is written as "brak", so neither element is ever left empty.
    x.el(QStringLiteral("tns:NrKontrahenta"), nip.isEmpty() ? QStringLiteral("brak") : nip);
    const QString buyerName = ReplaceLineBreaks(buyer.Name(), m_env.params.LineBreakRepl).trimmed();
    x.el(QStringLiteral("tns:NazwaKontrahenta"), buyerName.isEmpty() ? QStringLiteral("brak") : buyerName);
    x.el(QStringLiteral("tns:DowodSprzedazy"), d.Numer());
    x.el(QStringLiteral("tns:DataWystawienia"), d.DataWyst().toString(Qt::ISODate));
    x.el(QStringLiteral("tns:DataSprzedazy"), d.DataSprzKonc().toString(Qt::ISODate));
    if (m_form.KsefMarks)
        ksefMark(x, d, row.id);
    // One marker per code, however many lines of the document carry it; code 7 gives GTU_07.
    for (int g = 1; g <= 13; ++g)
        if (d.Towary().AnyGTUCode(g))
            x.el(QStringLiteral("tns:GTU_%1").arg(g, 2, 10, QLatin1Char('0')), QStringLiteral("1"));
    // A marker that does not apply is left out instead of being written as 0.
    const auto one = [&](const char* n, bool v) {
        if (v)
            x.el(QStringLiteral("tns:") + QString::fromLatin1(n), QStringLiteral("1"));
    };
    const int typ = d.DokTyp();
    // 0 selects MR_T and 1 selects MR_UZ; any other value writes neither.
    const int procedure = MarginProcedure(d);
    if (m_form.SeparateSwEe) {
        one("SW", d.SprzedazWysylkowa());
        one("EE", d.UslugiElektronicz());
    } else {
        // From variant 2 the distance sale and the electronic services are one marker.
        one("WSTO_EE", d.SprzedazWysylkowa() || d.UslugiElektronicz());
    }
    one("TP", d.PowiazaniaNabSprz());
    one("MR_T", procedure == 0);
    one("MR_UZ", procedure == 1);
    if (m_form.MarksSplitPayment)
        one("MPP", d.MechPodzielPlatn());

    const auto N = [&](Money rate, bool services = false) { return d.ObrotNetto(rate, services); };
    // Adds up the five categories that have no positive rate. With `services` false the sum covers
    // the whole document, services included; with true it covers the services alone. The
    // difference of the two is therefore the goods.
    const auto sumOf = [&](bool services) {
        return N(VatCode::Exempt, services) + N(VatCode::NoSettlement, services) + N(VatCode::NotSubject, services)
               + N(VatCode::ReverseCharge, services) + N(R0, services);
    };
    const bool intraEu = TraitsOf(typ).intraEu;
    const bool inPoland = country == QLatin1String("PL");
    const bool buyerInEu = IsEuMember(country, true);
    // Converts to PLN and rounds before testing for zero, so an amount of 0.004 PLN leaves no
    // field behind. Negative amounts of corrections are kept.
    const auto k = [&](const QString& field, Money value) {
        const Money v = RoundToGrosz(Pln(d, value));
        if (!v.isZero())
            x.el(QStringLiteral("tns:") + field, Amount2(v));
    };
    if (inPoland && !intraEu)
        k(QStringLiteral("K_10"), N(VatCode::Exempt) + N(VatCode::NoSettlement) + N(VatCode::NotSubject));
    if (!inPoland) {
        // For an intra-EU document the goods are reported in K_21, so K_11 may take only the
        // services or the goods would count twice. With goods of 1000 and services of 200, K_11
        // and K_12 are both 200 and K_21 is 1200 - 200 = 1000. If the type is not intra-EU, K_11
        // is the full 1200 and K_12 still 200.
        const Money k11 = intraEu && buyerInEu ? sumOf(true) : sumOf(false);
        k(QStringLiteral("K_11"), k11);
        if (buyerInEu && !RoundToGrosz(Pln(d, k11)).isZero())
            k(QStringLiteral("K_12"), sumOf(true));
    }
    if (inPoland && !intraEu)
        k(QStringLiteral("K_13"), N(R0));
    // A base and its tax come as a pair: a base too small to carry any tax still has its K_16.
    const auto pair = [&](const char* base, const char* tax, Money rate) {
        const Money n = RoundToGrosz(Pln(d, N(rate))), v = RoundToGrosz(Pln(d, d.KwotaVat(rate)));
        // The pair is dropped only when both rounded amounts are zero; one that is not zero brings
        // the other with it.
        if (n.isZero() && v.isZero())
            return;
        x.el(QStringLiteral("tns:") + QLatin1String(base), Amount2(n));
        x.el(QStringLiteral("tns:") + QLatin1String(tax), Amount2(v));
    };
    pair("K_15", "K_16", R5);
    pair("K_17", "K_18", R8);
    pair("K_19", "K_20", R23);
    // The intra-EU supply of goods: what the document holds beyond its services.
    if (intraEu)
        k(QStringLiteral("K_21"), sumOf(false) - sumOf(true));
    // The schema takes K_31 only together with its tax, which reverse-charge lines do not carry.
    if (!intraEu && !RoundToGrosz(Pln(d, N(VatCode::ReverseCharge))).isZero()) {
        k(QStringLiteral("K_31"), N(VatCode::ReverseCharge));
        // Written directly because k() would drop a zero tax and leave K_31 without its partner.
        x.el(QStringLiteral("tns:K_32"), Amount2(Pln(d, d.KwotaVat(VatCode::ReverseCharge))));
    }
    if (IsDokTyp(typ, DokTyp::FakturaMarza) || IsDokTyp(typ, DokTyp::FakturaMarzaKor))
        k(QStringLiteral("SprzedazVAT_Marza"), N(VatCode::NoSettlement));
    // Rounded per document before adding, so the control sum is a sum of grosz amounts: two
    // documents with 10.004 each add 20.00, not 20.01.
    m_total += RoundToGrosz(Pln(d, d.KwotaVat(VatCode::AllRates)));
    x.close(QStringLiteral("tns:SprzedazWiersz"));
}

// `written` must be the number of rows that Document produced, since it goes out as the row count.
// The purchase control sums are fixed zeros because no purchase rows are written.
void TJpkV7Exporter::Finish(TExportOut& x, int written)
{
    m_env.log(QStringLiteral("Zapisywanie sum kontrolnych."));
    m_env.log(QStringLiteral("MakeJPKVATSprzTotal"));
    x.blank();
    x.open(QStringLiteral("tns:SprzedazCtrl"));
    x.el(QStringLiteral("tns:LiczbaWierszySprzedazy"), QString::number(written));
    x.el(QStringLiteral("tns:PodatekNalezny"), Shortest(m_total));
    x.close(QStringLiteral("tns:SprzedazCtrl"));
    x.blank();
    x.open(QStringLiteral("tns:ZakupCtrl"));
    x.el(QStringLiteral("tns:LiczbaWierszyZakupow"), QStringLiteral("0"));
    x.el(QStringLiteral("tns:PodatekNaliczony"), QStringLiteral("0"));
    x.close(QStringLiteral("tns:ZakupCtrl"));
    x.setDepth(0);
    // The register is closed before the root. The root's start tag was written as a plain line in
    // header(), so its end tag is too.
    x.line(QStringLiteral("</tns:Ewidencja>"));
    x.setDepth(0);
    x.line(QStringLiteral("</tns:JPK>"));
}
