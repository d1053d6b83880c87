/*
 * Answers questions about a document type code from one constant catalogue: its names, captions,
 * symbol, title key and behaviour flags. A second table says where documents of a type are filed,
 * and its flags are merged into copies of the catalogue's traits on the first TraitsOf call. The
 * text lookups search the catalogue afresh through find(), and a code without a row gives an empty
 * string or default traits instead of an error. The caption functions join these texts with a
 * document's number or file name, while VatVariant replaces a type by the one that suits the
 * seller's VAT status.
 */
#include "document/doktypes.h"

#include <utility>
#include <vector>

#include <QFileInfo>

#include "document/doclabels.h"
#include "document/dokument.h"

namespace {

// Rows of kTypes fill these fields by position. The four texts share one type, so swapping two of
// them in a row would still compile.
struct TypeRow {
    DokTyp typ;
    const char* name;
    // Stored whole because the Polish adjective agrees with the noun: "Nowy rachunek", "Nowa
    // faktura", "Nowe zamówienie". It can't be built by putting a fixed word before the name.
    const char* caption;
    // Not unique: "FK" stands for four kinds of correction and "F" for two invoices, so a type
    // can't be found from its symbol.
    const char* code;
    // A key for DokLabel, not text to show, hence "Zamowienie" without the accent. Types may share
    // a key.
    const char* title;
    // Flags a row doesn't name keep their DokTypTraits defaults. The filing flags aren't set in
    // kTypes; read them through TraitsOf, since the copy here lacks them.
    DokTypTraits traits;
};

// clang-format off
const TypeRow kTypes[] = {
    {DokTyp::Sprzedazy, "Dokument", "Nowy dokument", "D", "Dokument",
     {.hasPayments = true, .needsBuyer = true, .reducesStock = true, .vatLayout = true,
      .printsSaleDate = true,
      .editsSaleDate = true}},
    {DokTyp::Kosztorys, "Kosztorys", "Nowy kosztorys", "K", "Kosztorys",
     {.vatLayout = true,
      .editsSaleDate = true}},
    {DokTyp::Zamowienie, "Zamówienie", "Nowe zamówienie", "Z", "Zamowienie",
     {.vatLayout = true,
      .editsSaleDate = true}},
    {DokTyp::KosztorysNoVat, "Kosztorys", "Nowy kosztorys", "K", "Kosztorys",
     {.editsSaleDate = true}},
    {DokTyp::Paragon, "Paragon", "Nowy paragon", "P", "Paragon",
     {.reducesStock = true, .vatPayerOnly = true, .vatLayout = true, .printsSaleDate = true,
      .receiptMayOmitBuyer = true,
      .editsSaleDate = true}},
    {DokTyp::ParagonNoVat, "Paragon", "Nowy paragon", "P", "Paragon",
     {.reducesStock = true, .printsSaleDate = true, .receiptMayOmitBuyer = true, .symbolSaysNoVat = true,
      .editsSaleDate = true}},
    {DokTyp::Rachunek, "Rachunek", "Nowy rachunek", "R", "Rachunek",
     {.hasPayments = true, .needsBuyer = true, .reducesStock = true, .correctable = true,
      .printsSaleDate = true, .printsThreeParties = true,
      .salesMarksEditable = true, .salesMarksShown = true, .editsSaleDate = true}},
    {DokTyp::FakturaNoVat, "Faktura", "Nowa faktura", "F", "Faktura",
     {.hasPayments = true, .needsBuyer = true, .reducesStock = true, .correctable = true,
      .printsSaleDate = true, .printsThreeParties = true, .symbolSaysNoVat = true,
      .salesMarksEditable = true, .salesMarksShown = true, .editsSaleDate = true}},
    {DokTyp::FakturaVAT, "Faktura", "Nowa faktura", "F", "Faktura",
     {.hasPayments = true, .needsBuyer = true, .reducesStock = true, .correctable = true,
      .vatPayerOnly = true, .reverseChargeAllowed = true, .newTakesReverseCharge = true,
      .vatLayout = true, .printsSaleDate = true,
      .printsThreeParties = true,
      .salesMarksEditable = true, .salesMarksShown = true, .editsSaleDate = true}},
    {DokTyp::FakturaVATUE, "Faktura UE", "Nowa faktura UE", "FEU", "Faktura",
     {.hasPayments = true, .needsBuyer = true, .reducesStock = true, .correctable = true,
      .vatPayerOnly = true, .reverseChargeAllowed = true, .newTakesReverseCharge = true,
      .buyerCountryStartsEmpty = true, .intraEu = true,
      .vatLayout = true, .printsSaleDate = true,
      .salesMarksEditable = true, .salesMarksShown = true, .editsSaleDate = true}},
    {DokTyp::FakturaMarza, "Faktura marża", "Nowa faktura marża", "FM", "FakturaMarza",
     {.hasPayments = true, .needsBuyer = true, .reducesStock = true, .correctable = true,
      .vatPayerOnly = true, .printsSaleDate = true, .printsThreeParties = true,
      .salesMarksEditable = true, .salesMarksShown = true, .editsSaleDate = true}},
    {DokTyp::FakturaWewn, "Faktura wewnętrzna", "Nowa faktura wewnętrzna", "FW", "FakturaWewn",
     {.needsBuyer = true, .vatPayerOnly = true, .vatLayout = true, .printsSaleDate = true,
      .swapsPartyColumns = true,
      .editsSaleDate = true}},
    {DokTyp::FakturaVATMOSS, "Faktura MOSS", "Nowa faktura MOSS", "FMS", "Faktura",
     {.hasPayments = true, .needsBuyer = true, .reducesStock = true, .vatPayerOnly = true,
      .buyerCountryStartsEmpty = true, .moss = true, .vatLayout = true,
      .printsSaleDate = true,
      .editsSaleDate = true}},
    {DokTyp::FakturaPF, "Faktura pro forma", "Nowa faktura pro forma", "PF", "FakturaPF",
     {.hasPayments = true, .needsBuyer = true, .vatPayerOnly = true, .vatLayout = true,
      .editsSaleDate = true}},
    {DokTyp::FakturaPFNoVat, "Faktura pro forma", "Nowa faktura pro forma", "PF", "FakturaPF",
     {.hasPayments = true, .needsBuyer = true,
      .editsSaleDate = true}},
    {DokTyp::FakturaPFMar, "Faktura marża pro forma", "Nowa faktura marża pro forma", "PFM", "FakturaPFMar",
     {.hasPayments = true, .needsBuyer = true, .vatPayerOnly = true,
      .editsSaleDate = true}},
    {DokTyp::NotaKsiegowa, "Nota księgowa", "Nowa nota księgowa", "NKS", "NotaKsiegowa",
     {.needsBuyer = true, .vatLayout = true}},
    {DokTyp::UmowaKS, "Umowa kupna-sprzedaży", "Nowa umowa kupna-sprzedaży", "UKS", "UmowaKS",
     {.hasPayments = true, .needsBuyer = true, .swapsPartyColumns = true,
      .editsSaleDate = true}},
    {DokTyp::Magazynowy, "Dokument magazynowy", "Nowy dokument magazynowy", "MAG", "Dokument",
     {.hasPayments = true, .needsBuyer = true, .reducesStock = true, .vatLayout = true,
      .printsSaleDate = true,
      .editsSaleDate = true}},
    {DokTyp::TymWZ, "WZ", "Nowe WZ", "WZ", "WZ",
     {.needsBuyer = true, .printsSaleDate = true,
      .editsSaleDate = true}},
    {DokTyp::RachunekKor, "Rachunek korygujący", "Nowy rachunek korygujący", "RK", "RachunekKor",
     {.hasPayments = true, .needsBuyer = true, .reducesStock = true, .printsSaleDate = true,
      .salesMarksShown = true}},
    {DokTyp::FakturaKor, "Faktura korygująca", "Nowa faktura korygująca", "FK", "FakturaKor",
     {.hasPayments = true, .needsBuyer = true, .reducesStock = true, .reverseChargeAllowed = true,
      .newTakesReverseCharge = true, .vatLayout = true, .printsSaleDate = true,
      .salesMarksShown = true}},
    {DokTyp::FakturaUeKor, "Faktura korygująca", "Nowa faktura korygująca", "FK", "FakturaKor",
     {.hasPayments = true, .needsBuyer = true, .reducesStock = true, .reverseChargeAllowed = true,
      .buyerCountryStartsEmpty = true, .intraEu = true, .vatLayout = true, .printsSaleDate = true,
      .salesMarksShown = true}},
    {DokTyp::FakturaMarzaKor, "Faktura korygująca (marża)", "Nowa faktura korygująca (marża)", "FKM", "FakturaKor",
     {.hasPayments = true, .needsBuyer = true, .reducesStock = true, .printsSaleDate = true,
      .salesMarksShown = true}},
    {DokTyp::FakturaNoVatKor, "Faktura korygująca", "Nowa faktura korygująca", "FK", "FakturaKor",
     {.hasPayments = true, .needsBuyer = true, .reducesStock = true, .printsSaleDate = true,
      .symbolSaysNoVat = true,
      .salesMarksShown = true}},
    {DokTyp::FakturaMOSSKor, "Faktura korygująca", "Nowa faktura korygująca", "FK", "FakturaKor",
     {.hasPayments = true, .needsBuyer = true, .reducesStock = true, .buyerCountryStartsEmpty = true,
      .moss = true, .vatLayout = true, .printsSaleDate = true}},
};
// clang-format on

const TypeRow* find(int typ)
{
    // A linear search where the first match wins, so a second row for the same type would never be
    // reached. The pointer refers to the static table and must not be deleted.
    for (const auto& r : kTypes)
        if (IsDokTyp(typ, r.typ))
            return &r;
    // Null means the type isn't in the catalogue; callers test for it before reading a text.
    return nullptr;
}

// Where the documents of a type are filed: the JPK files, the e-invoice system, the exports.
struct FilingRow {
    // A type may have no row here, and then its traits stay as the catalogue gives them. A row for
    // a type absent from kTypes has no effect.
    DokTyp typ;
    // Filled by position, in the order of the column headings over the rows. The destinations are
    // independent: Paragon goes to jpkV7 alone, FakturaNoVat to jpkFa and ksef but not jpkV7. In
    // the present rows leftOut is set only where the other three are false.
    bool jpkFa, jpkV7, ksef, leftOut;
};

// clang-format off
const FilingRow kFiling[] = {
    //                          JPK_FA JPK_V7 KSeF   left out
    {DokTyp::Kosztorys,         false, false, false, true},
    {DokTyp::Zamowienie,        false, false, false, true},
    {DokTyp::KosztorysNoVat,    false, false, false, true},
    {DokTyp::Paragon,           false, true,  false, false},
    {DokTyp::Rachunek,          true,  false, false, false},
    {DokTyp::FakturaNoVat,      true,  false, true,  false},
    {DokTyp::FakturaVAT,        true,  true,  true,  false},
    {DokTyp::FakturaVATUE,      true,  true,  true,  false},
    {DokTyp::FakturaMarza,      true,  true,  true,  false},
    {DokTyp::FakturaWewn,       true,  false, false, false},
    {DokTyp::FakturaPF,         false, false, false, true},
    {DokTyp::FakturaPFMar,      false, false, false, true},
    {DokTyp::NotaKsiegowa,      false, false, false, true},
    {DokTyp::UmowaKS,           false, false, false, true},
    {DokTyp::RachunekKor,       true,  false, false, false},
    {DokTyp::FakturaKor,        true,  true,  true,  false},
    {DokTyp::FakturaUeKor,      true,  true,  true,  false},
    {DokTyp::FakturaMarzaKor,   true,  true,  true,  false},
    {DokTyp::FakturaNoVatKor,   true,  false, true,  false},
};
// clang-format on

// The catalogue's traits with the filing table's flags, built once.
struct TraitsTable {
    // Keyed by the integer code and left unchanged after construction, which keeps the references
    // handed out by TraitsOf valid.
    std::vector<std::pair<int, DokTypTraits>> rows;
    TraitsTable()
    {
        for (const auto& r : kTypes) {
            // Works on a copy, because the catalogue is constant.
            DokTypTraits t = r.traits;
            // The loop runs on after a match, so with two rows for one type the later would win.
            // FakturaNoVat, for example, ends with toJpkFa and toKsef true, toJpkV7 and
            // leftOutOfExports false.
            for (const auto& f : kFiling)
                if (r.typ == f.typ) {
                    t.toJpkFa = f.jpkFa;
                    t.toJpkV7 = f.jpkV7;
                    t.toKsef = f.ksef;
                    t.leftOutOfExports = f.leftOut;
                }
            rows.emplace_back(DokCode(r.typ), t);
        }
    }
};

} // namespace

