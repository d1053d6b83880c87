#pragma once

#include <initializer_list>

#include <QString>

class TDokument;

// Type codes as stored in the database and in document files; the numbers never change.
enum class DokTyp {
    Sprzedazy = 0, // plain sales document, also "no type" in a damaged file
    Kosztorys = 1,
    Zamowienie = 2,
    KosztorysNoVat = 3,
    Paragon = 10,
    ParagonNoVat = 11,
    Rachunek = 20,
    FakturaNoVat = 22,
    FakturaVAT = 30,
    FakturaVATUE = 31,
    FakturaMarza = 32,
    FakturaWewn = 34,
    FakturaVATMOSS = 35,
    FakturaPF = 40,
    FakturaPFNoVat = 41,
    FakturaPFMar = 42,
    NotaKsiegowa = 50,
    UmowaKS = 60,
    Magazynowy = 100, // warehouse document, not a sales document
    TymWZ = 199,
    RachunekKor = 220,
    FakturaKor = 230,
    FakturaUeKor = 231,
    FakturaMarzaKor = 232,
    FakturaNoVatKor = 233,
    FakturaMOSSKor = 235,
};

constexpr bool IsDokTyp(int typ, DokTyp t)
{
    return typ == static_cast<int>(t);
}

// The stored code of a type.
constexpr int DokCode(DokTyp t)
{
    return static_cast<int>(t);
}

// Corrections have the codes from 200 on, every other document type lies below.
constexpr bool IsKorektaTyp(int typ)
{
    return typ >= 200;
}

// Whether `typ` is one of `types`.
constexpr bool IsDokTypIn(int typ, std::initializer_list<DokTyp> types)
{
    for (DokTyp t : types)
        if (typ == static_cast<int>(t))
            return true;
    return false;
}

// What a type implies, one flag per rule. Some flags look alike but differ by a type or two;
// each keeps the set its rule has always used.
struct DokTypTraits {
    bool hasPayments = false;                // payment form, payment rows and the printed payment block
    bool needsBuyer = false;                 // issuing requires the buyer's name and address
    bool reducesStock = false;               // issuing takes the goods off stock
    bool correctable = false;                // the window offers a correction of the issued document
    bool vatPayerOnly = false;               // a seller who is not a VAT payer issues another type instead
    bool reverseChargeAllowed = false;       // the reverse-charge choice is remembered for new documents
    bool newTakesReverseCharge = false;      // a new document starts with the remembered reverse charge
    bool buyerCountryStartsEmpty = false;    // the buyer is abroad, so the seller's country is no default
    bool intraEu = false;                    // intra-EU supply: buyer's EU VAT number, no VAT charged
    bool moss = false;                       // buyer in another EU country, VAT of the buyer's country
    bool vatLayout = false;                  // printout with the net, VAT-rate and VAT columns
    bool printsSaleDate = false;             // printout may carry the sale or delivery date
    bool printsThreeParties = false;         // printout adds the receiver beside seller and buyer
    bool receiptMayOmitBuyer = false;        // the DokParagonBezNabywcy setting applies
    bool swapsPartyColumns = false;          // the business is the receiving side: columns change places
    bool symbolSaysNoVat = false;            // automatic numbering symbol ends with "(bez VAT)"

    // Choices of the document settings window.
    bool salesMarksEditable = false;         // mail-order sale and buyer-seller relations can be ticked
    bool salesMarksShown = false;            // those marks are shown as stored (the sales above and their corrections)
    bool editsSaleDate = false;              // the sale date and continuous sale can be edited

    // Where a type's documents are filed (set from the filing table beside the catalogue).
    bool toJpkFa = false;                    // goes to the JPK_FA invoice file
    bool toJpkV7 = false;                    // goes to the sales register of JPK_V7M/K
    bool toKsef = false;                     // the law sends it to the national e-invoice system
    bool leftOutOfExports = false;           // no sale: estimates, orders, two proforma kinds, notes, contracts
};

// The traits of a type code; a code not in the catalogue has none set.
const DokTypTraits& TraitsOf(int typ);

// The catalogue of document types: type code in, names out. Codes not in the catalogue give an
// empty text.
QString DokTypName(int typ);        // "Faktura", used in files and lists
QString DokTypNewCaption(int typ);  // "Nowa faktura"
QString DokTypCode(int typ);        // "F"
QString DokTypTitleKey(int typ);    // label key of the printed title ("Faktura")
QString DokTypTitle(int typ);       // title in the language in force, for lists and e-mails
bool IsDokTypKnown(int typ);

// "Faktura 12/2026" for an issued document; the file name or the new-document caption otherwise.
QString DokCaption(const TDokument& dok);
QString DokCaptionNumFirst(const TDokument& dok);
QString DokCaptionLocal(const TDokument& dok);

// The type to offer for a new document according to the seller's VAT status.
int VatVariant(int typ, bool sellerIsVatPayer);
