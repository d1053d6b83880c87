#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "output/dentalexport.h"
#include "output/dokexport.h"
#include "output/export/fa3writer.h"

class TDokServices;
class TDokSprzedazy;
struct TDokRow;
class TRights;

// Every file the program exports, behind one interface and found by a named key: the period's
// documents into one file (CSV, JPK_FA, JPK_V7), one file per document (the dental-laboratory
// XML, the e-invoice FA(3)), and the sheets of a whole table (goods, customers).
enum class TExporterKind { PeriodFile, PerDocument, TableSheet };

class TExporter {
public:
    virtual ~TExporter() = default;
    // "csv", "jpk-fa", "jpk-v7m", "jpk-v7k", "dental", "fa3", "goods", "customers".
    virtual QString Key() const = 0;
    // What the file is called in menus, dialogs and messages.
    virtual QString Caption() const = 0;
    // The file name's extension, without the dot.
    virtual QString FileSuffix() const = 0;
    virtual TExporterKind Kind() const = 0;
};

// The period's documents into one file. The shared run (TDokExport) walks the period once, keeps
// out what the common rules refuse, reports progress, can be cancelled, writes the export log
// beside the file and replaces the target only when everything succeeded.
class TPeriodExporter : public TExporter {
public:
    explicit TPeriodExporter(TExportFileType type) : m_type(type) {}
    QString Key() const override;
    QString Caption() const override;
    QString FileSuffix() const override;
    TExporterKind Kind() const override { return TExporterKind::PeriodFile; }
    TExportFileType FileType() const { return m_type; }

    // `params.FileType` is this exporter's.
    TExportResult Run(QSqlDatabase db, std::shared_ptr<TDokServices> services, TExportParams params,
                      const QString& outPath, const TExportUi& ui = {}, TJpkKsefLookup ksef = {}) const;

private:
    TExportFileType m_type;
};

// How a run of one file per document talks to its caller. Every member may be left empty.
struct TDocRunUi {
    std::function<void(const QString& line)> Log;
    // After each document tried; false stops the run.
    std::function<bool(int done)> Progress;
};

struct TDocRunResult {
    QStringList Files;   // written, in the order of issue
    QStringList Errors;  // "* Dokument <number>: <message>" per document not written
    bool Cancelled = false;
};

// One file per document. What sets these formats apart from the period files is said by the
// properties below, which the shared run of this kind (ExportPeriod) follows.
class TDocumentExporter : public TExporter {
public:
    TExporterKind Kind() const override { return TExporterKind::PerDocument; }

    // Whether the document must name the database's seller (the period files check it).
    virtual bool ChecksSeller() const { return false; }
    // Whether a document that cannot be written ends the run; otherwise it is recorded and
    // the next one follows.
    virtual bool StopsAtFailure() const { return false; }
    // Whether a period ending today is left open so that documents dated ahead go in too.
    virtual bool OpenEndsToday() const { return false; }

    // Why this document cannot be written in this format; empty when it can.
    virtual QString Refusal(const TDokSprzedazy& d) const = 0;
    // The file's bytes. Throws KvError (Polish) when the document holds what the format cannot.
    virtual QByteArray Write(const TDokSprzedazy& d) const = 0;

    // Writes `Write(d)` as `fileName` (reduced to its base name) into `folder`, which is created
    // when missing, through a temporary file renamed on success: a failed write leaves no
    // partial file and an older file of that name as it was. Returns the path written.
    QString Save(const TDokSprzedazy& d, const QString& folder, const QString& fileName) const;

    // Every document of the period this format takes, each into its own file in `folder`.
    TDocRunResult ExportPeriod(QSqlDatabase db, std::shared_ptr<TDokServices> services, const QDate& from,
                               const QDate& to, const QString& folder, const TDocRunUi& ui = {});

protected:
    // Whether a row of the period's list goes in, before its document is read.
    virtual bool Takes(const TDokRow& row) const = 0;
    // Before a document of a period run is written: what this format takes from the document
    // itself (the values a dialog would propose); returns the file name.
    virtual QString Prepare(const TDokSprzedazy& d) = 0;
};

