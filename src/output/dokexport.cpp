/*
 * Holds the text and number formatting of the exports, the proposed file name and the checks on a
 * JPK_V7 period. The two checks return a message to show, or an empty string when all is well, and
 * do not throw. JpkV7VariantError looks only at the end date and does not test that it is valid;
 * ExportPeriodError does, so the two complement each other.
 */
#include "output/dokexport.h"

#include "document/doktypes.h"
#include "document/xmlvalues.h"
#include "output/export/exporter.h"
#include "output/jpkv7forms.h"

namespace ExportText {

QString XmlText(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    // Works on single UTF-16 units, and surrogates are not in the dropped ranges, so characters
    // written as a pair come through whole. Tabs and line breaks are kept.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Characters XML 1.0 cannot hold would make the whole file unreadable.
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF)
            continue;
        kept += c;
    }
    return XmlEscape(kept);
}

QString ReplaceLineBreaks(const QString& text, const QString& replacement)
{
    const QString repl = replacement.isEmpty() ? QStringLiteral("\r\n") : replacement;
    QString out;
    out.reserve(text.size());
    // CR LF CR LF counts as two breaks, and so does LF LF, because only two different characters
    // are taken together.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A pair of different break characters is one break.
            if (i + 1 < text.size() && (text[i + 1] == QLatin1Char('\r') || text[i + 1] == QLatin1Char('\n'))
                && text[i + 1] != c)
                ++i;
            out += repl;
        } else {
            out += c;
        }
    }
    return out;
}

QString Amount2(Money value)
{
    return RoundToGrosz(value).toString(2);
}

QString Shortest(Money value)
{
    // The four fixed decimals ensure there is a point to stop at: "100.0000" shrinks to "100." and
    // then "100", never to "1".
    QString s = value.toString(4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString Quantity(double value)
{
    // Six decimals hide binary noise: 0.1 + 0.2 comes out as "0.3". A tiny negative value prints
    // as "-0.000000" and would end as "-0", hence the last test.
    QString s = QString::number(value, 'f', 6);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString NipNumber(const QString& nip)
{
    QString n;
    for (const QChar c : nip)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            n += c.toUpper();
    // Runs after the filter, so "PL 123-45" and "pl12345" both give "12345". Only two letters go:
    // "ATU123" becomes "U123".
    if (n.size() >= 2 && n[0].isLetter() && n[1].isLetter())
        n = n.mid(2);
    return n;
}

} // namespace ExportText

bool IsExportedSalesType(int dokTyp)
{
    return !TraitsOf(dokTyp).leftOutOfExports;
}

QString ExportFileName(const TExportParams& p)
{
    const TExportFormat& format = ExportFormatOf(p.FileType);
    QString base = format.namePrefix + p.FromDate.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-')
                   + p.ToDate.toString(QStringLiteral("yyyyMMdd"));
    if (!p.DokCurrency.isEmpty())
        base += QLatin1Char('_') + p.DokCurrency;
    return base + QLatin1Char('.') + format.extension;
}

TDokExport::TDokExport(QSqlDatabase db, std::shared_ptr<TDokServices> services) : m_db(db), m_services(std::move(services)) {}

QString TDokExport::SystemName()
{
    return QStringLiteral("kalVERO 2 wer. 2.0");
}

int JpkV7Variant(const TExportParams& p)
{
    // A forced variant is returned unchecked; JpkV7VariantError is what refuses numbers outside 1
    // to 3.
    return p.JpkVariant != 0 ? p.JpkVariant : JpkV7VariantOfPeriod(p.ToDate);
}

QString JpkV7VariantError(const TExportParams& p)
{
    if (p.FileType != TExportFileType::JpkV7M && p.FileType != TExportFileType::JpkV7K)
        return {};
    const int variant = JpkV7Variant(p);
    if (variant < 1 || variant > 3)
        return QStringLiteral("Nieznany wariant pliku JPK_V7: %1 (dostępne: 1, 2, 3).").arg(variant);
    const TJpkV7Form& f = JpkV7Form(p.FileType == TExportFileType::JpkV7K, variant);
    const int year = p.ToDate.year();
    // arg() fills the lowest marker still left, so the values follow the marker numbers and not
    // their order in the sentence. A last year of 9999 stands for a form with no end, whose
    // message names only the first year.
    if (year < f.FirstYear || year > f.LastYear)
        return (f.LastYear == 9999 ? QStringLiteral("Plik %1 obejmuje okresy od roku %3, a wybrano okres roku %2.")
                                   : QStringLiteral("Plik %1 obejmuje okresy lat %3–%4, a wybrano okres roku %2."))
            .arg(f.Code())
            .arg(year)
            .arg(f.FirstYear)
            .arg(f.LastYear);
    return {};
}

QString ExportPeriodError(const TExportParams& p)
{
    const bool monthly = p.FileType == TExportFileType::JpkV7M;
    if (!monthly && p.FileType != TExportFileType::JpkV7K)
        return {};
    const QString allowed = monthly ? QStringLiteral("jeden miesiąc kalendarzowy")
                                    : QStringLiteral("jeden miesiąc albo jeden kwartał kalendarzowy");
    const QString what = monthly ? QStringLiteral("JPK_V7M") : QStringLiteral("JPK_V7K");
    if (p.AllPeriod || !p.FromDate.isValid() || !p.ToDate.isValid())
        return QStringLiteral("Plik %1 obejmuje %2; wybierz okres.").arg(what, allowed);
    const QDate& from = p.FromDate;
    const QDate& to = p.ToDate;
    const bool startsMonth = from.day() == 1;
    // The day before the same date a month later is the month's last day, whatever its length:
    // 2026-02-01 leads to 2026-03-01 and back to 2026-02-28.
    const bool oneMonth = startsMonth && to == from.addMonths(1).addDays(-1);
    // Quarters start in months 1, 4, 7 and 10, where month - 1 divides by 3; three months from 1
    // May are therefore refused.
    const bool oneQuarter = startsMonth && (from.month() - 1) % 3 == 0 && to == from.addMonths(3).addDays(-1);
    if (oneMonth || (!monthly && oneQuarter))
        return {};
    return QStringLiteral("Plik %1 obejmuje %2, a wybrano okres od %3 do %4.")
        .arg(what, allowed, from.toString(Qt::ISODate), to.toString(Qt::ISODate));
}
