/*
 * Carries out the exports behind the common exporter interface and finds them by key. Period
 * formats hand their work to TDokExport. Formats with one file per document share ExportPeriod,
 * which walks the period's rows, loads each taken document, lets Prepare choose the file name and
 * set up the format, and then has Save check, build and write the file. Table sheets are built
 * whole in memory and then written. Failures travel as KvError: a period run of single files
 * records them per document, while Save and the sheet's Run pass them to the caller.
 */
#include "output/export/exporters.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/textutils.h"
#include "output/customerexport.h"
#include "output/export/exporter.h"
#include "output/goodsexport.h"
#include "storage/documentlist.h"

QString TPeriodExporter::Key() const
{
    return ExportFormatOf(m_type).key;
}

QString TPeriodExporter::Caption() const
{
    // There is no default label, so a compiler that checks switches over enums can point out a new
    // file type without a caption here.
    switch (m_type) {
    case TExportFileType::Csv: return QStringLiteral("Arkusz danych CSV");
    case TExportFileType::JpkFa: return QStringLiteral("JPK_FA");
    case TExportFileType::JpkV7M: return QStringLiteral("JPK_V7M");
    case TExportFileType::JpkV7K: return QStringLiteral("JPK_V7K");
    }
    return QString();
}

QString TPeriodExporter::FileSuffix() const
{
    return ExportFormatOf(m_type).extension;
}

TExportResult TPeriodExporter::Run(QSqlDatabase db, std::shared_ptr<TDokServices> services, TExportParams params,
                                   const QString& outPath, const TExportUi& ui, TJpkKsefLookup ksef) const
{
    // The caller's value is overwritten in this function's own copy, so the format written is the
    // one this exporter was made for.
    params.FileType = m_type;
    TDokExport run(db, std::move(services));
    // An empty lookup is not passed on, which leaves the run with whatever it has by itself.
    if (ksef)
        run.SetKsefLookup(std::move(ksef));
    return run.Run(params, outPath, ui);
}

QString TDocumentExporter::Save(const TDokSprzedazy& d, const QString& folder, const QString& fileName) const
{
    // Only a base name: the file stays inside the chosen folder.
    const QString base = QFileInfo(fileName.trimmed()).fileName();
    // A name such as "sub/" has an empty base name and is refused, as are the two names that stand
    // for folders; "sub/a.xml" is cut to "a.xml".
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        throw KvError(QStringLiteral("Podaj nazwę pliku."));
    if (const QString refusal = Refusal(d); !refusal.isEmpty())
        throw KvError(refusal);
    // The bytes are made before the folder, so a document that cannot be written does not leave a
    // new empty folder behind.
    const QByteArray text = Write(d);
    if (!QDir().mkpath(folder))
        throw KvError(QStringLiteral("Nie można utworzyć folderu: ") + folder);
    const QString path = QDir(folder).filePath(base);
    QSaveFile f(path);
    // The order of the tests matters: commit is reached only after every byte was accepted. If an
    // earlier step fails, QSaveFile drops its temporary file when it goes out of scope and the
    // target is not touched.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        throw KvError(QStringLiteral("Nie zapisano danych do pliku: ") + path, f.errorString());
    return path;
}

TDocRunResult TDocumentExporter::ExportPeriod(QSqlDatabase db, std::shared_ptr<TDokServices> services, const QDate& from,
                                              const QDate& to, const QString& folder, const TDocRunUi& ui)
{
    TDocRunResult result;
    TDokFilter filter;
    filter.from = from;
    // The upper limit is left out only when the format asks for it and the period ends today. With
    // today 10 May, a period to 10 May is open, while one to 9 May keeps its end.
    if (!OpenEndsToday() || to != QDate::currentDate())
        filter.to = to;
    const QString sellerNip = ChecksSeller() && services
                                  ? ExportText::NipNumber(services->DbString(QStringLiteral("SprzedNIP"), QString()))
                                  : QString();
    int done = 0;
    try {
        ForEachDokRow(db, filter, [&](const TDokRow& row) {
            if (!Takes(row))
                return;
            try {
                const std::unique_ptr<TDokLoader> loader = ReadStoredDocument(db, services, row.id, row.guid);
                const TDokSprzedazy& d = *loader->Dok();
                // Both numbers go through NipNumber, so they are compared in the same form.
                if (ChecksSeller() && ExportText::NipNumber(d.Sprzedawca().NIP()) != sellerNip)
                    throw KvError(QStringLiteral("NIP sprzedawcy niezgodny."));
                // Prepare is evaluated before Save starts. The dental format relies on this,
                // because its Write uses the parameters Prepare has just stored.
                const QString path = Save(d, folder, Prepare(d));
                result.Files << path;
                if (ui.Log)
                    ui.Log(QStringLiteral("Zapisano plik: ") + path);
            } catch (const KvError& e) {
                result.Errors << QStringLiteral("* Dokument ") + row.numer + QStringLiteral(": ") + e.message();
                if (ui.Log)
                    ui.Log(result.Errors.last());
                // Rethrowing leaves the row walk for the outer handler. The error is already
                // recorded at this point, and the document is not counted in the progress.
                if (StopsAtFailure())
                    throw;
            }
            // Counts documents tried, including failed ones when the run goes on; rows that Takes
            // refused are not counted.
            ++done;
            if (ui.Progress && !ui.Progress(done)) {
                result.Cancelled = true;
                // Thrown outside the inner try, so a cancel ends the walk without being listed as
                // the error of a document. The flag is set first because the outer handler reads
                // it.
                throw KvError(QStringLiteral("Procedura przerwana."));
            }
        });
    } catch (const KvError&) {
        // A cancelled run, or the first failure of a format that stops at it: what was
        // written stays, and the failure is in the errors.
        if (result.Cancelled && ui.Log)
            ui.Log(QStringLiteral("Procedura przerwana."));
    }
    return result;
}

