/*
 * Turns one sales document into the laboratory billing XML and prepares the values its dialog
 * starts with. Defaults picks those texts out of the document, and ParseNumber reads numbers typed
 * as text. ForceVatRate changes the document itself, so it has to run before MakeXml, which groups
 * the lines by the rates it then finds. MakeXml checks each figure while it builds the text and
 * throws on one that does not fit, so it returns a whole file or none. Save passes the parameters
 * and the document to TDentalExporter.
 */
#include "output/dentalexport.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>


#include "document/dokkorekta.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/textutils.h"
#include "document/towar.h"
#include "document/xmlvalues.h"
#include "output/dokexport.h"
#include "output/export/exporters.h"

namespace {

const QString kFormat = QStringLiteral("KZBV/VDZI");

// An attribute text: line breaks and tabs become blanks (a parser would fold them anyway),
// characters XML cannot hold are dropped, and the text is cut to `maxLength` characters
// before it is escaped, so that the cut never splits an entity.
QString attrText(const QString& text, int maxLength = 0)
{
    // This must come before the loop, which drops the control characters below 0x20: line breaks
    // reaching it would vanish and join the words on either side.
    const QString flat = ExportText::ReplaceLineBreaks(text, QStringLiteral(" "));
    QString kept;
    kept.reserve(flat.size());
    int count = 0;
    for (qsizetype i = 0; i < flat.size(); ++i) {
        // A limit of 0 means no limit. Only kept characters are counted, so dropped ones do not
        // shorten the text.
        if (maxLength > 0 && count == maxLength)
            break;
        QChar c = flat[i];
        const ushort u = c.unicode();
        if (u == '\t')
            c = QLatin1Char(' ');
        else if (u < 0x20 || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (c.isHighSurrogate() && i + 1 < flat.size() && flat[i + 1].isLowSurrogate()) {
            // The schema counts characters, not UTF-16 units.
            kept += c;
            // Both halves of the pair are taken in one pass, so together they count as one
            // character and the cut cannot fall between them.
            kept += flat[++i];
        } else if (c.isSurrogate()) {
            // Half of a pair on its own is no character and has no valid UTF-8 form, so it is left
            // out.
            continue;
        } else {
            kept += c;
        }
        ++count;
    }
    return XmlEscape(kept);
}

// Hundredths of the value, rounded half away from zero (cents of an amount).
qint64 hundredths(Money v)
{
    // Raw values are ten-thousandths. 12.345 is first rounded to 12.35, raw 123500, and the
    // division then gives exactly 1235; dividing without rounding would cut it to 1234.
    return RoundToGrosz(v).raw() / 100;
}

// An integer the schema takes: at most `digits` digits and, unless `signedValue`, not negative.
QString integer(qint64 value, int digits, const QString& field, bool signedValue = false)
{
    // The limit is the first number with one digit too many: for 4 digits it is 10000, so 9999
    // passes and 10000 is refused. A minus sign, where allowed, does not count as a digit.
    qint64 limit = 1;
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    if ((!signedValue && value < 0) || value >= limit || value <= -limit)
        throw KvError(QStringLiteral("Wartości %1 = %2 nie można zapisać w pliku %3: dozwolona jest liczba całkowita "
                                     "do %4 cyfr%5.")
                          .arg(field)
                          .arg(value)
                          .arg(kFormat)
                          .arg(digits)
                          .arg(signedValue ? QString() : QStringLiteral(" bez znaku minus")));
    return QString::number(value);
}

QString attr(const QString& name, const QString& escapedValue)
{
    // The value goes in as it is, so text has to come through attrText first; a raw quotation mark
    // would end the attribute early.
    return QLatin1Char(' ') + name + QStringLiteral("=\"") + escapedValue + QLatin1Char('"');
}

// The text after a phrase found without regard to case, `skip` characters after its start.
std::optional<QString> after(const QString& text, const QString& phrase, int skip)
{
    const qsizetype at = text.indexOf(phrase, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    // The skip counts from the start of the phrase, so it must include the phrase's own length.
    // Callers pass one more than that, to step over a separator such as a colon. Text that ends
    // sooner gives an empty string, which differs from the nullopt of a phrase not found.
    return text.mid(at + skip);
}

// A NEM figure from the remarks: cut at the first character that is not a blank, a comma or
// a digit.
QString nemFigure(const QString& remarks, const QString& phrase, int skip)
{
    // "NEM Einzelpreis: 12,50 EUR" with a skip of 16 leaves " 12,50 EUR"; the loop stops at the
    // "E" and trimming gives "12,50". A missing phrase and a phrase without a figure both give
    // "0".
    const std::optional<QString> rest = after(remarks, phrase, skip);
    if (!rest)
        return QStringLiteral("0");
    QString figure;
    for (const QChar c : *rest) {
        if (c != QLatin1Char(' ') && c != QLatin1Char(',') && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            break;
        figure += c;
    }
    figure = figure.trimmed();
    return figure.isEmpty() ? QStringLiteral("0") : figure;
}

} // namespace

namespace Dental {

const QStringList& Regions()
{
    // Each code is padded with blanks to three characters, because RegionCode cuts the item at
    // that width. A new item must keep the padding, or part of the " = " would end up in the code.
    static const QStringList regions{
        QStringLiteral("BE  = Berlin"),           QStringLiteral("BBG = Land Brandenburg"),
        QStringLiteral("BW  = Baden-Württemberg"), QStringLiteral("BY  = Bayern"),
        QStringLiteral("HB  = Land Bremen"),       QStringLiteral("HH  = Hamburg"),
        QStringLiteral("HS  = Hessen"),            QStringLiteral("MVO = Mecklenburg-Vorpommern"),
        QStringLiteral("NR  = Nordrhein"),         QStringLiteral("NS  = Niedersachsen"),
        QStringLiteral("RP  = Rheinland-Pfalz"),   QStringLiteral("SAA = Saarland"),
        QStringLiteral("SA  = Sachsen"),           QStringLiteral("SAN = Sachsen-Anhalt"),
        QStringLiteral("SH  = Schleswig-Holstein"), QStringLiteral("TH  = Thüringen"),
        QStringLiteral("WL  = Westfalen-Lippe")};
    return regions;
}

QString RegionCode(const QString& item)
{
    return item.left(3).trimmed();
}

TDentalDefaults Defaults(const TDokSprzedazy& d)
{
    TDentalDefaults r;
    r.FileName = SafeFileName(DokCaptionLocal(d)) + QStringLiteral(".xml");
    r.LaborID = d.Sprzedawca().NIP();
    // "Auftragsnummer: 4711" gives "4711", as the phrase has 14 letters and the 15th character
    // skipped is the colon. Without the phrase the whole order field is proposed.
    const std::optional<QString> order = after(d.NumerZamow(), QStringLiteral("auftragsnummer"), 15);
    r.OrderNumber = order ? order->trimmed() : d.NumerZamow();
    r.NemPrice = nemFigure(d.Uwagi(), QStringLiteral("nem einzelpreis"), 16);
    r.NemValue = nemFigure(d.Uwagi(), QStringLiteral("nem abrechnungseinheiten"), 25);
    return r;
}

bool ParseNumber(const QString& text, Money* value)
{
    // On failure the target keeps its old value, and a null pointer is allowed when only the check
    // is wanted.
    bool ok = false;
    const Money v = Money::fromInput(text.trimmed(), &ok);
    if (ok && value)
        *value = v;
    return ok;
}

void ForceVatRate(TDokSprzedazy& d, Money rate)
{
    TTowary& lines = d.Towary();
    for (int i = 0; i < lines.Count(); ++i) {
        TTowar& t = *lines.Item(i);
        // The net price must be fixed while the line still has its old rate. If the rate changed
        // first, a gross price of 123.00 would stand for 113.89 net at 8% instead of 100.00 at
        // 23%.
        if (t.IsCenaBrutto())
            t.SetCenaNetto(t.GetOrygCenaNetto());
        t.SetStawkaVat(rate);
    }
}

QByteArray MakeXml(const TDokSprzedazy& d, const TDentalParams& p)
{
    // The format holds no negative amounts: a correction is written as the invoice it makes,
    // its lines and totals after the correction.
    const auto* kor = dynamic_cast<const TDokKorekta*>(&d);
    const TTowary& lines = d.Towary();
    // These three pick the totals for the whole file: the state after the correction for a
    // correction, the plain turnover otherwise. They are called with a single rate for a group and
    // with AllRates for the document.
    const auto net = [&](Money rate) { return kor ? kor->ObrotNetto2Pods(rate, kpPowinno) : d.ObrotNetto(rate); };
    const auto vat = [&](Money rate) { return kor ? kor->KwotaVat2Pods(rate, kpPowinno) : d.KwotaVat(rate); };
    const auto gross = [&](Money rate) { return kor ? kor->ObrotBrutto2Pods(rate, kpPowinno) : d.ObrotBrutto(rate); };

    // The rates of the VAT summary, in its order (descending).
    std::vector<Money> rates;
    // Collects each rate once. Lines with zero quantity are passed over here as they are when
    // positions are written, so a rate found only on such lines opens no empty group.
    for (int i = 0; i < lines.Count(); ++i) {
        const Money r = lines.Item(i)->StawkaVat();
        if (lines.Item(i)->Ilosc() != 0 && std::find(rates.begin(), rates.end(), r) == rates.end())
            rates.push_back(r);
    }
    std::sort(rates.begin(), rates.end(), std::greater<Money>());
    if (rates.empty())
        throw KvError(QStringLiteral("Dokument nie zawiera pozycji, które można zapisać w pliku %1.").arg(kFormat));
    // ForceVatRate, the option named in the message, brings the document down to a single rate.
    if (rates.size() > 3)
        throw KvError(QStringLiteral("Plik %1 mieści najwyżej trzy stawki VAT, a dokument ma ich %2. Użyj opcji "
                                     "\"Wymuś zmianę stawki VAT w dokumencie na\".")
                          .arg(kFormat)
                          .arg(rates.size()));

    QString x;
    const QString nl = QStringLiteral("\r\n");
    x += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + nl;
    // The name goes into an XML comment unescaped, so it must not contain two hyphens in a row.
    x += QStringLiteral("<!-- Wygenerowano programem ") + TDokExport::SystemName() + QStringLiteral(" -->") + nl;
    x += QStringLiteral("<Laborabrechnung")
         + attr(QStringLiteral("xsi:noNamespaceSchemaLocation"), QStringLiteral("Laborabrechnungsdaten_(KZBV-VDZI)_2011-06-27.xsd"))
         + attr(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"))
         + attr(QStringLiteral("Version"), QStringLiteral("4.0")) + QLatin1Char('>') + nl;
    const Money all = VatCode::AllRates;
    // Amounts are written in hundredths, so the digit counts set the largest values: 99.99 for 4
    // digits, 0.99 for 2 and 99999.99 for 7. A larger or negative one raises KvError naming the
    // attribute.
    x += QStringLiteral("  <Rechnung") + attr(QStringLiteral("Laborname"), attrText(d.Sprzedawca().Name()))
         + attr(QStringLiteral("Labor-ID"), attrText(p.LaborID.trimmed(), 20))
         + attr(QStringLiteral("Herstellungsort"), attrText(d.MiejsceWyst(), 50))
         + attr(QStringLiteral("Abrechnungsbereich"), attrText(p.Region))
         + attr(QStringLiteral("NEM_Einzelpreis"), integer(hundredths(p.NemPrice), 4, QStringLiteral("NEM_Einzelpreis")))
         + attr(QStringLiteral("NEM_Abrechnungseinheiten"),
                integer(hundredths(p.NemValue), 2, QStringLiteral("NEM_Abrechnungseinheiten")))
         + attr(QStringLiteral("Laborlieferdatum"), d.DataWyst().toString(Qt::ISODate))
         + attr(QStringLiteral("Laborrechnungsnummer"), attrText(d.Numer(), 50))
         + attr(QStringLiteral("Auftragsnummer"), attrText(p.OrderNumber.trimmed(), 50))
         + attr(QStringLiteral("Gesamtbetrag_netto"), integer(hundredths(net(all)), 7, QStringLiteral("Gesamtbetrag_netto")))
         + attr(QStringLiteral("Mehrwertsteuer_gesamt"), integer(hundredths(vat(all)), 6, QStringLiteral("Mehrwertsteuer_gesamt")))
         + attr(QStringLiteral("Gesamtbetrag_brutto"), integer(hundredths(gross(all)), 7, QStringLiteral("Gesamtbetrag_brutto")))
         + QLatin1Char('>') + nl;
    // Rates are held as fractions and written per mille: 0.23 has the raw value 2300, and (2300 +
    // 5) / 10 gives 230.
    for (const Money rate : rates) {
        // The codes (exempt, not subject, ...) carry no tax: rate 0.
        const qint64 permille = VatCode::isCode(rate) ? 0 : (rate.raw() + 5) / 10;
        x += QStringLiteral("    <MWST-Gruppe")
             + attr(QStringLiteral("Zwischensumme_netto"), integer(hundredths(net(rate)), 7, QStringLiteral("Zwischensumme_netto")))
             + attr(QStringLiteral("Mehrwertsteuersatz"), integer(permille, 3, QStringLiteral("Mehrwertsteuersatz")))
             + attr(QStringLiteral("Mehrwertsteuerbetrag"), integer(hundredths(vat(rate)), 6, QStringLiteral("Mehrwertsteuerbetrag")))
             + QLatin1Char('>') + nl;
        for (int i = 0; i < lines.Count(); ++i) {
            const TTowar& t = *lines.Item(i);
            // Lines of another rate are written in that rate's own group, so each line with a
            // quantity appears exactly once.
            if (t.StawkaVat() != rate || t.Ilosc() == 0)
                continue;
            // The second name takes precedence, and the first is used only when the second is
            // blank.
            const QString second = t.Nazwa2().trimmed();
            const QString name = second.isEmpty() ? t.Nazwa1().trimmed() : second;
            const qint64 price = hundredths(t.CenaNetto());
            // Quantities are written in thousandths, 2.5 as 2500. One such as 0.0004 rounds to 0
            // and is refused, since the position would otherwise carry an amount of nothing.
            const qint64 milli = qRound64(t.Ilosc() * 1000);
            if (milli == 0)
                throw KvError(QStringLiteral("Ilości %1 pozycji \"%2\" nie można zapisać w pliku %3 (najmniej 0,001).")
                                  .arg(ExportText::Quantity(t.Ilosc()), name, kFormat));
            // A line that lowers the amount is a discount: the schema wants it as a positive
            // price with a negative quantity.
            const bool discount = (price < 0) != (milli < 0);
            // A price of -5.00 with quantity 2 is written as RBT, 500 and -2000. When both are
            // negative the line raises the amount, so it becomes NBL with both figures positive.
            // Only the quantity may carry a minus; six digits allow prices up to 9999.99 and
            // quantities up to 999.999.
            x += QStringLiteral("      <Position") + attr(QStringLiteral("Art"), discount ? QStringLiteral("RBT") : QStringLiteral("NBL"))
                 + attr(QStringLiteral("Beschreibung"), attrText(name, 50))
                 + attr(QStringLiteral("Einzelpreis"), integer(std::abs(price), 6, QStringLiteral("Einzelpreis")))
                 + attr(QStringLiteral("Menge"),
                        integer(discount ? -std::abs(milli) : std::abs(milli), 6, QStringLiteral("Menge"), true))
                 + QStringLiteral("/>") + nl;
        }
        x += QStringLiteral("    </MWST-Gruppe>") + nl;
    }
    x += QStringLiteral("  </Rechnung>") + nl;
    x += QStringLiteral("</Laborabrechnung>") + nl;
    return x.toUtf8();
}

QString Save(const TDokSprzedazy& d, const TDentalParams& p, const QString& folder, const QString& fileName)
{
    // The exporter is created for this call alone, and its parameters have to be set before it
    // saves.
    TDentalExporter exporter;
    exporter.SetParams(p);
    return exporter.Save(d, folder, fileName);
}

} // namespace Dental
