#pragma once

#include <QString>

#include "document/money.h"

// Numbers and amounts in words for the printed "amount due in words".
//
// Whole numbers from 0 up to MaxWordsNumber are spelt in every language; larger numbers (and
// negative ones) throw KvError with the message WordsRangeMessage(). The money type holds at
// most about 922 trillion units, so every amount a document can carry is spelt.

inline constexpr qint64 MaxWordsNumber = 999'999'999'999'999LL;
QString WordsRangeMessage();

// "jeden tysiąc dwieście trzydzieści cztery"; groups up to bilion (10^12).
QString WordsPL(qint64 n);
// "one thousand, two hundred and thirty four"; British usage with "and"; short-scale billion
// and trillion.
QString WordsEN(qint64 n);
// "mille deux cent trente-quatre"; traditional spelling, long-scale milliard and billion.
QString WordsFR(qint64 n);
// "eintausendzweihundertvierunddreißig"; one word, up to Billion (10^12).
QString WordsDE(qint64 n);

// Words of n in the words language of a document language index: 0 Polish, 1-2 German,
// 3-4 English, 5-6 French; any other index spells in Polish.
QString WordsForLanguage(int language, qint64 n);

// The amount with its fractional part in words, e.g. "jeden tysiąc dwieście trzydzieści cztery
// zł pięćdziesiąt sześć gr" or "zero € 5/100". The amount is first rounded to grosze, so the
// words always agree with the printed figure. `symbol` is the currency symbol of the number
// format in force (the caller puts the currency's format in force); when it is empty, the
// currency code stands in its place. PLN spells the grosze in words and ends in " gr"; every
// other currency writes the hundredths as "N/100". A negative amount begins with "minus ".
QString AmountInWords(const QString& currencyCode, int language, Money amount, const QString& symbol);
