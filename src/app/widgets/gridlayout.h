#pragma once

#include <functional>

#include <QString>

class QTableView;

// The column layout of a grid in the per-user registry file: the value "Columns" under `key`
// holds "name:width:visible" items in the order shown, separated by ";". `name` gives a column's
// stored name; columns missing from the stored value keep their place. A damaged or missing
// value leaves the layout as it is, and a failed write is ignored (the layout is a convenience).
void LoadGridColumns(QTableView* grid, const QString& iniFile, const QString& key, int count,
                     const std::function<QString(int column)>& name);
void SaveGridColumns(const QTableView* grid, const QString& iniFile, const QString& key, int count,
                     const std::function<QString(int column)>& name);
