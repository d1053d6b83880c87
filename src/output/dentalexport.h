#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "document/money.h"

class TDokSprzedazy;

// The German dental-laboratory billing file ("Laborabrechnung") of one document: one XML file
// per document, with the values the export dialog asks for.
struct TDentalParams {
    QString LaborID;      // "Identyfikator sprzedawcy (Labor-ID)"
    QString Region;       // "BE", "BBG", ... (Abrechnungsbereich)
    Money NemPrice;       // "Cena jednostkowa NEM"
    Money NemValue;       // "Wartość NEM"
    QString OrderNumber;  // "Numer zlecenia (Auftragsnummer)"
};

// What the dialog proposes for a document.
struct TDentalDefaults {
    QString FileName;
    QString LaborID;
    QString OrderNumber;
    QString NemPrice;
    QString NemValue;
};

namespace Dental {

// The region list in the dialog's order, "BE  = Berlin" ... "WL  = Westfalen-Lippe".
const QStringList& Regions();
// The code written for a list item: its first three characters, trimmed.
QString RegionCode(const QString& item);

TDentalDefaults Defaults(const TDokSprzedazy& d);

// A number as typed in the dialog ("12,50", "0"); false when it is none.
bool ParseNumber(const QString& text, Money* value);

// Every line gets the rate; a line whose price was entered gross keeps its net price.
void ForceVatRate(TDokSprzedazy& d, Money rate);

// The file's text: UTF-8 without a byte-order mark, CR LF. Throws KvError (Polish) when the
// document holds a value the format cannot carry.
QByteArray MakeXml(const TDokSprzedazy& d, const TDentalParams& p);

// Writes the file `fileName` (reduced to its base name) into `folder` through the dental
// exporter: created when missing, replaced only on success. Returns the path written.
QString Save(const TDokSprzedazy& d, const TDentalParams& p, const QString& folder, const QString& fileName);

// The period run and the rules of this format are those of its exporter (TDentalExporter in
// output/export/exporters.h).

} // namespace Dental
