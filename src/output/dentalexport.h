#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "document/money.h"

class TDokServices;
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

// Writes the file `fileName` (reduced to its base name) into `folder`, which is created when
// missing, through a temporary file renamed on success: a failed write leaves no partial file
// and an older file of that name as it was. Returns the path written.
QString Save(const TDokSprzedazy& d, const TDentalParams& p, const QString& folder, const QString& fileName);

struct TPeriodResult {
    QStringList Files;   // written, in the order of issue
    QStringList Errors;  // "* Dokument <number>: <message>" per document not written
};

// Every sales document of the period (of one currency unless `currency` is empty), in the order
// of issue, each into its own file in `folder` with the values the dialog would propose and
// the region given; a document that cannot be written is recorded and the next one follows.
TPeriodResult ExportPeriod(QSqlDatabase db, std::shared_ptr<TDokServices> services, const QDate& from, const QDate& to,
                           const QString& currency, const QString& region, const QString& folder,
                           const std::function<void(const QString&)>& log);

} // namespace Dental
