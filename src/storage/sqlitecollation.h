#pragma once

#include <QLocale>

class QSqlDatabase;

// `UTF16NoCase`: the collation of names and texts in SQLite databases. Locale-aware, ignores
// letter case and symbols (punctuation and spacing). It follows the program's locale; a locale
// without a language (C, POSIX) falls back to Polish, the language of the data.
QLocale NoCaseCollationLocale();
void SetNoCaseCollationLocale(const QLocale& locale);

// Registers `UTF16NoCase` on an open SQLite connection, and replaces SQLite's upper() and
// lower(), which change only ASCII letters, with Unicode ones: searches and lookups written
// as upper(column) = upper(?) then treat "ŁÓDŹ" and "łódź" alike on SQLite as on a server.
// Adds kv_contains(text, part): 1 when the text holds the part regardless of letter case.
// Throws KvError on failure.
void RegisterNoCaseCollation(QSqlDatabase& db);

// What the order of `UTF16NoCase` depends on: the comparison's own revision, the locale and the
// library that compares. Indexes built under another version must be rebuilt.
QString NoCaseCollationVersion();

// The comparison itself (negative, 0, positive), for tests and for sorting in memory.
int NoCaseCompare(QStringView a, QStringView b);
