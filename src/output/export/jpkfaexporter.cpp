/*
 * Writes a JPK_FA (4) XML file from a run of sales documents. Begin has to come first, as it
 * creates the temporary file for invoice lines and writes the header with the seller's data;
 * Document then runs once per invoice, and Finish closes the file. Document sends the invoice
 * element straight to the output but its lines to the temporary file, because the lines stand
 * after the invoice control sums, which are known only at the end. The totals and the line count
 * grow with each Document call, and Finish writes them out.
 */
#include "output/export/jpkfaexporter.h"

#include <QTemporaryFile>

#include "document/dokkorekta.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "document/towar.h"
#include "output/export/exportout.h"
#include "output/export/exportrules.h"
#include "storage/documentlist.h"
#include "document/countries.h"

using namespace ExportRules;
using namespace ExportText;

namespace {

// On a bilingual document the text becomes "foreign (polish)"; with no foreign text the Polish one
// stands alone.
QString lineText(const TDokSprzedazy& d, const QString& polish, const QString& foreign)
{
    QString t = IsBilingual(d.Jezyk()) && !foreign.trimmed().isEmpty() ? foreign + QStringLiteral(" (") + polish + QLatin1Char(')')
                                                                        : polish;
    // The cut comes after joining, so the end of the Polish part goes first: 200 foreign and 100
    // Polish characters make 303 with the brackets, and 252 of them leave only 50 Polish
    // characters and no closing bracket.
    return t.left(252);
}

// The special codes are Money values like the real rates, so they must be tested before the rate
// is turned into a percentage.
QString rateText(Money rate)
{
    if (rate == VatCode::Exempt)
        return QStringLiteral("zw");
    if (rate == VatCode::NotSubject)
        return QStringLiteral("np");
    if (rate == VatCode::ReverseCharge)
        return QStringLiteral("oo");
    // An empty result tells lines() to leave P_12 out.
    if (rate == VatCode::NoSettlement)
        return {};
    // Rates are fractions: 0.23 gives "23". Rounding matters because a double product can fall
    // just short of the whole number, as 0.29 * 100 does, and truncation would then give 28.
    return QString::number(qRound64(rate.toDouble() * 100));
}

} // namespace

TJpkFaExporter::TJpkFaExporter(TExportEnv& env) : TDocExporter(env) {}

// Defined here, where QTemporaryFile and TExportOut are complete types, so that the owning
// pointers can delete them.
TJpkFaExporter::~TJpkFaExporter() = default;

bool TJpkFaExporter::Takes(const TDokRow& row) const
{
    // An empty currency filter lets every currency through; otherwise the row's currency must
    // match it exactly.
    const QString& currency = m_env.params.DokCurrency;
    return TraitsOf(row.type).toJpkFa && (currency.isEmpty() || row.waluta == currency);
}

// Line breaks in names and addresses become the replacement text chosen in the export parameters.
QString TJpkFaExporter::name(const QString& text) const
{
    return ReplaceLineBreaks(text, m_env.params.LineBreakRepl);
}

void TJpkFaExporter::Begin(TExportOut& out)
{
    m_rowsFile = std::make_unique<QTemporaryFile>();
    if (!m_rowsFile->open())
        throw KvError(QStringLiteral("Nie można utworzyć pliku tymczasowego pozycji faktur."), m_rowsFile->errorString());
    // The line output writes into the temporary file, so that file must be open already and must
    // live as long as this object is used.
    m_rowsOut = std::make_unique<TExportOut>(*m_rowsFile);
    // This output is separate from the main one and needs its own field log. The callback captures
    // this, so it must not be called after the exporter is gone.
    m_rowsOut->setFieldLog([this](const QString& l) { m_env.log(l); });
    m_env.log(QStringLiteral("Zapisywanie nagłówków."));
    header(out);
}

