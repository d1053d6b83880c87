#pragma once

#include "app/views/frmtowary.h"

class TfrmMain;

// The goods window over the main window's database; the command of the table menu and the
// goods export are installed by InstallGoodsWindows.
TGoodsEnv MakeGoodsEnv(TfrmMain& main);
void InstallGoodsWindows(TfrmMain& main);
// The catalogue for the line dialog: a goods item with a price for a document in `waluta` at `kurs`.
bool PickGoods(TfrmMain& main, QWidget* parent, int currentTowId, const QString& waluta, Money kurs, int& towId,
               std::optional<TGoodsPrice>& price);