// Returns a reference to static data, so callers may hold it without copying while the program
// runs. This is the way to get traits with the filing flags included.
const DokTypTraits& TraitsOf(int typ)
{
    // Shared answer for unknown codes: default traits, so callers need no null check. Use
    // IsDokTypKnown to tell this case apart.
    static const DokTypTraits none;
    // Built when first needed; the language guarantees a single construction even if several
    // threads arrive together.
    static const TraitsTable table;
    for (const auto& [code, traits] : table.rows)
        if (code == typ)
            return traits;
    return none;
}

// Checks the catalogue only; a known type may still have no filing row.
bool IsDokTypKnown(int typ)
{
    return find(typ) != nullptr;
}

QString DokTypName(int typ)
{
    const TypeRow* r = find(typ);
    // The table holds UTF-8 text with Polish letters, which a Latin-1 conversion would garble.
    return r ? QString::fromUtf8(r->name) : QString();
}

QString DokTypNewCaption(int typ)
{
    const TypeRow* r = find(typ);
    return r ? QString::fromUtf8(r->caption) : QString();
}

QString DokTypCode(int typ)
{
    const TypeRow* r = find(typ);
    return r ? QString::fromUtf8(r->code) : QString();
}

QString DokTypTitleKey(int typ)
{
    const TypeRow* r = find(typ);
    return r ? QString::fromUtf8(r->title) : QString();
}

