#pragma once

// Sample content and exact comparison of whole databases for the backup, restore and transfer
// tests.

#include <QMap>
#include <QSqlDatabase>
#include <QStringList>

#include "storage/schema.h"

class TVariableList;

// Fills an open database of the program with the kinds of value that go wrong when copied:
// Polish letters, quotes, backslashes, tabs and line breaks, "&", "%" and "_", empty texts
// beside NULLs, binary values with every byte, fractions, dates, a payment, and one issued
// document of `lines` lines (stored as the program stores it). `tag` makes the texts differ
// between two fillings.
void FillSampleData(QSqlDatabase& db, TVariableList* dbMain, int lines, const QString& tag = {});

// Every row of every table in key order, each value in an exact text form (its type and its
// bytes); date-times are compared by the moment they name (a server keeps no text form of them).
// Settings named in `skipSettings` are left out.
QMap<QString, QStringList> ExactRows(QSqlDatabase& db, TDbDialect dialect, const QStringList& skipSettings = {});

// The settings an opening writes itself (login, first run, collation), left out when two
// databases are compared after one of them was opened anew.
QStringList OpeningSettings();

// Prints the first difference of two ExactRows results; empty when they are equal.
QString FirstDifference(const QMap<QString, QStringList>& a, const QMap<QString, QStringList>& b);
