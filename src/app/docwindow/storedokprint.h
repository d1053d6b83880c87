#pragma once

#include <QDialog>
#include <QImage>
#include <QMap>

#include "output/pgreport.h"
#include "warehouse/dokmagazynowy.h"

class QPrinter;
class TpgPreview;

// The printout of a warehouse document on the program's report engine: a title block with the
// issuer, the counterparty (PZ, WZ), the warehouse and the dates, one row per line (LP, Symbol,
// Nazwa, Ilosc, JM, Cena, Wartosc) and the remarks with places for signatures.
class TStoreDokReport {
public:
    TStoreDokReport();
    ~TStoreDokReport();
    TStoreDokReport(const TStoreDokReport&) = delete;
    TStoreDokReport& operator=(const TStoreDokReport&) = delete;

    // Lays out the document; it must outlive the report's use.
    void Build(TDokMagazynowy& dok, const TStorDokIssuer& issuer);
    TpgReport& Report() { return m_report; }
    int Pages() const { return m_report.Pages.Count(); }
    QImage RenderPage(int page, int dpi);

private:
    QString lineValue(const QString& field) const;

    TpgReport m_report;
    TpgDataset m_lines{QStringLiteral("dtsPozycje")};
    TDokMagazynowy* m_dok = nullptr;
    QMap<QString, QString> m_values;
    int m_row = 0;
};

// "Dokument magazynowy": the printout in the preview with printing ("Drukuj").
class TfrmStorageDokPrev : public QDialog {
    Q_OBJECT
public:
    TfrmStorageDokPrev(TDokMagazynowy& dok, const TStorDokIssuer& issuer, QPrinter* printer, QWidget* parent = nullptr);
    TpgPreview* Preview() const { return m_preview; }
    void Print();

private:
    TStoreDokReport m_rep;
    TpgPreview* m_preview;
    QPrinter* m_printer;
};
