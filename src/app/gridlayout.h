#pragma once

#include <functional>

#include <QString>

class QTableView;

// A grid's column layout in the per-user registry file: "name:width:visible" items in the order
// shown, under `key`. `columnName` names a model column; unknown names are passed over, a damaged
// layout leaves the grid as it is, and a failed write is ignored (the layout is a convenience).
void LoadGridLayout(QTableView* grid, const QString& iniFile, const QString& key, int columnCount,
                    const std::function<QString(int column)>& columnName);
void SaveGridLayout(const QTableView* grid, const QString& iniFile, const QString& key, int columnCount,
                    const std::function<QString(int column)>& columnName);
