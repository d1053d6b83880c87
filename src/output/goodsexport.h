#pragma once

#include <QByteArray>
#include <QSqlDatabase>

// "Eksport tabeli towarów": every goods record in key order with its prices in column groups of
// (gross, net, currency), one group per price description shared by the whole file; UTF-16
// big-endian text with a byte-order mark, fields ";" and records CR LF. Throws KvError.
QByteArray ExportGoodsCsv(QSqlDatabase& db);
