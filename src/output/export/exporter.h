#pragma once

#include <memory>

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "output/dokexport.h"

class TDokServices;
class TDokSprzedazy;
class TExportLog;
class TExportOut;
struct TDokRow;

// The seller of the database as the settings give it, the one every exported document must name.
struct TExportSeller {
    QString nip;     // digits only
    QString name;
    QString country; // upper case, trimmed
};

// What every exporter of a run shares.
struct TExportEnv {
    QSqlDatabase db;
    std::shared_ptr<TDokServices> services;
    const TExportParams& params;
    TExportLog& log;
    const TJpkKsefLookup& ksef;
    TExportSeller seller;
};

// One file format of the period's documents. The run walks the period's rows once through the
// shared paged reader, asks the exporter which rows it takes, reads each taken row's document,
// applies the rules every export shares, and hands it on; progress, cancel and the log belong to
// the run.
class TDocExporter {
public:
    explicit TDocExporter(TExportEnv& env) : m_env(env) {}
    virtual ~TDocExporter() = default;
    TDocExporter(const TDocExporter&) = delete;
    TDocExporter& operator=(const TDocExporter&) = delete;

    // Whether a row goes in, decided from the row alone before its document is read.
    virtual bool Takes(const TDokRow& row) const = 0;
    // The JPK files take only documents of a Polish seller with a buyer's country.
    virtual bool NeedsCountries() const { return true; }
    // Documents in another currency need their exchange rate.
    virtual bool NeedsRate() const { return false; }
    // Before the first document: the header.
    virtual void Begin(TExportOut& out) = 0;
    // One document; `written` documents went before it.
    virtual void Document(TExportOut& out, const TDokRow& row, TDokSprzedazy& d, int written) = 0;
    // After the last document: the control sums and the end of the file.
    virtual void Finish(TExportOut& out, int written) = 0;
    // Line rows written (the CSV with document lines, JPK_FA).
    virtual int Rows() const { return 0; }

protected:
    TExportEnv& m_env;
};

// A file format the export writes, by its named key.
struct TExportFormat {
    TExportFileType type;
    QString key;        // "csv", "jpk-fa", "jpk-v7m", "jpk-v7k": command line and settings
    QString namePrefix; // the proposed file name's start: "JPK-FA_"
    QString extension;  // "csv", "xml"
};

// Every format, in the export dialog's order.
const QList<TExportFormat>& ExportFormats();
const TExportFormat& ExportFormatOf(TExportFileType type);
// The format of a key; null for an unknown key.
const TExportFormat* ExportFormatByKey(const QString& key);

// The exporter writing a format.
std::unique_ptr<TDocExporter> MakeDocExporter(TExportFileType type, TExportEnv& env);
