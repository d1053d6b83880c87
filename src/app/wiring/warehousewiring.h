#pragma once

#include <optional>

#include "document/money.h"
#include "masterdata/goods.h"

class QWidget;
class TfrmMain;

// The warehouse windows over the main window's database: the warehouse menu's commands, the
// simple goods receipt and the warehouse pickers of the document dialogs. The customer loading
// and the rate service come from the document dialogs installed before.
void InstallWarehouseWindows(TfrmMain& main);

// Whether a warehouse exists; otherwise offers to create one (and its opening balance).
bool CheckStorageExists(TfrmMain& main);
// A new warehouse document of a kind, modally; a warehouse key above 0 becomes the default.
void StorDokCreateModal(TfrmMain& main, int kind, int storeId);
// The warehouse setting of the database is on.
bool StorageEnabled(TfrmMain& main);
// The contents window for choosing goods with a price for a document in `waluta` at `kurs`:
// the chosen goods, its warehouse and price; false when cancelled.
bool PickStoreGoods(TfrmMain& main, QWidget* parent, int currentTowId, const QString& waluta, Money kurs, int& towId,
                    int& storeId, std::optional<TGoodsPrice>& price);
