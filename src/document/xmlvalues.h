#pragma once

#include <QDate>
#include <QString>

#include "document/money.h"

// Value forms of the document file: escaping, booleans, integers, decimals and dates.

// The "zero date" (no date) of the document model: 1899-12-30.
QDate ZeroDate();
bool IsZeroDate(const QDate& d); // null dates count as zero too

// The decimal separator of the number format in force; the złoty's comma unless a currency
// format has been put in force.
QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);

// & < > and " become entities; the apostrophe is kept.
QString XmlEscape(const QString& text);
// & < > only (text settings of a document).
QString XmlEscapeNoQuotes(const QString& text);

// "1"/"0".
inline QString BoolToXml(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
// Accepts yes/true/on/tak/prawda/1 and no/false/off/nie/fałsz/0/empty, trimmed, any case.
bool XmlToBool(const QString& text);
int XmlToInt(const QString& text);
// Full stop or comma as separator, then four places.
Money XmlToMoney(const QString& text);
double XmlToDouble(const QString& text);
// yyyy-mm-dd with "-"; throws on any other form.
QDate XmlToDate(const QString& text);

// Fixed notation in the separator in force.
QString MoneyToXml(Money value, int decimals = 4);
QString DoubleToXml(double value, int decimals = 4);
// yyyy-mm-dd, the zero date for none.
QString DateToXml(const QDate& d);
