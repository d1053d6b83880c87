#pragma once

#include <memory>

#include "output/export/exporter.h"

class QTemporaryFile;
class TTowary;

// JPK_FA (4): the invoices of the period, their control sums, then the invoices' line rows and
// theirs. The line rows are kept in a temporary file while the documents are walked, so that
// every document is read once.
class TJpkFaExporter : public TDocExporter {
public:
    explicit TJpkFaExporter(TExportEnv& env);
    ~TJpkFaExporter() override;
    bool Takes(const TDokRow& row) const override;
    void Begin(TExportOut& out) override;
    void Document(TExportOut& out, const TDokRow& row, TDokSprzedazy& d, int written) override;
    void Finish(TExportOut& out, int written) override;
    int Rows() const override { return m_rows; }

private:
    void header(TExportOut& x);
    void lines(TExportOut& x, const TDokSprzedazy& d, const TTowary& lines, bool negate);
    QString name(const QString& text) const;

    std::unique_ptr<QTemporaryFile> m_rowsFile;
    std::unique_ptr<TExportOut> m_rowsOut;
    int m_rows = 0;
    Money m_total;     // sum of P_15
    Money m_rowsTotal; // sum of the rows' net values
};
