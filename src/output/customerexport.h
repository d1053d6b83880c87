#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include "storage/permissions.h"

// The customers table as a CSV sheet: a header line, then every customer the user may browse in
// key order, fields separated by ";", records ending with CR LF, in the Windows-1250 code page.
// Throws KvError (refused, unreadable, or a character the code page lacks is written as "?").
QByteArray CustomersCsv(QSqlDatabase& db, const TRights& rights);
// Writes CustomersCsv to `path` (replacing the file). Throws KvError.
void ExportCustomersCsv(QSqlDatabase& db, const TRights& rights, const QString& path);
// The chosen file name with its extension made ".csv".
QString WithCsvExtension(const QString& path);
