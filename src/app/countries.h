#pragma once

#include <QString>
#include <QStringList>

// Every country picker offers the same entries: the two-letter code, two blanks and the Polish
// name, in the order of the Polish names.
const QStringList& CountryEntries();
// The index of the entry whose code is the first two characters of `code`; -1 when none.
int CountryIndex(const QString& code);
// The code an entry stands for (its first two characters); empty for no entry.
QString CountryCodeOf(const QString& entry);
