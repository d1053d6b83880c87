#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QString>

#include "document/money.h"
#include "output/layoutsettings.h"
#include "output/pgreport.h"

class QPrinter;
class TSalesRegister;
struct TSalesRow;

// The printed sales register on the report engine: page header and footer, title and period,
// one row per document, then the tables per currency and per VAT rate, each closed by its PLN
// totals. The register is read while the pages are laid out, so a long period costs no more
// memory than the pages themselves.
class TSalesReport {
public:
    TSalesReport(TSalesRegister& reg, const TLayoutSettings& look);
    ~TSalesReport();

    TpgReport& Report() { return m_report; }
    TSalesRegister& Register() { return m_reg; }

    // The moment printed in the page header; now when unset.
    QDateTime Now;
    // Called as the pages are built with the documents read and the larger of that and the
    // count of the period; false stops (Prepare then throws ETerminate).
    std::function<bool(int read, int max)> OnProgress;

    // Builds the bands and lays out the pages. Throws KvError (ETerminate when stopped).
    void Prepare();
    int PagesCount() const { return m_report.Pages.Count(); }

    // Prints the pages of the list ("1-3,5"; empty for all) on the report's printer; the pages
    // are laid out again for it. Throws KvError.
    void Print(const QString& pages, int copies = 1);
    // The laid-out pages as a PDF of text and lines. Throws KvError.
    void WritePdf(const QString& path);

    // The money cells of one document and the values of the tables, as printed.
    static QString Amount(Money amount, const QString& currency, Money pln);
    static QString Pln(Money amount);

private:
    void build();
    void registerVariables();
    QString rowValue(const QString& field) const;
    QString currencyValue(const QString& field) const;
    QString rateValue(const QString& field) const;
    QString reportValue(const QString& name) const;

    TSalesRegister& m_reg;
    TLayoutSettings m_look;
    TpgReport m_report;
    TpgDataset m_rows{QStringLiteral("dtsSprzedaz")};
    TpgDataset m_currencies{QStringLiteral("dtsSprzWaluty")};
    TpgDataset m_rates{QStringLiteral("dtsSprzStawki")};
    int m_currency = 0;
    int m_rate = 0;
    QDate m_from;
    QDate m_to;
};
