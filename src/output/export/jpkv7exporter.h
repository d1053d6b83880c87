#pragma once

#include "output/export/exporter.h"

struct TJpkV7Form;

// JPK_V7M / JPK_V7K in the variant of the period (or the one forced): the header, the sales
// register with one row per document and its control sums; the declaration and the purchase
// register stay empty.
class TJpkV7Exporter : public TDocExporter {
public:
    TJpkV7Exporter(TExportEnv& env, bool quarterly);
    bool Takes(const TDokRow& row) const override;
    bool NeedsRate() const override { return true; }
    void Begin(TExportOut& out) override;
    void Document(TExportOut& out, const TDokRow& row, TDokSprzedazy& d, int written) override;
    void Finish(TExportOut& out, int written) override;

private:
    void header(TExportOut& x);
    void ksefMark(TExportOut& x, const TDokSprzedazy& d, int dokId);
    QString sellerEmail();

    const TJpkV7Form& m_form;
    Money m_total; // VAT in PLN
};
