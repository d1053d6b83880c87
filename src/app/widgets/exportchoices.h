#pragma once

#include <QString>

class QButtonGroup;
class QGroupBox;
class QWidget;
class TVariableList;

// What the export and mail dialogs share: remembered choices in the database settings, where
// an absent or unreadable value gives the fallback, and the "Eksportuj z napisem:" group.
QString RememberedStr(TVariableList* db, const QString& name, const QString& fallback = {});
int RememberedInt(TVariableList* db, const QString& name, int fallback);
bool RememberedBool(TVariableList* db, const QString& name);

// The marking group (original, copy, both; ids 0, 1, 2) with the remembered choice checked;
// the buttons go into `marks`.
QGroupBox* NewMarkGroup(QWidget* parent, QButtonGroup* marks, int checked);
