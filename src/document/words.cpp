/*
 * Spells whole numbers in Polish, English, French and German, and builds the "amount in words"
 * text from them. Each public speller first checks the range and answers zero itself, because the
 * helpers give an empty string for zero. Polish, English and French split the number into groups
 * of three digits and spell them from the highest down, skipping empty groups; German recurses on
 * the number instead, since its words run together. AmountInWords rounds the amount, splits it
 * into whole units and hundredths, and picks the speller through WordsForLanguage.
 */
#include "document/words.h"

#include <array>

#include <QStringList>

#include "document/kverror.h"

namespace {

constexpr qint64 Thousand = 1000;

// Must run before any splitting: the limit of 15 digits is what fits the five groups of groupsOf,
// and a negative number would give negative remainders, which the spellers use as table indexes.
void checkRange(qint64 n)
{
    if (n < 0 || n > MaxWordsNumber)
        throw KvError(WordsRangeMessage(), QStringLiteral("number: %1").arg(n));
}

// Groups of three digits, lowest first (units, thousands, millions, ...).
std::array<int, 5> groupsOf(qint64 n)
{
    // 1234567 becomes {567, 234, 1, 0, 0}; unused high groups stay 0 and the spellers skip them.
    std::array<int, 5> g{};
    for (int &v : g) {
        v = static_cast<int>(n % Thousand);
        n /= Thousand;
    }
    return g;
}

// ---- Polish ----------------------------------------------------------------------------------

// Every Polish word carries one leading space; the result is trimmed at the end.
const char16_t* const plUnits[10] = {u"", u" jeden", u" dwa", u" trzy", u" cztery",
                                     u" pięć", u" sześć", u" siedem", u" osiem", u" dziewięć"};
// Indexed by the unit digit; one of these words replaces both the tens and the unit word.
const char16_t* const plTeens[10] = {u" dziesięć", u" jedenaście", u" dwanaście", u" trzynaście",
                                     u" czternaście", u" piętnaście", u" szesnaście",
                                     u" siedemnaście", u" osiemnaście", u" dziewiętnaście"};
// Entry 1 is blank because 10 to 19 come whole from plTeens.
const char16_t* const plTens[10] = {u"", u"", u" dwadzieścia", u" trzydzieści", u" czterdzieści",
                                    u" pięćdziesiąt", u" sześćdziesiąt", u" siedemdziesiąt",
                                    u" osiemdziesiąt", u" dziewięćdziesiąt"};
const char16_t* const plHundreds[10] = {u"", u" sto", u" dwieście", u" trzysta", u" czterysta",
                                        u" pięćset", u" sześćset", u" siedemset", u" osiemset",
                                        u" dziewięćset"};

// The three noun forms Polish needs after a number: "jeden tysiąc", "dwa tysiące", "pięć tysięcy".
// Each carries its own leading space, like the number words.
struct PlForms {
    const char16_t* one;
    const char16_t* few;
    const char16_t* many;
};
// Index by group: thousands, millions, billions (miliard), trillions (bilion).
const PlForms plGroups[4] = {
    {u" tysiąc", u" tysiące", u" tysięcy"},
    {u" milion", u" miliony", u" milionów"},
    {u" miliard", u" miliardy", u" miliardów"},
    {u" bilion", u" biliony", u" bilionów"},
};

// 215 gives " dwieście" + "" + " piętnaście": the blank tens entry lets the teen word stand for
// the last two digits.
QString plGroup(int g)
{
    const int h = g / 100;
    const int t = (g / 10) % 10;
    const int u = g % 10;
    return QString::fromUtf16(plHundreds[h]) + QString::fromUtf16(plTens[t]) +
           QString::fromUtf16(t == 1 ? plTeens[u] : plUnits[u]);
}

// Chooses the noun form from the last two digits, and from the hundreds where these are 00 or 01.
// The tests run in rising order, each relying on the earlier ones having returned.
QString plSuffix(int g, const PlForms& forms)
{
    const int h = g / 100;
    const int v = g % 100;
    const int u = g % 10;
    if (v == 0)
        return h > 0 ? QString::fromUtf16(forms.many) : QString();
    // Only a bare 1 takes the singular: 1 gives "jeden tysiąc", but 101 gives "sto jeden tysięcy".
    if (v == 1)
        return QString::fromUtf16(h > 0 ? forms.many : forms.one);
    if (v <= 4)
        return QString::fromUtf16(forms.few);
    // Covers 5 to 21, so 12 to 14 take the "many" form although they end in 2 to 4.
    if (v <= 21)
        return QString::fromUtf16(forms.many);
    // From 22 up the unit digit decides: 23 gives "tysiące", 25 and 31 give "tysięcy".
    return QString::fromUtf16(u >= 2 && u <= 4 ? forms.few : forms.many);
}

// ---- English ---------------------------------------------------------------------------------

const char* const enOnes[10] = {"", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
const char* const enTeens[10] = {"ten", "eleven", "twelve", "thirteen", "fourteen",
                                 "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const enTens[10] = {"", "ten", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
const char* const enGroups[5] = {"", " thousand", " million", " billion", " trillion"};

QString enGroup(int g)
{
    const int h = g / 100;
    const int r = g % 100;
    QString rest;
    // 10 is not handled here: it takes "ten" from enTens and a blank unit, and the trim below
    // removes the space left between them.
    if (r >= 11 && r <= 19) {
        rest = QLatin1String(enTeens[r - 10]);
    } else {
        rest = QLatin1String(enOnes[r % 10]);
        if (r / 10 != 0)
            rest = QLatin1String(enTens[r / 10]) + QLatin1Char(' ') + rest;
        rest = rest.trimmed();
    }
    if (h == 0)
        return rest;
    // "and" joins the hundreds to what follows: 234 gives "two hundred and thirty four". For 200
    // the rest is empty and the final trim drops the trailing space.
    if (!rest.isEmpty())
        rest = QStringLiteral("and ") + rest;
    return (QLatin1String(enOnes[h]) + QStringLiteral(" hundred ") + rest).trimmed();
}

// ---- French ----------------------------------------------------------------------------------

const char16_t* const frUnits[10] = {u"", u"un", u"deux", u"trois", u"quatre", u"cinq", u"six", u"sept", u"huit", u"neuf"};
const char16_t* const frTeens[10] = {u"dix", u"onze", u"douze", u"treize", u"quatorze",
                                     u"quinze", u"seize", u"dix-sept", u"dix-huit", u"dix-neuf"};
// Stops at sixty because 70 to 99 are built on "soixante" and "quatre-vingt" in frGroup.
const char16_t* const frTens[7] = {u"", u"dix", u"vingt", u"trente", u"quarante", u"cinquante", u"soixante"};

// One group 1..999. `endsNumeral` is false when the group is followed by "mille": "vingt" and
// "cent" take their plural s only when nothing (or a noun such as million) follows them.
QString frGroup(int g, bool endsNumeral)
{
    const int h = g / 100;
    const int r = g % 100;
    const int t = r / 10;
    const int u = r % 10;
    QString rest;
    if (r == 0) {
        // nothing
    } else if (r < 10) {
        rest = QString::fromUtf16(frUnits[u]);
    } else if (r < 20) {
        rest = QString::fromUtf16(frTeens[u]);
    } else if (t < 7) {
        rest = QString::fromUtf16(frTens[t]);
        // 21 gives "vingt et un", 22 gives "vingt-deux", and 20 adds nothing.
        if (u == 1)
            rest += QStringLiteral(" et un");
        else if (u > 1)
            rest += QLatin1Char('-') + QString::fromUtf16(frUnits[u]);
    } else if (t == 7) {
        // The seventies count on from sixty with the teens: 70 is "soixante-dix", 71 "soixante et
        // onze", 75 "soixante-quinze".
        rest = QStringLiteral("soixante");
        rest += u == 1 ? QStringLiteral(" et onze") : QLatin1Char('-') + QString::fromUtf16(frTeens[u]);
    } else if (r == 80) {
        // Must come before the general eighties branch, which would leave a dangling hyphen for
        // 80. The plural s falls away before "mille": 80 is "quatre-vingts", 80000 "quatre-vingt
        // mille".
        rest = endsNumeral ? QStringLiteral("quatre-vingts") : QStringLiteral("quatre-vingt");
    } else if (t == 8) {
        rest = QStringLiteral("quatre-vingt-") + QString::fromUtf16(frUnits[u]);
    } else {
        // Only the nineties reach this branch: 90 is "quatre-vingt-dix", 91 "quatre-vingt-onze",
        // with no "et".
        rest = QStringLiteral("quatre-vingt-") + QString::fromUtf16(frTeens[u]);
    }
    if (h == 0)
        return rest;
    QString hundreds;
    // A single hundred takes no "un" before it. Several take the s only when they end the numeral:
    // 200 is "deux cents", 201 "deux cent un", 200000 "deux cent mille".
    if (h == 1)
        hundreds = QStringLiteral("cent");
    else
        hundreds = QString::fromUtf16(frUnits[h]) + (r == 0 && endsNumeral ? QStringLiteral(" cents") : QStringLiteral(" cent"));
    return rest.isEmpty() ? hundreds : hundreds + QLatin1Char(' ') + rest;
}

// ---- German ----------------------------------------------------------------------------------

const char16_t* const deSmall[18] = {u"", u"ein", u"zwei", u"drei", u"vier", u"fünf", u"sechs",
                                     u"sieben", u"acht", u"neun", u"zehn", u"elf", u"zwölf",
                                     u"dreizehn", u"vierzehn", u"fünfzehn", u"sechzehn", u"siebzehn"};
const char16_t* const deTens[10] = {u"", u"", u"zwanzig", u"dreißig", u"vierzig",
                                    u"fünfzig", u"sechzig", u"siebzig", u"achtzig", u"neunzig"};

struct DeLarge {
    qint64 value;
    const char16_t* one;   // "eine million"
    const char16_t* name;  // "million"
    const char16_t* plural; // appended when more than one
};
// Must stay in falling order: deWords takes the first entry that fits, so a smaller one placed
// first would swallow the larger numbers.
const DeLarge deLarge[3] = {
    {1'000'000'000'000LL, u"eine", u"billion", u"en"},
    {1'000'000'000LL, u"eine", u"milliarde", u"n"},
    {1'000'000LL, u"eine", u"million", u"en"},
};

// Spells n as one unbroken word by recursing on the count in front of each unit and on the
// remainder. 1234 becomes "ein" + "tausend" + deWords(234), which adds "zweihundert" and
// "vierunddreißig".
QString deWords(qint64 n)
{
    // A zero remainder adds nothing, so 200 stays "zweihundert". The word for zero itself comes
    // from WordsDE.
    if (n <= 0)
        return {};
    // The table runs to 17 because "sechzehn" and "siebzehn" shorten their stems; 18 and 19 are
    // regular and are composed below.
    if (n <= 17)
        return QString::fromUtf16(deSmall[n]);
    if (n <= 19)
        return QString::fromUtf16(deSmall[n - 10]) + QStringLiteral("zehn");
    if (n <= 99) {
        const QString tens = QString::fromUtf16(deTens[n / 10]);
        if (n % 10 == 0)
            return tens;
        // Units precede tens in German: 34 is "vier" + "und" + "dreißig".
        return QString::fromUtf16(deSmall[n % 10]) + QStringLiteral("und") + tens;
    }
    if (n <= 999)
        return deWords(n / 100) + QStringLiteral("hundert") + deWords(n % 100);
    if (n <= 999'999)
        return deWords(n / 1000) + QStringLiteral("tausend") + deWords(n % 1000);
    for (const DeLarge& l : deLarge) {
        if (n >= l.value) {
            const qint64 count = n / l.value;
            // These nouns are feminine, so a count of one is "eine" where deWords would give
            // "ein": 1000000 is "einemillion", 2000000 "zweimillionen".
            QString s = count == 1 ? QString::fromUtf16(l.one) : deWords(count);
            s += QString::fromUtf16(l.name);
            if (count > 1)
                s += QString::fromUtf16(l.plural);
            return s + deWords(n % l.value);
        }
    }
    return {};
}

} // namespace

QString WordsRangeMessage()
{
    return QStringLiteral("Can't express more than 999,999,999,999,999 in words");
}

QString WordsPL(qint64 n)
{
    checkRange(n);
    if (n == 0)
        return QStringLiteral("zero");
    const auto g = groupsOf(n);
    QString out;
    for (int i = 4; i >= 1; --i) {
        if (g[i] == 0)
            continue;
        // plGroups has no entry for the units group, so group i uses entry i - 1. The units are
        // added after the loop without a noun.
        out += plGroup(g[i]) + plSuffix(g[i], plGroups[i - 1]);
    }
    out += plGroup(g[0]);
    return out.trimmed();
}

QString WordsEN(qint64 n)
{
    checkRange(n);
    if (n == 0)
        return QStringLiteral("zero");
    const auto g = groupsOf(n);
    QString out;
    for (int i = 4; i >= 0; --i) {
        if (g[i] == 0)
            continue;
        // The first group written takes no separator, so 5 is just "five", while 1000001 is "one
        // million and one".
        if (!out.isEmpty()) {
            // British usage: a last group below a hundred is joined by "and" ("one thousand and
            // one"), any other by a comma.
            out += (i == 0 && g[0] < 100) ? QStringLiteral(" and ") : QStringLiteral(", ");
        }
        out += enGroup(g[i]) + QLatin1String(enGroups[i]);
    }
    return out;
}

QString WordsFR(qint64 n)
{
    checkRange(n);
    if (n == 0)
        return QStringLiteral("zéro");
    // The first two entries are blank because units carry no noun and "mille" is written by its
    // own branch.
    static const char* const nouns[5] = {"", "", "million", "milliard", "billion"};
    const auto g = groupsOf(n);
    QStringList parts;
    for (int i = 4; i >= 0; --i) {
        const int v = g[i];
        if (v == 0)
            continue;
        if (i == 1) {
            // "mille" is invariable and takes no "un" before it.
            parts << (v == 1 ? QStringLiteral("mille") : frGroup(v, false) + QStringLiteral(" mille"));
        } else if (i >= 2) {
            // A noun follows here, so "cents" keeps its s, and the noun turns plural above one:
            // "un million", "deux cents millions".
            parts << frGroup(v, true) + QLatin1Char(' ') + QLatin1String(nouns[i]) + (v > 1 ? QStringLiteral("s") : QString());
        } else {
            parts << frGroup(v, true);
        }
    }
    return parts.join(QLatin1Char(' '));
}

QString WordsDE(qint64 n)
{
    checkRange(n);
    if (n == 0)
        return QStringLiteral("null");
    // A number ending in a lone one ends in "eins": "einhunderteins", not "einhundertein".
    QString s = deWords(n);
    // Tests the last two digits, not the last one: 1 and 101 get the s, while 11 is "elf" and 21
    // ends in "zwanzig".
    if (n % 100 == 1)
        s += QLatin1Char('s');
    return s;
}

QString WordsForLanguage(int language, qint64 n)
{
    switch (language) {
    case 1:
    case 2: return WordsDE(n);
    case 3:
    case 4: return WordsEN(n);
    case 5:
    case 6: return WordsFR(n);
    default: return WordsPL(n);
    }
}

QString AmountInWords(const QString& currencyCode, int language, Money amount, const QString& symbol)
{
    // After rounding, the raw value is a whole number of hundredths, so this division loses
    // nothing.
    const std::int64_t grosze = RoundToGrosz(amount).raw() / (Money::Scale / 100);
    // The sign is taken off before splitting, since / and % on a negative number would give
    // negative parts. -1234.56 becomes 123456, then 1234 and 56. The test uses the rounded value,
    // so an amount that rounds to zero gets no "minus".
    const bool negative = grosze < 0;
    const std::int64_t abs = negative ? -grosze : grosze;
    const qint64 whole = abs / 100;
    const int fraction = static_cast<int>(abs % 100);

    QString out = negative ? QStringLiteral("minus ") : QString();
    out += WordsForLanguage(language, whole);
    out += QLatin1Char(' ') + (symbol.isEmpty() ? currencyCode : symbol) + QLatin1Char(' ');
    // The code decides this, not the symbol, so the ending doesn't depend on which symbol the
    // caller passes.
    if (currencyCode == QLatin1String("PLN"))
        out += WordsForLanguage(language, fraction) + QStringLiteral(" gr");
    else
        out += QString::number(fraction) + QStringLiteral("/100");
    return out;
}
