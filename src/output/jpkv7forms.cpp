/*
 * Keeps the rules of each JPK_V7 form and variant in one table. JpkV7VariantOfPeriod turns a
 * period's end into a variant number, and JpkV7Form turns that number and the monthly or quarterly
 * choice into a table row.
 */
#include "output/jpkv7forms.h"

#include "document/kverror.h"

namespace {

TJpkV7Form form(int variant, bool quarterly, const char* ns, const char* etd, const char* version, int firstYear,
                int lastYear)
{
    TJpkV7Form f;
    f.Variant = variant;
    f.Quarterly = quarterly;
    f.Namespace = QString::fromLatin1(ns);
    f.EtdNamespace = QString::fromLatin1(etd);
    f.SchemaVersion = QString::fromLatin1(version);
    f.FirstYear = firstYear;
    f.LastYear = lastYear;
    // The markers follow from the variant number, so a table row gives only identifiers and years.
    // The last test is open-ended: a higher variant would get the KSeF marks as well.
    f.SeparateSwEe = variant == 1;
    f.MarksSplitPayment = variant == 1;
    f.KsefMarks = variant >= 3;
    return f;
}

const char* const kEtd1 = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2020/03/11/eD/DefinicjeTypy/";
const char* const kEtd2 = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2021/06/08/eD/DefinicjeTypy/";
const char* const kEtd3 = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/09/13/eD/DefinicjeTypy/";

} // namespace

QString TJpkV7Form::Code() const
{
    return (Quarterly ? QStringLiteral("JPK_V7K (%1)") : QStringLiteral("JPK_V7M (%1)")).arg(Variant);
}

// Only the last day counts: 31 December 2021 gives 1, 31 January 2026 gives 2, and a quarter
// ending 31 March 2026 gives 3 although it began under variant 2.
int JpkV7VariantOfPeriod(const QDate& periodEnd)
{
    if (periodEnd < QDate(2022, 1, 1))
        return 1;
    if (periodEnd < QDate(2026, 2, 1))
        return 2;
    return 3;
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const TJpkV7Form& JpkV7Form(bool quarterly, int variant)
{
    // Variant 1's header takes the years 2020 to 2030, variant 2's from 2022, variant 3's from 2026.
    static const TJpkV7Form forms[] = {
        form(1, false, "http://crd.gov.pl/wzor/2020/05/08/9393/", kEtd1, "1-2E", 2020, 2030),
        form(1, true, "http://crd.gov.pl/wzor/2020/05/08/9394/", kEtd1, "1-2E", 2020, 2030),
        form(2, false, "http://crd.gov.pl/wzor/2021/12/27/11148/", kEtd2, "1-0E", 2022, 9999),
        form(2, true, "http://crd.gov.pl/wzor/2021/07/08/07082/", kEtd2, "1-0E", 2022, 9999),
        form(3, false, "http://crd.gov.pl/wzor/2025/12/19/14090/", kEtd3, "1-0E", 2026, 9999),
        form(3, true, "http://crd.gov.pl/wzor/2025/12/19/14089/", kEtd3, "1-0E", 2026, 9999),
    };
    for (const TJpkV7Form& f : forms)
        if (f.Variant == variant && f.Quarterly == quarterly)
            return f;
    // No fallback to a neighbouring variant: asking for 4 throws.
    throw KvError(QStringLiteral("Nieznany wariant pliku JPK_V7: %1 (dostępne: 1, 2, 3).").arg(variant));
}