// The title comes from DokLabel and can differ from the catalogue's key: FakturaVAT has the key
// "Faktura" there but takes the label "FakturaVat" here.
QString DokTypTitle(int typ)
{
    switch (DokTyp(typ)) {
    case DokTyp::FakturaVAT:
    case DokTyp::FakturaVATUE:
    case DokTyp::FakturaVATMOSS:
        return DokLabel(QStringLiteral("FakturaVat"));
    case DokTyp::FakturaNoVat:
        return DokLabel(QStringLiteral("Faktura"));
    case DokTyp::FakturaKor:
    case DokTyp::FakturaUeKor:
    case DokTyp::FakturaMarzaKor:
    case DokTyp::FakturaNoVatKor:
    case DokTyp::FakturaMOSSKor:
        return DokLabel(QStringLiteral("FakturaKor"));
    // Other types use their catalogue key, so Rachunek takes the label "Rachunek".
    default: {
        const QString key = DokTypTitleKey(typ);
        // An unknown type has an empty key, and the test keeps that from reaching DokLabel.
        return key.isEmpty() ? QString() : DokLabel(key);
    }
    }
}

// Tries the issued number first, then the file name, then the caption for a new document. The
// order matters: an issued document that also has a file is shown by type and number.
QString DokCaption(const TDokument& dok)
{
    if (dok.Wystawiony())
        return DokTypName(dok.DokTyp()) + QLatin1Char(' ') + dok.Numer();
    // Only the last part of the path is shown, without the folders.
    if (!dok.FileName().isEmpty())
        return QFileInfo(dok.FileName()).fileName();
    return DokTypNewCaption(dok.DokTyp());
}