// The German dental-laboratory billing file: the values of the export dialog, per document.
class TDentalExporter : public TDocumentExporter {
public:
    QString Key() const override { return QStringLiteral("dental"); }
    QString Caption() const override { return QStringLiteral("KZBV/VDZI XML"); }
    QString FileSuffix() const override { return QStringLiteral("xml"); }

    QString Refusal(const TDokSprzedazy&) const override { return QString(); }
    QByteArray Write(const TDokSprzedazy& d) const override { return Dental::MakeXml(d, m_params); }

    // The values written for the next document.
    void SetParams(const TDentalParams& p) { m_params = p; }
    const TDentalParams& Params() const { return m_params; }
    // A period run: the region every file names, and only documents of this currency (every
    // currency when empty).
    void SetRegion(const QString& code) { m_region = code; }
    void SetCurrency(const QString& code) { m_currency = code; }

protected:
    bool Takes(const TDokRow& row) const override;
    QString Prepare(const TDokSprzedazy& d) override;

private:
    TDentalParams m_params;
    QString m_region;
    QString m_currency;
};

// The structured e-invoice FA(3) of one issued sales document.
class TFa3Exporter : public TDocumentExporter {
public:
    QString Key() const override { return QStringLiteral("fa3"); }
    QString Caption() const override { return TFa3Writer::Caption(); }
    QString FileSuffix() const override { return TFa3Writer::FileExtension(); }

    QString Refusal(const TDokSprzedazy& d) const override;
    QByteArray Write(const TDokSprzedazy& d) const override { return TFa3Writer().Write(d, m_context); }

    void SetContext(const TFa3Context& c) { m_context = c; }
    const TFa3Context& Context() const { return m_context; }

protected:
    bool Takes(const TDokRow& row) const override;
    QString Prepare(const TDokSprzedazy& d) override;

private:
    TFa3Context m_context;
};

// A whole table as a sheet, read a page at a time.
class TSheetExporter : public TExporter {
public:
    TExporterKind Kind() const override { return TExporterKind::TableSheet; }
    QString FileSuffix() const override { return QStringLiteral("csv"); }

    virtual QByteArray Sheet(QSqlDatabase& db, const TRights& rights) const = 0;
    // Writes the sheet to `path`, replacing the file only when all of it was written. Throws
    // KvError.
    void Run(QSqlDatabase& db, const TRights& rights, const QString& path) const;

protected:
    // The message of a failed write.
    virtual QString SaveError(const QString& path) const = 0;
};

// "Eksport tabeli towarów".
class TGoodsSheetExporter : public TSheetExporter {
public:
    QString Key() const override { return QStringLiteral("goods"); }
    QString Caption() const override { return QStringLiteral("Eksport tabeli towarów"); }
    QByteArray Sheet(QSqlDatabase& db, const TRights& rights) const override;

protected:
    QString SaveError(const QString& path) const override;
};

// "Eksport tabeli kontrahentów": the customers the user may browse.
class TCustomersSheetExporter : public TSheetExporter {
public:
    QString Key() const override { return QStringLiteral("customers"); }
    QString Caption() const override { return QStringLiteral("Eksport tabeli kontrahentów"); }
    QByteArray Sheet(QSqlDatabase& db, const TRights& rights) const override;

protected:
    QString SaveError(const QString& path) const override;
};

// Every exporter's key, the period files first in the export dialog's order.
const QStringList& ExporterKeys();
// The exporter of a key; null for an unknown key.
std::unique_ptr<TExporter> MakeExporter(const QString& key);

// The exporter of a key as the kind the caller needs; null for an unknown key or another kind.
template <class T>
std::unique_ptr<T> MakeExporterAs(const QString& key)
{
    std::unique_ptr<TExporter> e = MakeExporter(key);
    if (auto* t = dynamic_cast<T*>(e.get())) {
        e.release();
        return std::unique_ptr<T>(t);
    }
    return nullptr;
}
