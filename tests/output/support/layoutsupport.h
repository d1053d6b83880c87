#pragma once

#include <memory>

#include <QImage>
#include <QString>
#include <QStringList>

class TDokLoader;
class TDokReport;
class TDokSprzedazy;
class TpgReport;
struct TLayoutSettings;

// Shared by the layout tests: sample documents, their fixture files, rendering to PNG and
// reading texts back from the laid-out pages.

// Label files from the source tree, PLN formatting, default model settings.
void InitLayoutTests();

// The sample documents of the fixtures: "faktura" (PLN VAT invoice), "faktura_eur_de"
// (bilingual German-Polish EUR invoice with PLN amounts), "korekta" (correction with two
// summaries), "nota" (accounting note), "faktura_dluga" (invoice of 90 lines), "rachunek"
// (bill), "paragon" (receipt).
QStringList SampleNames();
// A loader holding a freshly built sample.
std::unique_ptr<TDokLoader> BuildSample(const QString& name);
// The fixture file of a sample in tests/data/layout.
QString FixturePath(const QString& name);
// A loader holding the fixture file of a sample.
std::unique_ptr<TDokLoader> LoadFixture(const QString& name);
// Writes every sample as its fixture file into `folder`.
void WriteFixtures(const QString& folder);

// Builds the print image of any document file (.kv2, .xml) and writes its pages as
// `<outDir>/<baseName>-<n>.png` at `dpi`; returns the paths written.
QStringList RenderFileToPng(const QString& docFile, const TLayoutSettings& s, const QString& outDir,
                            const QString& baseName, int dpi = 150);
QStringList RenderToPng(TDokReport& rep, const QString& outDir, const QString& baseName, int dpi = 150);

// The texts of the laid-out text boxes of a page (lines joined by "|"), in placement order.
QStringList PageTexts(const TpgReport& r, int page);
// All pages' texts.
QStringList AllTexts(const TpgReport& r);