QString DokCaptionNumFirst(const TDokument& dok)
{
    if (dok.Wystawiony())
        return dok.Numer() + QStringLiteral(" - ") + DokTypName(dok.DokTyp());
    // Without an issued number there is nothing to put first, so the ordinary caption serves.
    return DokCaption(dok);
}

// Same order of choices as DokCaption, but the type's words come from DokLabel instead of the
// catalogue.
QString DokCaptionLocal(const TDokument& dok)
{
    if (dok.Wystawiony())
        return DokTypTitle(dok.DokTyp()) + QLatin1Char(' ') + dok.Numer();
    if (!dok.FileName().isEmpty())
        return QFileInfo(dok.FileName()).fileName();
    // A new document gets the plain title here, not the "Nowy..." caption.
    return DokTypTitle(dok.DokTyp());
}

// Applying it again with the same status changes nothing, as no result is itself remapped. It
// can't be undone, though: FakturaMarza becomes FakturaNoVat for a seller who isn't a VAT payer,
// and switching back gives FakturaVAT.
int VatVariant(int typ, bool sellerIsVatPayer)
{
    if (!sellerIsVatPayer) {
        switch (DokTyp(typ)) {
        case DokTyp::Paragon: return DokCode(DokTyp::ParagonNoVat);
        case DokTyp::FakturaVAT:
        case DokTyp::FakturaVATUE:
        case DokTyp::FakturaMarza:
        case DokTyp::FakturaWewn:
        case DokTyp::FakturaVATMOSS:
        case DokTyp::FakturaPF:
        case DokTyp::FakturaPFMar:
            return DokCode(DokTyp::FakturaNoVat);
        // Types not listed, corrections among them, keep their code, and so does an unknown code.
        default: return typ;
        }
    }
    switch (DokTyp(typ)) {
    case DokTyp::ParagonNoVat: return DokCode(DokTyp::Paragon);
    // Both kinds meet in FakturaVAT, so whether the document began as a bill or an invoice is
    // lost.
    case DokTyp::Rachunek:
    case DokTyp::FakturaNoVat:
        return DokCode(DokTyp::FakturaVAT);
    default: return typ;
    }
}
