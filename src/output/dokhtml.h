#pragma once

#include <QString>

#include "document/printmode.h"

class TDokSprzedazy;
struct TLayoutSettings;

// A document as one self-contained HTML page (no pictures, styles in the head) with the
// content and order of its printout: place and dates, title, parties, the goods tables of its
// language copies with the VAT summary, amount due and payment block, contract texts,
// signatures, remarks and the seller's information. Every text of the document is escaped,
// so a name holding "<", "&" or quotes shows as typed and cannot add markup.
//
// The document's print mode is set to `printMode` and its currency's number formats are in
// force while the page is built; both are restored however it ends. Lines end with CR LF.
QString MakeDokHtml(TDokSprzedazy& dok, TPrintMode printMode, const TLayoutSettings& settings);

// Writes `html` to `path` as UTF-8, with a byte-order mark when asked. Throws KvError.
void SaveHtmlFile(const QString& path, const QString& html, bool withBom);