bool TDentalExporter::Takes(const TDokRow& row) const
{
    return IsExportedSalesType(row.type) && (m_currency.isEmpty() || row.waluta == m_currency);
}

QString TDentalExporter::Prepare(const TDokSprzedazy& d)
{
    const TDentalDefaults proposed = Dental::Defaults(d);
    TDentalParams p;
    p.LaborID = proposed.LaborID;
    p.Region = m_region;
    p.OrderNumber = proposed.OrderNumber;
    // Both amounts must parse before m_params is replaced. In a period run the exception becomes
    // this document's error and the next document follows.
    if (!Dental::ParseNumber(proposed.NemPrice, &p.NemPrice) || !Dental::ParseNumber(proposed.NemValue, &p.NemValue))
        throw KvError(QStringLiteral("Nieprawidłowa wartość NEM w uwagach dokumentu."));
    m_params = p;
    return proposed.FileName;
}

QString TFa3Exporter::Refusal(const TDokSprzedazy& d) const
{
    return TFa3Writer::RefusalMessage(d.DokTyp());
}

bool TFa3Exporter::Takes(const TDokRow& row) const
{
    // Decided from the type in the list row; Save asks Refusal again with the type of the loaded
    // document.
    return TFa3Writer::IsKsefType(row.type) || TFa3Writer::IsOnDemandType(row.type);
}

QString TFa3Exporter::Prepare(const TDokSprzedazy& d)
{
    // The number has to be made fit for a file name here, since Save keeps only what follows the
    // last slash: a raw "1/2024" would end up as "2024.xml".
    return SafeFileName(QStringLiteral("e-faktura %1").arg(d.Numer())) + QLatin1Char('.') + FileSuffix();
}

void TSheetExporter::Run(QSqlDatabase& db, const TRights& rights, const QString& path) const
{
    // Built before the file is opened, so an exception while reading the table leaves an existing
    // file as it was.
    const QByteArray bytes = Sheet(db, rights);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw KvError(SaveError(path), f.errorString());
}

QByteArray TGoodsSheetExporter::Sheet(QSqlDatabase& db, const TRights&) const
{
    return ExportGoodsCsv(db);
}

QString TGoodsSheetExporter::SaveError(const QString& path) const
{
    return QStringLiteral("Nie można zapisać pliku %1.").arg(path);
}

QByteArray TCustomersSheetExporter::Sheet(QSqlDatabase& db, const TRights& rights) const
{
    // The rights are handed on because they limit which customers are listed; the goods sheet does
    // not use them.
    return CustomersCsv(db, rights);
}

QString TCustomersSheetExporter::SaveError(const QString& path) const
{
    return QStringLiteral("Nie można zapisać pliku %1.").arg(QuoteForMessage(QFileInfo(path).fileName()));
}

const QStringList& ExporterKeys()
{
    // Built at the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList keys = [] {
        QStringList k;
        for (const TExportFormat& f : ExportFormats())
            k << f.key;
        // These keys are repeated in MakeExporter and in each class's Key(). A key added only here
        // would be listed, but MakeExporter would return null for it.
        k << QStringLiteral("dental") << QStringLiteral("fa3") << QStringLiteral("goods") << QStringLiteral("customers");
        return k;
    }();
    return keys;
}

std::unique_ptr<TExporter> MakeExporter(const QString& key)
{
    // Period formats are looked up in the format table, so a new one there needs no branch of its
    // own here.
    if (const TExportFormat* f = ExportFormatByKey(key))
        return std::make_unique<TPeriodExporter>(f->type);
    if (key == QLatin1String("dental"))
        return std::make_unique<TDentalExporter>();
    if (key == QLatin1String("fa3"))
        return std::make_unique<TFa3Exporter>();
    if (key == QLatin1String("goods"))
        return std::make_unique<TGoodsSheetExporter>();
    if (key == QLatin1String("customers"))
        return std::make_unique<TCustomersSheetExporter>();
    return nullptr;
}
