#pragma once

#include <QString>

class TDokument;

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
