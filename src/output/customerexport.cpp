/*
 * Builds the customer sheet completely in memory, then writes it out in one go. CustomersCsv reads
 * the rows page by page, quotes each field and encodes the joined text once at the end.
 * ExportCustomersCsv calls it before touching the target, so a refused query or a missing code
 * page leaves an older file as it was.
 */
#include "output/customerexport.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

#include "document/kverror.h"
#include "document/textutils.h"
#include "storage/customertable.h"

QByteArray CustomersCsv(QSqlDatabase& db, const TRights& rights)
{
    const QString sep = QStringLiteral(";");
    const QString crlf = QStringLiteral("\r\n");
    QString out = QStringLiteral("\"ID\";Symbol;Nazwa;Adres;NIP;Osoba;Telefon;Fax;Email;Konto;WWW;Rabat;Uwagi;Data;Termin płatności") + crlf;
    TCustomerQuery q(db, rights, TCustomerSort::Id);
    const int count = q.Count();
    constexpr int kPage = 500;
    for (int offset = 0; offset < count; offset += kPage) {
        for (const TCustomerRecord& r : q.Rows(offset, kPage)) {
            // The values must stay in the order of the header's fifteen names. An invalid date or
            // an unset payment term gives an empty field, which keeps the later columns in place.
            const QStringList fields{QString::number(r.id), r.symbol, r.nazwa, r.adres, r.nip, r.osoba, r.telefon,
                                     r.fax, r.email, r.konto, r.stronawww, r.rabat.toString(2, QLatin1Char(',')),
                                     r.uwagi, r.data.isValid() ? r.data.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                                     r.termin ? QString::number(*r.termin) : QString()};
            QStringList quoted;
            for (const QString& f : fields)
                quoted << CsvQuote(f, sep, crlf, true);
            out += quoted.join(sep) + crlf;
        }
    }
    QStringEncoder enc("windows-1250", QStringConverter::Flag::Default);
    if (!enc.isValid())
        throw KvError(QStringLiteral("Brak strony kodowej Windows-1250."));
    QByteArray bytes = enc.encode(out);
    return bytes;
}

QString WithCsvExtension(const QString& path)
{
    const QFileInfo fi(path);
    // "lista.txt" loses its three-letter suffix and the dot, giving "lista.csv"; only the last
    // suffix is replaced.
    const QString base = fi.suffix().isEmpty() ? path : path.left(path.size() - fi.suffix().size() - 1);
    return base + QStringLiteral(".csv");
}

void ExportCustomersCsv(QSqlDatabase& db, const TRights& rights, const QString& path)
{
    const QByteArray bytes = CustomersCsv(db, rights);
    QSaveFile f(path);
    // QSaveFile replaces the target only in commit(), so a failed open or short write stops before
    // that.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw KvError(QStringLiteral("Nie można zapisać pliku %1.").arg(QuoteForMessage(QFileInfo(path).fileName())), f.errorString());
}
