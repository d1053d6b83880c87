/*
 * Turns the bytes of a goods sheet into lines of a document in three steps that the caller runs in
 * order: decoding to text, parsing into TCsvLine records, and appending those to a TTowary.
 * Parsing keeps its results in a local list and throws on the first bad row, so the document is
 * touched only after the whole sheet has been read.
 */
#include "document/csvlines.h"

#include <QStringDecoder>

#include "document/kverror.h"
#include "document/textutils.h"
#include "document/towar.h"

QString DecodeCsvText(const QByteArray& bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    // Stateless makes a sequence cut off at the end of the data count as an error instead of being
    // held for a later call, so such bytes go on to the Windows-1250 attempt.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(b);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1250("windows-1250");
    if (cp1250.isValid())
        return cp1250(b);
    return QString::fromLatin1(b);
}

namespace {

enum Column { Symbol, Nazwa, CenaB, CenaN, Ilosc, Stawka, Jednostka, ColumnCount };

int columnOf(const QString& header)
{
    const QString h = header.trimmed().toLower();
    if (h == QLatin1String("kod") || h == QLatin1String("symbol"))
        return Symbol;
    if (h == QLatin1String("nazwa"))
        return Nazwa;
    if (h == QLatin1String("cena brutto") || h == QLatin1String("cena jedn. brutto"))
        return CenaB;
    // Must come after the gross headings: they also start with "cena" and would be taken for the
    // net column here.
    if (h.startsWith(QLatin1String("cena")))
        return CenaN;
    if (h == QStringLiteral("ilość"))
        return Ilosc;
    if (h == QLatin1String("stawka vat") || h == QLatin1String("stawka") || h == QLatin1String("vat"))
        return Stawka;
    if (h == QLatin1String("jednostka") || h == QLatin1String("jednostka miary") || h == QLatin1String("j.m."))
        return Jednostka;
    return -1;
}

[[noreturn]] void badRow(int lineNo, const QString& why)
{
    throw KvError(QStringLiteral("Błąd w wierszu %1 pliku CSV: %2 Nie zaimportowano żadnej pozycji.").arg(lineNo).arg(why),
                  QStringLiteral("csv row %1").arg(lineNo));
}

Money number(const QString& value, int lineNo, const QString& what)
{
    bool ok = false;
    const Money m = Money::fromInput(value, &ok);
    // The two-argument arg() fills both places in one pass, so a "%2" typed in the cell is not
    // mistaken for a placeholder.
    if (!ok)
        badRow(lineNo, QStringLiteral("wartość %1 w kolumnie \"%2\" nie jest liczbą.").arg(QuoteForMessage(value), what));
    return m;
}

} // namespace

QList<TCsvLine> ParseCsvLines(const QString& text)
{
    QList<TCsvLine> out;
    const QStringList rows = text.split(QLatin1Char('\n'));
    int cols[ColumnCount];
    std::fill(std::begin(cols), std::end(cols), -1);
    bool header = true;
    for (int r = 0; r < rows.size(); ++r) {
        const int lineNo = r + 1;
        const QStringList raw = rows[r].split(QLatin1Char(';'));
        QStringList values;
        // Escapes are decoded after the split, so a character they produce cannot open a new
        // column.
        for (const QString& v : raw)
            values << DecodeSlashEscapes(v).trimmed();
        if (header) {
            for (int i = 0; i < values.size(); ++i) {
                const int c = columnOf(values[i]);
                // The first of two headings with the same meaning wins: with "kod;symbol" the
                // symbol is read from column 0.
                if (c >= 0 && cols[c] < 0)
                    cols[c] = i;
            }
            header = false;
            if (cols[Nazwa] < 0)
                badRow(lineNo, QStringLiteral("brak kolumny \"Nazwa\"."));
            continue;
        }
        bool empty = true;
        for (const QString& v : values)
            if (!v.isEmpty())
                empty = false;
        if (empty)
            continue;
        // A column absent from the header and a row too short to reach it both read as empty,
        // which leaves the default of TCsvLine in place.
        auto at = [&](int c) { return cols[c] >= 0 && cols[c] < values.size() ? values[cols[c]] : QString(); };
        TCsvLine line;
        line.Symbol = at(Symbol);
        line.Nazwa = at(Nazwa);
        // Chosen from the header for the whole sheet: with both price columns present the gross
        // one is used, and the net one is not consulted even where the gross cell is empty.
        const int priceCol = cols[CenaB] >= 0 ? CenaB : CenaN;
        line.IsCenaBrutto = priceCol == CenaB;
        if (!at(priceCol).isEmpty())
            line.Cena = number(at(priceCol), lineNo, QStringLiteral("Cena"));
        if (!at(Ilosc).isEmpty())
            line.Ilosc = number(at(Ilosc), lineNo, QStringLiteral("Ilość")).toDouble();
        if (!at(Stawka).isEmpty()) {
            QString s = at(Stawka);
            // The sign is noted before it is removed because it forces the division even for small
            // values: "0,5%" is raw 5000, then 50, which is 0.005.
            const bool percent = s.endsWith(QLatin1Char('%'));
            s.remove(QLatin1Char('%'));
            Money v = number(s, lineNo, QStringLiteral("Stawka VAT"));
            // "23" and "23%" mean 23 %, "0,23" too; the negative codes stay as they are.
            if (percent || v > Money::fromUnits(1))
                v = Money::fromRaw(v.raw() / 100);
            if (!VatCode::isLineRate(v))
                badRow(lineNo, VatCode::lineRateError(v) + QLatin1Char('.'));
            line.StawkaVat = v;
        }
        if (!at(Jednostka).isEmpty())
            line.JM = at(Jednostka);
        // Gathers the gaps so that one message names them together. A quantity or price typed as 0
        // counts as missing too.
        QStringList missing;
        if (line.Nazwa.isEmpty())
            missing << QStringLiteral("nazwy");
        if (line.Ilosc == 0)
            missing << QStringLiteral("ilości");
        if (line.Cena.isZero())
            missing << QStringLiteral("ceny");
        if (!missing.isEmpty())
            badRow(lineNo, QStringLiteral("brak %1.").arg(missing.join(QStringLiteral(", "))));
        out << line;
    }
    return out;
}

void AddCsvLines(TTowary& list, const QList<TCsvLine>& lines)
{
    // The arguments go by position, and several neighbours share a type, so a swapped pair would
    // still compile.
    for (const TCsvLine& l : lines)
        list.NewTowar(l.Symbol, l.Nazwa, QString(), QString(), l.JM, QString(), QString(), -1, l.Ilosc, l.Cena,
                      l.IsCenaBrutto, false, 0, l.StawkaVat, Money(), -1, Money(), QString(), QString(), QDate(),
                      Money(), false);
}
