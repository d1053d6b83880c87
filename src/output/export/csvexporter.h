#pragma once

#include "output/export/exporter.h"

// The documents sheet: one row per document with its totals by rate, or one row per document
// line; UTF-8 with a byte-order mark, cells quoted as the separator needs, CR LF.
class TCsvExporter : public TDocExporter {
public:
    using TDocExporter::TDocExporter;
    bool Takes(const TDokRow& row) const override;
    bool NeedsCountries() const override { return false; }
    void Begin(TExportOut& out) override;
    void Document(TExportOut& out, const TDokRow& row, TDokSprzedazy& d, int written) override;
    void Finish(TExportOut& out, int written) override;
    int Rows() const override { return m_rows; }

private:
    QString cell(const QString& v) const;
    QString m_sep;
    int m_rows = 0;
};
