#include "document/doclabels.h"

#include <utility>

#include "document/currencyformat.h"
#include "document/lang.h"
#include "document/words.h"

namespace {
// The label sets: one per language, each built once from the tables' generation it was built
// from, so that documents of different languages read one after another (an export) switch
// sets instead of building them again. Printing one document in another language switches
// (ChangeJezykTemp) and the caller switches back.
struct LabelSet {
    TLabels labels;
    quint64 generation = ~quint64(0);
};

LabelSet* sets()
{
    static LabelSet all[LangCount];
    return all;
}

// The set in force: every document reads its captions from here.
LabelSet*& current()
{
    static LabelSet* set = &sets()[0];
    return set;
}

const TLabels& labels()
{
    return current()->labels;
}
} // namespace

QString DokLabel(const QString& key)
{
    return labels().get(key);
}

QString DokLangTable(int index, const QString& key)
{
    return std::as_const(LangTables()).table(index).value(key);
}

QString DokSingleLangTable(int index, const QString& key)
{
    return std::as_const(LangTables()).table(SingleLanguage(index)).value(key);
}

void DokLoadLabels(int index)
{
    // An index outside the languages counts as the first one.
    LabelSet& set = sets()[index >= 0 && index < LangCount ? index : 0];
    const TLangTables& tables = std::as_const(LangTables());
    if (set.generation != tables.generation()) {
        set.labels.LoadLabels(index, tables);
        set.generation = tables.generation();
    }
    current() = &set;
}

int DokLabelsIndex()
{
    return labels().language();
}

bool DokIsBilingual(int index)
{
    return IsBilingual(index);
}

QString DokLangCode(int index)
{
    return LangCode(index);
}

QString DokAmountInWords(const QString& currency, int index, Money amount)
{
    return DokAmountInWords(currency, index, amount, CurrentCurrencyFormat());
}

QString DokAmountInWords(const QString& currency, int index, Money amount, const TCurrencyFormat& format)
{
    return AmountInWords(currency, index, amount, format.Symbol);
}