void TJpkFaExporter::header(TExportOut& x)
{
    const TDokServices& s = *m_env.services;
    const TExportParams& p = m_env.params;
    x.line(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The root element is written as plain text here and closed the same way in Finish; the two
    // must be kept matching by hand.
    x.line(QStringLiteral("<tns:JPK xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:tns=\"http://jpk.mf.gov.pl/wzor/2022/02/17/02171/\" "
                          "xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2018/08/24/eD/DefinicjeTypy/\">"));
    x.blank();
    x.open(QStringLiteral("tns:Naglowek"));
    x.line(QStringLiteral("<tns:KodFormularza kodSystemowy=\"JPK_FA (4)\" wersjaSchemy=\"1-0\">JPK_FA</tns:KodFormularza>"));
    x.el(QStringLiteral("tns:WariantFormularza"), QStringLiteral("4"));
    x.el(QStringLiteral("tns:CelZlozenia"), QStringLiteral("1"));
    x.el(QStringLiteral("tns:DataWytworzeniaJPK"), NowText());
    x.el(QStringLiteral("tns:DataOd"), p.FromDate.toString(Qt::ISODate));
    x.el(QStringLiteral("tns:DataDo"), p.ToDate.toString(Qt::ISODate));
    // The office code is stored as a number and padded to four digits, so 202 becomes "0202"; a
    // missing setting gives "0000".
    x.el(QStringLiteral("tns:KodUrzedu"),
         QStringLiteral("%1").arg(s.DbInt(Stng::SprzedUrzadSkarbowy, 0), 4, 10, QLatin1Char('0')));
    x.close(QStringLiteral("tns:Naglowek"));
    x.setDepth(0);
    x.blank();
    x.open(QStringLiteral("tns:Podmiot1"));
    x.open(QStringLiteral("tns:IdentyfikatorPodmiotu"));
    x.el(QStringLiteral("tns:NIP"), m_env.seller.nip);
    x.el(QStringLiteral("tns:PelnaNazwa"), name(m_env.seller.name));
    x.close(QStringLiteral("tns:IdentyfikatorPodmiotu"));
    x.open(QStringLiteral("tns:AdresPodmiotu"));
    // A missing setting reads as empty. Only the street and the flat number are skipped when
    // empty; the other address fields are passed on regardless.
    const auto setting = [&](const char* n) { return s.DbString(QString::fromLatin1(n), QString()).trimmed(); };
    x.el(QStringLiteral("etd:KodKraju"), m_env.seller.country);
    x.el(QStringLiteral("etd:Wojewodztwo"), setting("SprzedWojewodztwo"));
    x.el(QStringLiteral("etd:Powiat"), setting("SprzedPowiat"));
    x.el(QStringLiteral("etd:Gmina"), setting("SprzedGmina"));
    if (!setting("SprzedUlica").isEmpty())
        x.el(QStringLiteral("etd:Ulica"), setting("SprzedUlica"));
    x.el(QStringLiteral("etd:NrDomu"), setting("SprzedNrDomu"));
    if (!setting("SprzedNrLokalu").isEmpty())
        x.el(QStringLiteral("etd:NrLokalu"), setting("SprzedNrLokalu"));
    x.el(QStringLiteral("etd:Miejscowosc"), setting("SprzedMiejscowosc"));
    x.el(QStringLiteral("etd:KodPocztowy"), setting("SprzedKodPocztowy"));
    x.close(QStringLiteral("tns:AdresPodmiotu"));
    x.close(QStringLiteral("tns:Podmiot1"));
    x.setDepth(0);
}

// Writes one invoice element to x, adds its gross value to the running total, then puts its lines
// aside in the temporary file.
void TJpkFaExporter::Document(TExportOut& x, const TDokRow&, TDokSprzedazy& d, int)
{
    m_env.log(QStringLiteral("MakeJPKFADokRow"));
    x.setDepth(0);
    x.blank();
    x.open(QStringLiteral("tns:Faktura"));
    const bool foreign = d.Waluta() != QLatin1String("PLN");
    x.el(QStringLiteral("tns:KodWaluty"), d.Waluta());
    x.el(QStringLiteral("tns:P_1"), d.DataWyst().toString(Qt::ISODate));
    x.el(QStringLiteral("tns:P_2A"), d.Numer());
    const TKontrahent& buyer = d.Nabywca();
    if (!buyer.Name().trimmed().isEmpty())
        x.el(QStringLiteral("tns:P_3A"), name(buyer.Name()));
    if (!buyer.Address().trimmed().isEmpty())
        x.el(QStringLiteral("tns:P_3B"), name(buyer.AddressWithCC()));
    const TSprzedawca& seller = d.Sprzedawca();
    x.el(QStringLiteral("tns:P_3C"), seller.Name());
    x.el(QStringLiteral("tns:P_3D"), seller.AddressWithCC());
    // A seller without a prefix in the tax number gets PL if the country is Poland; otherwise P_4A
    // is left out.
    QString sellerPrefix = seller.NipCountryCode();
    if (sellerPrefix.isEmpty() && seller.CountryCode().toUpper() == QLatin1String("PL"))
        sellerPrefix = QStringLiteral("PL");
    if (!sellerPrefix.isEmpty())
        x.el(QStringLiteral("tns:P_4A"), sellerPrefix);
    x.el(QStringLiteral("tns:P_4B"), seller.NipNumber());
    // The prefix comes from the tax number, then from the buyer's country, and falls back to PL.
    // If the result is neither an EU member nor GB, both the prefix and the number are left out.
    if (!buyer.NipNumber().isEmpty()) {
        QString prefix = buyer.NipCountryCode();
        if (prefix.isEmpty())
            prefix = EuPrefix(buyer.CountryCode());
        if (prefix.isEmpty())
            prefix = QStringLiteral("PL");
        if (IsEuMember(prefix, false) || prefix == QLatin1String("GB")) {
            x.el(QStringLiteral("tns:P_5A"), prefix);
            x.el(QStringLiteral("tns:P_5B"), buyer.NipNumber());
        }
    }
    x.el(QStringLiteral("tns:P_6"), d.DataSprzKonc().toString(Qt::ISODate));
    // Writes net and VAT in the document's currency and, for a document not in PLN, the VAT
    // converted to PLN in the W field. The converted amount is a separate argument because group 4
    // bases it on only part of its VAT.
    const auto group = [&](const QString& n, Money net, Money vat, Money vatForPln) {
        x.el(QStringLiteral("tns:P_13_") + n, Amount2(net));
        x.el(QStringLiteral("tns:P_14_") + n, Amount2(vat));
        if (foreign)
            x.el(QStringLiteral("tns:P_14_") + n + QLatin1Char('W'), Amount2(d.ToPLN(vatForPln)));
    };
    for (const auto& [n, rate] : {std::pair{QStringLiteral("1"), R23}, {QStringLiteral("2"), R8}, {QStringLiteral("3"), R5}})
        if (!d.ObrotNetto(rate).isZero())
            group(n, d.ObrotNetto(rate), d.KwotaVat(rate), d.KwotaVat(rate));
    // The 4% rate and reverse charge share group 4: net 100 at 4% and 200 under reverse charge
    // give P_13_4 of 300. The W field converts the VAT of the 4% part alone.
    const Money n4 = d.ObrotNetto(R4), noo = d.ObrotNetto(VatCode::ReverseCharge);
    if (!n4.isZero() || !noo.isZero())
        group(QStringLiteral("4"), noo + n4, d.KwotaVat(VatCode::ReverseCharge) + d.KwotaVat(R4), d.KwotaVat(R4));
    if (!d.ObrotNetto(VatCode::NotSubject).isZero()) {
        x.el(QStringLiteral("tns:P_13_5"), Amount2(d.ObrotNetto(VatCode::NotSubject)));
        x.el(QStringLiteral("tns:P_14_5"), Amount2(d.KwotaVat(VatCode::NotSubject)));
    }
    if (!d.ObrotNetto(R0).isZero())
        x.el(QStringLiteral("tns:P_13_6"), Amount2(d.ObrotNetto(R0)));
    if (!d.ObrotNetto(VatCode::Exempt).isZero())
        x.el(QStringLiteral("tns:P_13_7"), Amount2(d.ObrotNetto(VatCode::Exempt)));
    // Rounded once, before both uses, so the control sum equals the sum of the printed P_15
    // values. Two invoices of 10.004 print 10.00 each and total 20.00, while adding first would
    // give 20.008.
    const Money gross = RoundToGrosz(d.ObrotBrutto(VatCode::AllRates));
    x.el(QStringLiteral("tns:P_15"), Amount2(gross));
    m_total += gross;
    const auto flag = [&](const char* n, bool v) {
        x.el(QStringLiteral("tns:") + QString::fromLatin1(n), v ? QStringLiteral("true") : QStringLiteral("false"));
    };
    flag("P_16", CashAccounting(d));
    flag("P_17", false);
    flag("P_18", d.ReverseCharge());
    flag("P_18A", d.MechPodzielPlatn());
    const int typ = d.DokTyp();
    // P_19A names the legal basis of the exemption and is written only together with a true P_19.
    if (IsDokTyp(typ, DokTyp::Rachunek) || IsDokTyp(typ, DokTyp::FakturaNoVat) || IsDokTyp(typ, DokTyp::FakturaNoVatKor)) {
        flag("P_19", true);
        x.el(QStringLiteral("tns:P_19A"), QStringLiteral("Art. 113 ust. 1 i 9 ustawy"));
    } else if (IsDokTyp(typ, DokTyp::FakturaVATUE)) {
        flag("P_19", true);
        x.el(QStringLiteral("tns:P_19A"), QStringLiteral("Art. 41 ust. 3 ustawy"));
    } else {
        flag("P_19", false);
    }
    flag("P_20", false);
    flag("P_21", false);
    flag("P_22", false);
    flag("P_23", false);
    // Procedure 0 sets P_106E_2; 1 to 3 set P_106E_3 and add the matching text in P_106E_3A. Any
    // other value leaves both flags false and writes no text.
    const int procedure = MarginProcedure(d);
    flag("P_106E_2", procedure == 0);
    flag("P_106E_3", procedure >= 1 && procedure <= 3);
    if (procedure == 1)
        x.el(QStringLiteral("tns:P_106E_3A"), QStringLiteral("procedura marży - towary używane"));
    else if (procedure == 2)
        x.el(QStringLiteral("tns:P_106E_3A"), QStringLiteral("procedura marży - dzieła sztuki"));
    else if (procedure == 3)
        x.el(QStringLiteral("tns:P_106E_3A"), QStringLiteral("procedura marży - przedmioty kolekcjonerskie i antyki"));
    // Null for a document that is not a correction. The pointer is used again below to choose
    // which lines are written.
    auto k = dynamic_cast<const TDokKorekta*>(&d);
    if (k) {
        x.el(QStringLiteral("tns:RodzajFaktury"), QStringLiteral("KOREKTA"));
        // A correction without a reason keeps the text such files have always carried.
        const QString reason = ReplaceLineBreaks(k->PrzyczynaKorekty().trimmed(), QStringLiteral(" ")).left(256);
        x.el(QStringLiteral("tns:PrzyczynaKorekty"),
             reason.isEmpty() ? QStringLiteral("/nie określono lub podano w polu uwag/") : reason);
        // The reference text comes first; the bare number is used only when that text is blank.
        QString refers = k->Dotyczy().trimmed();
        if (refers.isEmpty())
            refers = k->DotyczyNr().trimmed();
        x.el(QStringLiteral("tns:NrFaKorygowanej"), refers);
    } else {
        x.el(QStringLiteral("tns:RodzajFaktury"), QStringLiteral("VAT"));
    }
    x.close(QStringLiteral("tns:Faktura"));

    // The line rows follow the invoices' control sums: kept aside until then.
    m_env.log(QStringLiteral("......Zapisywanie pozycji z dokumentu ") + d.Numer());
    m_env.log(QStringLiteral("MakeJPKFADokRows"));
    // A correction writes its earlier lines negated, then the current ones, so the sums hold the
    // difference. For 10 pieces at 5.00 net corrected to 8, the lines carry -50.00 and 40.00, the
    // line total changes by -10.00 and the count rises by two.
    if (k)
        lines(*m_rowsOut, d, k->TowaryBylo(), true);
    lines(*m_rowsOut, d, d.Towary(), false);
    // Write errors are checked once after all lines of the document, and a failure stops the
    // export here rather than leaving lines missing from the final file.
    if (m_rowsOut->failed())
        throw KvError(QStringLiteral("Nie zapisano danych do pliku tymczasowego pozycji faktur."), m_rowsFile->errorString());
}

// Appends one element per line and updates the line count and total. With negate set, quantity and
// value change sign while the unit price keeps its own.
void TJpkFaExporter::lines(TExportOut& x, const TDokSprzedazy& d, const TTowary& rows, bool negate)
{
    const bool gross = d.OdCenBrutto();
    for (int i = 0; i < rows.Count(); ++i) {
        const TTowar& t = *rows.Item(i);
        x.setDepth(0);
        x.blank();
        x.open(QStringLiteral("tns:FakturaWiersz"));
        x.el(QStringLiteral("tns:P_2B"), d.Numer());
        const QString n = lineText(d, t.Nazwa1(), t.Nazwa2());
        if (!n.trimmed().isEmpty())
            x.el(QStringLiteral("tns:P_7"), n);
        const QString unit = lineText(d, t.JM1(), t.JM2());
        if (!unit.trimmed().isEmpty())
            x.el(QStringLiteral("tns:P_8A"), unit);
        x.el(QStringLiteral("tns:P_8B"), Quantity(negate ? -t.Ilosc() : t.Ilosc()));
        // Needed for gross-priced documents too, since the line total below adds net values in
        // both cases.
        const Money net = RoundToGrosz(t.WartoscNetto(gross));
        // The schema's amounts hold two decimals: prices are written to the grosz.
        if (gross) {
            x.el(QStringLiteral("tns:P_9B"), Shortest(RoundToGrosz(t.CenaBruttoForJPK(gross))));
            const Money value = RoundToGrosz(t.WartoscBrutto(gross));
            x.el(QStringLiteral("tns:P_11A"), Shortest(negate ? -value : value));
        } else {
            x.el(QStringLiteral("tns:P_9A"), Shortest(RoundToGrosz(t.CenaNettoForJPK(gross))));
            x.el(QStringLiteral("tns:P_11"), Shortest(negate ? -net : net));
        }
        const QString rate = rateText(t.StawkaVat());
        if (!rate.isEmpty())
            x.el(QStringLiteral("tns:P_12"), rate);
        x.close(QStringLiteral("tns:FakturaWiersz"));
        // Adds the rounded net value with the same sign as the written line, so the total does not
        // drift from the amounts by fractions of a grosz.
        m_rowsTotal += negate ? -net : net;
        ++m_rows;
    }
}

// The order is fixed: invoice control sums, the lines kept aside, the line control sums, then the
// end of the root element. The number of invoices comes from the caller; the other totals were
// gathered by Document and lines().
void TJpkFaExporter::Finish(TExportOut& x, int written)
{
    m_env.log(QStringLiteral("Zapisywanie sum kontrolnych."));
    m_env.log(QStringLiteral("MakeJPKFADokTotal"));
    x.blank();
    x.open(QStringLiteral("tns:FakturaCtrl"));
    x.el(QStringLiteral("tns:LiczbaFaktur"), QString::number(written));
    x.el(QStringLiteral("tns:WartoscFaktur"), Shortest(m_total));
    x.close(QStringLiteral("tns:FakturaCtrl"));
    x.setDepth(0);
    // The line rows kept aside, in the order of the invoices.
    if (!m_rowsFile->seek(0))
        throw KvError(QStringLiteral("Nie można odczytać pliku tymczasowego pozycji faktur."), m_rowsFile->errorString());
    // Copies in blocks of 65536 bytes, so the lines never have to fit in memory at once. With no
    // lines the loop does not run.
    while (!m_rowsFile->atEnd()) {
        const QByteArray chunk = m_rowsFile->read(1 << 16);
        // An empty block before the end of the file means a failed read; without this check the
        // loop would never finish.
        if (chunk.isEmpty())
            throw KvError(QStringLiteral("Nie można odczytać pliku tymczasowego pozycji faktur."), m_rowsFile->errorString());
        // The lines are finished XML already, so they go out as raw bytes and not through el.
        x.bytes(chunk);
    }
    m_env.log(QStringLiteral("Zapisywanie sum kontrolnych pozycji."));
    m_env.log(QStringLiteral("MakeJPKFADokRowsTotal"));
    x.blank();
    x.open(QStringLiteral("tns:FakturaWierszCtrl"));
    // Counts written elements, so a correction's earlier and current lines are both included.
    x.el(QStringLiteral("tns:LiczbaWierszyFaktur"), QString::number(m_rows));
    x.el(QStringLiteral("tns:WartoscWierszyFaktur"), Shortest(m_rowsTotal));
    x.close(QStringLiteral("tns:FakturaWierszCtrl"));
    x.setDepth(0);
    x.line(QStringLiteral("</tns:JPK>"));
}
