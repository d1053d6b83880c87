#include "document/doclabels.h"

#include <utility>

#include "document/currencyformat.h"
#include "document/lang.h"
#include "document/words.h"

namespace {
// The label set in force: every document reads its captions from here, so printing one
// document in another language reloads it (ChangeJezykTemp) and the caller restores it.
TLabels& labels()
{
    static TLabels set;
    return set;
}

// The tables' generation the set was built from; every document object asks for its language,
// and the set is built again only when that or the tables changed.
quint64& labelsGeneration()
{
    static quint64 generation = ~quint64(0);
    return generation;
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
    const TLangTables& tables = std::as_const(LangTables());
    if (labelsGeneration() == tables.generation() && labels().language() == index)
        return;
    labels().LoadLabels(index, tables);
    labelsGeneration() = tables.generation();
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
