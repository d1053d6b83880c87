/*
 * Checks how whole numbers are spelt in Polish, English, French and German, and how money amounts
 * are put into words, by comparing complete strings. Qt Test calls a slot ending in _data first to
 * fill a table, then runs the slot of the same name once per row, where QFETCH reads the columns
 * by name and type. Rows share no state, so they can be added or reordered freely. Numbers outside
 * 0 to MaxWordsNumber must end in a KvError, and the amount slots cover sign, rounding, fraction
 * and currency symbol on top of the number words.
 */
#include <QTest>

#include "document/kverror.h"
#include "document/money.h"
#include "document/words.h"

// Qt Test finds its tests among the private slots through the meta-object, so a function moved out
// of that section silently stops running.
class TestWords : public QObject {
    Q_OBJECT
private slots:
    // The noun after a group of three digits depends on the group: exactly 1 takes the singular
    // (tysiąc), a last digit of 2 to 4 takes the "few" form (tysiące) unless the group ends in 12
    // to 14, and the rest take the "many" form (tysięcy).
    void polish_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("words");
        // The LL suffix makes the value a qint64, as the column demands; a bare int would be
        // rejected at run time. The text literals become QString read as UTF-8, so this source has
        // to stay in that encoding.
        QTest::newRow("zero") << 0LL << "zero";
        QTest::newRow("one") << 1LL << "jeden";
        QTest::newRow("ten") << 10LL << "dziesięć";
        QTest::newRow("eleven") << 11LL << "jedenaście";
        QTest::newRow("nineteen") << 19LL << "dziewiętnaście";
        QTest::newRow("21") << 21LL << "dwadzieścia jeden";
        QTest::newRow("22") << 22LL << "dwadzieścia dwa";
        QTest::newRow("100") << 100LL << "sto";
        QTest::newRow("112") << 112LL << "sto dwanaście";
        QTest::newRow("1000") << 1000LL << "jeden tysiąc";
        QTest::newRow("1001") << 1001LL << "jeden tysiąc jeden";
        QTest::newRow("1234") << 1234LL << "jeden tysiąc dwieście trzydzieści cztery";
        QTest::newRow("2000 few") << 2000LL << "dwa tysiące";
        QTest::newRow("5000 many") << 5000LL << "pięć tysięcy";
        // 12 ends in 2 but is a teen, so it takes tysięcy, whereas 22 below takes tysiące.
        QTest::newRow("12000 teen is many") << 12000LL << "dwanaście tysięcy";
        QTest::newRow("14000 teen is many") << 14000LL << "czternaście tysięcy";
        // Ending in 1 isn't enough for the singular: 21 and 101 take the "many" form, only a group
        // equal to 1 gives tysiąc.
        QTest::newRow("21000 many") << 21000LL << "dwadzieścia jeden tysięcy";
        QTest::newRow("22000 few") << 22000LL << "dwadzieścia dwa tysiące";
        QTest::newRow("25000 many") << 25000LL << "dwadzieścia pięć tysięcy";
        QTest::newRow("100000 hundreds only") << 100000LL << "sto tysięcy";
        QTest::newRow("101000 one after hundred") << 101000LL << "sto jeden tysięcy";
        QTest::newRow("102000") << 102000LL << "sto dwa tysiące";
        QTest::newRow("522000") << 522000LL << "pięćset dwadzieścia dwa tysiące";
        QTest::newRow("999999") << 999999LL
                                << "dziewięćset dziewięćdziesiąt dziewięć tysięcy dziewięćset dziewięćdziesiąt dziewięć";
        // The thousands group is 000 here and leaves out both its number and its noun; printing
        // the noun alone would give "jeden milion tysięcy jeden".
        QTest::newRow("1000001") << 1000001LL << "jeden milion jeden";
        QTest::newRow("2000000") << 2000000LL << "dwa miliony";
        QTest::newRow("5001000") << 5001000LL << "pięć milionów jeden tysiąc";
        QTest::newRow("100000000") << 100000000LL << "sto milionów";
        QTest::newRow("999999999") << 999999999LL
                                   << "dziewięćset dziewięćdziesiąt dziewięć milionów dziewięćset dziewięćdziesiąt "
                                      "dziewięć tysięcy dziewięćset dziewięćdziesiąt dziewięć";
        QTest::newRow("1e9") << 1000000000LL << "jeden miliard";
        QTest::newRow("3e9") << 3000000000LL << "trzy miliardy";
        QTest::newRow("5e9 and one") << 5000000001LL << "pięć miliardów jeden";
        QTest::newRow("1e12") << 1000000000000LL << "jeden bilion";
        // The limit is 999 999 999 999 999, five full groups, so this row uses every scale noun at
        // once.
        QTest::newRow("largest") << MaxWordsNumber
                                 << "dziewięćset dziewięćdziesiąt dziewięć bilionów dziewięćset dziewięćdziesiąt "
                                    "dziewięć miliardów dziewięćset dziewięćdziesiąt dziewięć milionów dziewięćset "
                                    "dziewięćdziesiąt dziewięć tysięcy dziewięćset dziewięćdziesiąt dziewięć";
    }
    void polish()
    {
        QFETCH(qint64, n);
        QFETCH(QString, words);
        QCOMPARE(WordsPL(n), words);
    }

    // Groups are separated by commas, and "and" joins the part below one hundred to what precedes
    // it. No hyphen is used, so 21 is "twenty one".
    void english_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("words");
        QTest::newRow("zero") << 0LL << "zero";
        QTest::newRow("one") << 1LL << "one";
        QTest::newRow("ten") << 10LL << "ten";
        QTest::newRow("eleven") << 11LL << "eleven";
        QTest::newRow("nineteen") << 19LL << "nineteen";
        QTest::newRow("twenty") << 20LL << "twenty";
        QTest::newRow("21") << 21LL << "twenty one";
        QTest::newRow("100") << 100LL << "one hundred";
        QTest::newRow("110") << 110LL << "one hundred and ten";
        QTest::newRow("115") << 115LL << "one hundred and fifteen";
        QTest::newRow("1000") << 1000LL << "one thousand";
        // A last group below 100 is joined by "and" instead of a comma: 1001 has 1 left over. In
        // 2000100 further down the last group is 100, so the comma stays.
        QTest::newRow("1001 joined by and") << 1001LL << "one thousand and one";
        QTest::newRow("1234") << 1234LL << "one thousand, two hundred and thirty four";
        QTest::newRow("100001") << 100001LL << "one hundred thousand and one";
        QTest::newRow("1000000") << 1000000LL << "one million";
        QTest::newRow("1000001") << 1000001LL << "one million and one";
        QTest::newRow("2000100") << 2000100LL << "two million, one hundred";
        QTest::newRow("999999999") << 999999999LL
                                   << "nine hundred and ninety nine million, nine hundred and ninety nine "
                                      "thousand, nine hundred and ninety nine";
        // English uses the short scale, so 10^9 is a billion here, while the Polish and French
        // tables keep "bilion" and "billion" for 10^12.
        QTest::newRow("1e9") << 1000000000LL << "one billion";
        QTest::newRow("largest") << MaxWordsNumber
                                 << "nine hundred and ninety nine trillion, nine hundred and ninety nine billion, "
                                    "nine hundred and ninety nine million, nine hundred and ninety nine thousand, "
                                    "nine hundred and ninety nine";
    }
    void english()
    {
        QFETCH(qint64, n);
        QFETCH(QString, words);
        QCOMPARE(WordsEN(n), words);
    }

    // French has the most irregular tens: 70 to 79 build on soixante and 90 to 99 on quatre-vingt,
    // each plus 10 to 19, so 77 is 60 + 17 and 99 is 80 + 19.
    void french_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("words");
        QTest::newRow("zero") << 0LL << "zéro";
        QTest::newRow("one") << 1LL << "un";
        QTest::newRow("11") << 11LL << "onze";
        QTest::newRow("16") << 16LL << "seize";
        QTest::newRow("17") << 17LL << "dix-sept";
        QTest::newRow("21") << 21LL << "vingt et un";
        QTest::newRow("22") << 22LL << "vingt-deux";
        QTest::newRow("61") << 61LL << "soixante et un";
        QTest::newRow("70") << 70LL << "soixante-dix";
        // "et" joins 1 or 11 to the tens in 21, 61 and 71, but not in 81 and 91, which take a
        // hyphen.
        QTest::newRow("71") << 71LL << "soixante et onze";
        QTest::newRow("77") << 77LL << "soixante-dix-sept";
        // The plural s of quatre-vingts stays only when nothing follows within the group; 81 loses
        // it. The same goes for cents in 200 against 201.
        QTest::newRow("80") << 80LL << "quatre-vingts";
        QTest::newRow("81") << 81LL << "quatre-vingt-un";
        QTest::newRow("85") << 85LL << "quatre-vingt-cinq";
        QTest::newRow("90") << 90LL << "quatre-vingt-dix";
        QTest::newRow("91") << 91LL << "quatre-vingt-onze";
        QTest::newRow("99") << 99LL << "quatre-vingt-dix-neuf";
        QTest::newRow("100") << 100LL << "cent";
        QTest::newRow("101") << 101LL << "cent un";
        QTest::newRow("200") << 200LL << "deux cents";
        QTest::newRow("201") << 201LL << "deux cent un";
        QTest::newRow("280") << 280LL << "deux cent quatre-vingts";
        // A thousands group of 1 is plain "mille" without "un", also after a million as in
        // 1001000; a million does need "un".
        QTest::newRow("1000") << 1000LL << "mille";
        QTest::newRow("1001") << 1001LL << "mille un";
        QTest::newRow("1234") << 1234LL << "mille deux cent trente-quatre";
        QTest::newRow("2000") << 2000LL << "deux mille";
        QTest::newRow("21000") << 21000LL << "vingt et un mille";
        // Before mille, 80 and 200 drop their s, but before millions they keep it, as the 80000000
        // and 200000000 rows show. The group speller therefore has to know which scale word
        // follows.
        QTest::newRow("80000") << 80000LL << "quatre-vingt mille";
        QTest::newRow("200000") << 200000LL << "deux cent mille";
        QTest::newRow("1000000") << 1000000LL << "un million";
        QTest::newRow("1001000") << 1001000LL << "un million mille";
        QTest::newRow("2000000") << 2000000LL << "deux millions";
        QTest::newRow("80000000") << 80000000LL << "quatre-vingts millions";
        QTest::newRow("200000000") << 200000000LL << "deux cents millions";
        QTest::newRow("1e9") << 1000000000LL << "un milliard";
        QTest::newRow("3e9") << 3000000000LL << "trois milliards";
        QTest::newRow("1e12") << 1000000000000LL << "un billion";
        QTest::newRow("largest") << MaxWordsNumber
                                 << "neuf cent quatre-vingt-dix-neuf billions neuf cent quatre-vingt-dix-neuf "
                                    "milliards neuf cent quatre-vingt-dix-neuf millions neuf cent "
                                    "quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf";
    }
    void french()
    {
        QFETCH(qint64, n);
        QFETCH(QString, words);
        QCOMPARE(WordsFR(n), words);
    }

    // German runs the whole number together without spaces, units before tens, so any separator
    // between groups would fail these rows.
    void german_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("words");
        QTest::newRow("zero") << 0LL << "null";
        // The final 1 is "eins", but 1 turns into "ein" before hundert, tausend or und, and into
        // "eine" before Million, Milliarde and Billion.
        QTest::newRow("one") << 1LL << "eins";
        QTest::newRow("11") << 11LL << "elf";
        // 16 and 17 shorten their stems to sech and sieb, so they can't be built by adding zehn to
        // the unit word.
        QTest::newRow("16") << 16LL << "sechzehn";
        QTest::newRow("17") << 17LL << "siebzehn";
        QTest::newRow("18") << 18LL << "achtzehn";
        QTest::newRow("19") << 19LL << "neunzehn";
        QTest::newRow("21") << 21LL << "einundzwanzig";
        QTest::newRow("30") << 30LL << "dreißig";
        QTest::newRow("99") << 99LL << "neunundneunzig";
        QTest::newRow("100") << 100LL << "einhundert";
        QTest::newRow("101 ends in eins") << 101LL << "einhunderteins";
        QTest::newRow("111") << 111LL << "einhundertelf";
        QTest::newRow("1000") << 1000LL << "eintausend";
        QTest::newRow("1001") << 1001LL << "eintausendeins";
        QTest::newRow("1234") << 1234LL << "eintausendzweihundertvierunddreißig";
        // The group 101 ends in "eins" when it stands last, yet here it is followed by tausend and
        // must give "eintausend".
        QTest::newRow("101000") << 101000LL << "einhunderteintausend";
        QTest::newRow("1000000") << 1000000LL << "einemillion";
        QTest::newRow("1000001") << 1000001LL << "einemillioneins";
        QTest::newRow("2000000") << 2000000LL << "zweimillionen";
        // The feminine singular needs a group of exactly 1; 21 million keeps "ein" inside
        // einundzwanzig and takes the plural noun.
        QTest::newRow("21000000") << 21000000LL << "einundzwanzigmillionen";
        QTest::newRow("1e9") << 1000000000LL << "einemilliarde";
        QTest::newRow("2e9") << 2000000000LL << "zweimilliarden";
        QTest::newRow("1e12") << 1000000000000LL << "einebillion";
        QTest::newRow("3e12 and 5") << 3000000000005LL << "dreibillionenfünf";
    }
    void german()
    {
        QFETCH(qint64, n);
        QFETCH(QString, words);
        QCOMPARE(WordsDE(n), words);
    }

    void outOfRange_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<qint64>("n");
        // Several language codes are tried because the range must hold whichever speller is
        // chosen; the amount rows show 0 giving Polish, 2 German and 4 English.
        for (int lang : {0, 2, 4, 6}) {
            // One past the limit is 10^15, well inside 64 bits, so the sum itself can't overflow.
            QTest::addRow("lang %d above largest", lang) << lang << MaxWordsNumber + 1;
            QTest::addRow("lang %d negative", lang) << lang << -1LL;
        }
    }
    void outOfRange()
    {
        QFETCH(int, language);
        QFETCH(qint64, n);
        try {
            WordsForLanguage(language, n);
            // QFAIL leaves the slot at once, so a call that returns normally is never taken for a
            // pass.
            QFAIL("no error");
        } catch (const KvError& e) {
            QCOMPARE(e.message(), WordsRangeMessage());
        }
    }

    // The result is an optional "minus", the whole part in words, the symbol, then the fraction.
    // PLN spells its hundredths and adds gr, other currencies write them as digits over 100; the
    // currency decides this, not the language.
    void amount_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("words");
        QTest::newRow("PLN Polish") << "PLN" << 0 << "1234.56" << "zł"
                                    << "jeden tysiąc dwieście trzydzieści cztery zł pięćdziesiąt sześć gr";
        QTest::newRow("PLN negative") << "PLN" << 0 << "-12.30" << "zł" << "minus dwanaście zł trzydzieści gr";
        QTest::newRow("PLN whole") << "PLN" << 0 << "10.00" << "zł" << "dziesięć zł zero gr";
        QTest::newRow("PLN in English") << "PLN" << 4 << "2.01" << "zł" << "two zł one gr";
        // The fraction isn't padded: five cents read 5/100, not 05/100.
        QTest::newRow("EUR English cents only") << "EUR" << 3 << "0.05" << "€" << "zero € 5/100";
        QTest::newRow("EUR German bilingual") << "EUR" << 1 << "1.50" << "€" << "eins € 50/100";
        QTest::newRow("EUR German") << "EUR" << 2 << "21.00" << "€" << "einundzwanzig € 0/100";
        // The whole part is cut, not rounded: 80.99 stays at 80, and 99 goes to the fraction.
        QTest::newRow("EUR French negative") << "EUR" << 5 << "-80.99" << "€" << "minus quatre-vingts € 99/100";
        // Rounding to hundredths has to come before the split: 0.999 becomes 1.00. Split first, it
        // would give zero zł and 100 gr.
        QTest::newRow("rounded to grosze first") << "PLN" << 0 << "0.999" << "zł" << "jeden zł zero gr";
        // The sign is judged after rounding: -0.004 becomes 0.00 and loses its minus.
        QTest::newRow("rounds to zero, no minus") << "PLN" << 0 << "-0.004" << "zł" << "zero zł zero gr";
        QTest::newRow("no symbol uses the code") << "USD" << 4 << "3" << "" << "three USD 0/100";
        QTest::newRow("unknown language spells Polish") << "EUR" << 9 << "2" << "€" << "dwa € 0/100";
        // In hundredths this is 200000000010, too large for a 32-bit integer.
        QTest::newRow("billions") << "PLN" << 0 << "2000000000.10" << "zł" << "dwa miliardy zł dziesięć gr";
    }
    void amount()
    {
        QFETCH(QString, currency);
        QFETCH(int, language);
        QFETCH(QString, amount);
        QFETCH(QString, symbol);
        QFETCH(QString, words);
        QCOMPARE(AmountInWords(currency, language, Money::parse(amount), symbol), words);
    }

    // Every amount the money type can hold is spelt.
    void largestMoney()
    {
        // Integer division and multiplication clear the last two digits, turning
        // 9223372036854775807 into 9223372036854775800, a multiple of 100 just under the 64-bit
        // maximum.
        const Money most = Money::fromRaw(std::numeric_limits<std::int64_t>::max() / 100 * 100);
        // Only a non-empty result is required here; exact wording is left to the tables above.
        for (int lang = 0; lang < 7; ++lang)
            QVERIFY(!AmountInWords(QStringLiteral("PLN"), lang, most, QStringLiteral("zł")).isEmpty());
        QVERIFY(AmountInWords(QStringLiteral("PLN"), 0, -most, QStringLiteral("zł")).startsWith(QLatin1String("minus ")));
    }
};

// A core application without a GUI is enough, so the test runs without a display. The moc output
// is included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestWords)
#include "tst_words.moc"
