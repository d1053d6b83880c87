#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "document/doktypes.h"

class TDokSprzedazy;
class TpgReport;
struct TLayoutSettings;

// The printed layout of a sales document, rebuilt in code from scratch every time the document
// changes: bands of positioned text boxes whose [Name] references are the document's named
// values. The report's variables and datasets are registered by the document report
// (dokform.h); this only builds bands.

// One column of a lines table: identifier (see below), caption and right edge in mm.
//   0 Lp, 1 Symbol, 2 Nazwa, 3 WZ, 4 PKWIU, 5 JM, 6 Ilosc, 7 net price, 8 net value, 9 gross price,
//   10 gross value, 11 unit price (no VAT), 12 value (no VAT), 13 discount, 14 the VAT heading
//   spanning 15 (rate) and 16 (amount), 17/18/19 prices after discount (net, gross, no VAT),
//   50 debit, 51 credit, 52 description (accounting notes).
struct TRepColumn {
    int Id = 0;
    QString Caption;
    double Right = 0;
};

// What decides the columns of a goods table.
struct TGoodsColumnOptions {
    int DokTyp = DokCode(DokTyp::FakturaVAT);
    bool Gross = false;       // prices entered gross
    bool Pkwiu = true;        // the PKWiU column is shown
    bool Symbol = false;      // "DokShowSymbol"
    bool WZ = false;          // "DokShowWZ"
    bool NettoBrutto = false; // "DokShowNettoBrutto"
    bool RabatActive = false;
    int TypRabatu = 0;        // 1: discount on the unit price (adds the price after discount)
};

// Runs `copy` once per language copy of the document's printout (Polish, foreign, or both in
// the order `translationLayout` asks: 0 Polish first, 1 foreign first), `between` between two
// copies. A Polish copy of a foreign document is made with the document switched to Polish.
void ForEachLanguageCopy(TDokSprzedazy& dok, int translationLayout, const std::function<void(bool foreign)>& copy,
                         const std::function<void()>& between);

// Types printed with VAT columns and a VAT summary.
bool IsVatLayoutType(int typ);

// The columns with their right edges as added up, before scaling; captions are the labels in
// force.
std::vector<TRepColumn> GoodsColumnTable(const TGoodsColumnOptions& o);
std::vector<TRepColumn> NoteColumnTable();
// Scales every right edge so that the last one lands on `width`.
void ScaleColumns(std::vector<TRepColumn>& cols, double width = 180.0);

// The names of the extra report variables the layout uses for texts typed by users, which must
// never be read as references: the intra-EU VAT note (Polish and foreign copy) and the
// program's footer text.
inline constexpr const char* VarVatNote1 = "UwagaVat_1";
inline constexpr const char* VarVatNote2 = "UwagaVat_2";

// Builds the bands of `dok` into `report` (clearing what was there). `gross` selects the gross
// price columns. The document's labels must be in force; languages of the table copies are
// switched temporarily and restored.
void MakeDokReport(TpgReport& report, TDokSprzedazy& dok, const TLayoutSettings& s, bool gross);
