#pragma once

#include <memory>

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include "output/export/fa3writer.h"
#include "ksef/ksefstore.h"

class TDokServices;
class TDokSprzedazy;

// The e-invoice settings of the database (seller contact data, environment, offline certificate).
struct TKsefSettings {
    TKsefEnv Env = TKsefEnv::Production;
    QString Email;
    QString Phone;
    QString ExemptionBasis;
    QString CertFile;
    QString KeyFile;
};
TKsefSettings KsefSettingsOf(const TDokServices& settings);

// The KSeF number of the invoice a correction corrects, found by its number, kind and issue
// date among the stored documents; empty when it has none (or `dok` is no correction).
QString CorrectedKsefNumber(QSqlDatabase db, const TDokSprzedazy& dok);

// The writer's context for a document: the settings and the corrected invoice's number.
TFa3Context Fa3ContextOf(QSqlDatabase db, const TDokServices& settings, const TDokSprzedazy& dok);

// The FA(3) file of an issued document as it is sent: a file that has left (sent, accepted,
// handed over offline) is returned as stored; otherwise the file is written (with the creation
// time of a file stored before, so an unchanged document keeps its bytes and its QR code) and
// stored with the document as `stan` (Unsent or Offline). Throws KvError.
QByteArray Fa3ForSending(QSqlDatabase db, const TDokServices& settings, const TDokSprzedazy& dok,
                         TKsefStan stan = TKsefStan::Unsent);

// The FA(3) file of the stored document `dokId`, made and kept for sending as Fa3ForSending
// does; a kind that does not go to KSeF is refused with its reason (prefixed with the
// document's number). Throws KvError.
void Fa3ForSendingStored(QSqlDatabase db, std::shared_ptr<TDokServices> services, int dokId);

// After a stored document was changed: a kept file that has not been sent is written again
// from the document (an unchanged document keeps its bytes); a file that has left stays. When
// the document no longer makes a valid file, the unsent file is dropped (its code would show a
// file that does not match the document) and the Polish reason is returned.
QString RefreshKeptFa3(QSqlDatabase db, const TDokServices& settings, const TDokSprzedazy& dok);

// KOD I of the file stored with the document; empty when none is stored.
QString StoredInvoiceLink(QSqlDatabase db, const TDokServices& settings, const TDokSprzedazy& dok);

// Fills the document's KSeF marks for its printout from what is stored: KOD I of the stored
// file, the KSeF number, and KOD II for an invoice issued offline when an offline certificate
// is configured. Returns a Polish warning when KOD II could not be made (the rest is set).
QString ApplyKsefMarks(QSqlDatabase db, const TDokServices& settings, TDokSprzedazy& dok);
