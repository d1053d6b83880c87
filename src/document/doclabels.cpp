#include "document/doclabels.h"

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
} // namespace

QString DokLabel(const QString& key)
{
    return labels().get(key);
}

QString DokLangTable(int index, const QString& key)
{
    return LangTables().table(index).value(key);
}

QString DokSingleLangTable(int index, const QString& key)
{
    return LangTables().table(SingleLanguage(index)).value(key);
}

void DokLoadLabels(int index)
{
    labels().LoadLabels(index);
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
