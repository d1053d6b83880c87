/*
 * Writes a period's sales documents as a delimited text sheet, with one row per document or one
 * per goods line, as DokContent decides. Begin fixes the separator and writes the captions, so it
 * has to run before Document, which joins its cells with that separator. Takes filters on the list
 * row alone. Document mixes values of the list row with values of the loaded document and puts
 * each through the quoting helper. The caption lists in Begin and the value lists in Document are
 * matched by position only, so a column added to one must be added at the same place in the other.
 */
#include "output/export/csvexporter.h"

#include <QStringList>

#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/textutils.h"
#include "document/towar.h"
#include "document/xmlvalues.h"
#include "output/export/exportout.h"
#include "output/export/exportrules.h"
#include "storage/documentlist.h"

using namespace ExportRules;

namespace {

QString money2(Money v)
{
    return FormatAmount(true, false, false, v);
}

// The fewest of four, three or two decimals that show the value exactly.
QString moneyFlex(Money v)
{
    return FormatAmount(false, false, false, v);
}

// An invalid date and the program's zero date both give an empty cell.
QString dateText(const QDate& d)
{
    return d.isValid() && d != ZeroDate() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

bool TCsvExporter::Takes(const TDokRow& row) const
{
    const TExportParams& p = m_env.params;
    if (!IsExportedSalesType(row.type))
        return false;
    if (!p.DokCurrency.isEmpty() && row.waluta != p.DokCurrency)
        return false;
    // A missing balance counts as zero, so with OnlyUnpayed set such a row is left out. The test
    // is for zero, not for a positive amount, so a negative balance passes.
    return !(p.OnlyUnpayed && row.pozdozapl.value_or(Money()).isZero());
}

QString TCsvExporter::cell(const QString& v) const
{
    return CsvQuote(v, m_env.params.CellSeparator, m_env.params.LineBreakRepl);
}

void TCsvExporter::Begin(TExportOut& out)
{
    m_env.log(QStringLiteral("Zapisywanie nagłówków."));
    // Kept for the whole run, as Document joins its rows with the same separator as the captions.
    // An empty setting falls back to a semicolon.
    m_sep = m_env.params.CellSeparator.isEmpty() ? QStringLiteral(";") : m_env.params.CellSeparator;
    QStringList header{"ID", "GUID", "Typ", "DokTyp", "Numer", "Język", "Język S", "Data wyst.", "Data sprz.", "Nr zam.",
                       "ID Nab.", "NIP Nab.", "Symb. Nab.", "Nazwa Nab.", "Adres Nab.", "Kraj Nab.", "ID Odb.", "NIP Odb.",
                       "Nazwa Odb.", "Adres Odb.", "Kraj Odb.", "Termin pł.", "Waluta", "Kurs", "Do zapł.", "Pozostało"};
    if (m_env.params.DokContent)
        header << QStringList{"ID tow.", "Symbol", "Nazwa", "PKWIU", "Stawka VAT", "J.M.", "Cena jedn.", "Ilość",
                              "Wartość netto", "Wartość brutto", "Kwota VAT"};
    else
        header << QStringList{"Ob. brutto", "Ob. netto", "Kwota VAT", "Ob. bez VAT", "ZW netto.", "NP netto", "Odwr. obc.",
                              "0% netto", "23% brutto", "23% netto", "23% VAT", "8% brutto", "8% netto", "8% VAT",
                              "5% brutto", "5% netto", "5% VAT"};
    out.raw(header.join(m_sep) + QStringLiteral("\r\n"));
}

void TCsvExporter::Document(TExportOut& out, const TDokRow& row, TDokSprzedazy& d, int)
{
    const TKontrahent& b = d.Nabywca();
    const TKontrahent& o = d.Odbiorca();
    // The rate cell is filled only for a currency other than PLN with a rate above zero; otherwise
    // it stays empty and the column keeps its place.
    const bool foreign = d.Waluta() != QLatin1String("PLN") && d.Kurs() > Money();
    const QStringList doc{
        QString::number(row.id), row.guid, QString::number(row.type), DokTypName(row.type), d.Numer(),
        row.jezyk ? QString::number(*row.jezyk) : QString(), DokLanguageCaption(row.jezyk), dateText(row.datawyst),
        dateText(d.DataSprzKonc()), d.NumerZamow(), row.kontrId ? QString::number(*row.kontrId) : QString(),
        row.kontrNip, row.kontrSymbol, row.kontrNazwa, b.Address(), b.CountryCode(), QString::number(o.ID), o.NIP(),
        o.Name(), o.Address(), o.CountryCode(), dateText(row.termin), row.waluta, foreign ? moneyFlex(d.Kurs()) : QString(),
        row.dozaplaty ? money2(*row.dozaplaty) : QString(), row.pozdozapl ? money2(*row.pozdozapl) : QString()};
    QStringList cells;
    for (const QString& v : doc)
        cells << cell(v);
    // The document's cells are joined once and repeated at the start of each of its rows.
    const QString docCells = cells.join(m_sep);
    if (m_env.params.DokContent) {
        // One flag goes to the net, gross and VAT amounts, so the three values of a line are
        // worked out on the same basis.
        const bool gross = d.OdCenBrutto();
        for (int i = 0; i < d.Towary().Count(); ++i) {
            const TTowar& t = *d.Towary().Item(i);
            QString qty = ExportText::Quantity(t.Ilosc());
            // Swapped before the cell is quoted, so the quoting sees the final text. With a comma
            // as decimal separator "1.5" becomes "1,5".
            qty.replace(QLatin1Char('.'), DecimalSeparator());
            const QStringList line{QString::number(t.TowID()), t.Symbol(), t.Nazwa1(), t.PKWIU(), moneyFlex(t.StawkaVat()),
                                   t.JM1(), money2(t.CenaNetto()), qty, money2(t.WartoscNetto(gross)),
                                   money2(t.WartoscBrutto(gross)), money2(t.KwotaVat(gross))};
            QStringList lc;
            for (const QString& v : line)
                lc << cell(v);
            out.raw(docCells + m_sep + lc.join(m_sep) + QStringLiteral("\r\n"));
            // Counted only here, so Rows() stays 0 for a sheet of totals. A document without goods
            // lines adds no row.
            ++m_rows;
        }
        return;
    }
    // Documents without VAT show the gross total as net.
    const bool noVat = !TraitsOf(d.DokTyp()).vatLayout;
    const Money all = VatCode::AllRates;
    // For a document type without the VAT layout, a gross total of 100 gives 100 gross, 100 net
    // and 0 VAT. Only these first three totals are treated so; the columns by rate are read as
    // usual.
    QStringList totals{money2(d.ObrotBrutto(all)), money2(noVat ? d.ObrotBrutto(all) : d.ObrotNetto(all)),
                       money2(noVat ? Money() : d.KwotaVat(all)), money2(d.ObrotNetto(VatCode::NoSettlement)),
                       money2(d.ObrotNetto(VatCode::Exempt)), money2(d.ObrotNetto(VatCode::NotSubject)),
                       money2(d.ObrotNetto(VatCode::ReverseCharge)), money2(d.ObrotNetto(R0))};
    // The order of rates, and of gross, net and VAT within each, follows the captions in Begin.
    for (Money r : {R23, R8, R5})
        totals << money2(d.ObrotBrutto(r)) << money2(d.ObrotNetto(r)) << money2(d.KwotaVat(r));
    QStringList tc;
    for (const QString& v : totals)
        tc << cell(v);
    out.raw(docCells + m_sep + tc.join(m_sep) + QStringLiteral("\r\n"));
}

// The sheet ends with its last row, so this step adds nothing to the output.
void TCsvExporter::Finish(TExportOut&, int)
{
    m_env.log(QStringLiteral("Zapisywanie sum kontrolnych."));
}
