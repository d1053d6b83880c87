#pragma once

#include <QString>

#include "document/money.h"

struct TCurrencyFormat;

// Label lookups the document classes make: the label set in force and the language tables.
QString DokLabel(const QString& key);
// A key of the table of one language index (0..6).
QString DokLangTable(int index, const QString& key);
// The table of the single language of an index: index + 1 for a bilingual one.
QString DokSingleLangTable(int index, const QString& key);
// Puts the labels of a language in force and tells which one is in force.
void DokLoadLabels(int index);
int DokLabelsIndex();
bool DokIsBilingual(int index);
QString DokLangCode(int index);
// The amount in words in a language, with the currency.
QString DokAmountInWords(const QString& currency, int index, Money amount);
// The same with the symbol of the given format rather than the format in force.
QString DokAmountInWords(const QString& currency, int index, Money amount, const TCurrencyFormat& format);
