#pragma once

#include <QString>

#include "document/money.h"

class TDokSprzedazy;

// Rules the JPK writers share.
namespace ExportRules {

// A country code as the EU VAT prefixes spell it ("GR" is "EL").
QString EuPrefix(QString code);
// A VAT invoice or its correction under the cash-accounting method.
bool CashAccounting(const TDokSprzedazy& d);
// The margin procedure of a margin invoice or its correction; -1 for other documents.
int MarginProcedure(const TDokSprzedazy& d);
// A value of the document in PLN.
Money Pln(const TDokSprzedazy& d, Money v);
// The current time as the JPK headers write it.
QString NowText();

inline const Money R23 = Money::fromRaw(2300);
inline const Money R8 = Money::fromRaw(800);
inline const Money R5 = Money::fromRaw(500);
inline const Money R4 = Money::fromRaw(400);
inline const Money R0 = Money();

} // namespace ExportRules
