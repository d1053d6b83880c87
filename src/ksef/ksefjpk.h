#pragma once

#include <QSqlDatabase>

#include "output/dokexport.h"

// The e-invoice state of documents as the VAT register file reads it (variant 3's NrKSeF, OFF,
// BFK and DI markers), from the state table of this database.
TJpkKsefLookup KsefJpkLookup(QSqlDatabase db);
