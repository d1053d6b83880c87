/*
 * Holds the column layouts of the old program's tables and writes a set of test rows out as a
 * folder of them. TLegacyRows::Write() looks up each table's layout, feeds the rows collected by
 * Add() to a TDbfWriter and lets it create the files. Values meet columns by position alone, so
 * the order inside a layout is also the order in which the tests must list a row's values.
 */
#include "legacyfolder.h"

#include <QStringList>

namespace {

// Shorthands for one column each. F keeps four decimals, so 12.345 is stored as 12.3450; the
// widths set for the types other than C equal those of defaultLength().
TDbfColumn C(const char* n, int len) { return {QString::fromLatin1(n), 'C', len, 0}; }
TDbfColumn F(const char* n) { return {QString::fromLatin1(n), 'F', 20, 4}; }
TDbfColumn I(const char* n) { return {QString::fromLatin1(n), 'I', 4, 0}; }
TDbfColumn A(const char* n) { return {QString::fromLatin1(n), '+', 4, 0}; }
TDbfColumn L(const char* n) { return {QString::fromLatin1(n), 'L', 1, 0}; }
TDbfColumn D(const char* n) { return {QString::fromLatin1(n), 'D', 8, 0}; }
TDbfColumn M(const char* n) { return {QString::fromLatin1(n), 'M', 10, 0}; }
TDbfColumn B(const char* n) { return {QString::fromLatin1(n), 'B', 10, 0}; }

} // namespace

QList<TDbfColumn> LegacyLayout(const QString& table)
{
    // Built on the first call and kept for later ones. The ID is not always the first column:
    // numer has it tenth, so a row of that table gives it as its tenth value.
    static const QMap<QString, QList<TDbfColumn>> layouts{
        {"kontrahent", {A("ID"), C("SYMBOL", 20), C("NAZWA", 100), C("ADRES", 100), C("NIP", 20), C("OSOBA", 40),
                        C("TELEFON", 20), C("FAX", 20), C("EMAIL", 60), C("KONTO", 36), C("STRONAWWW", 60), F("RABAT"),
                        C("UWAGI", 200), D("DATA"), I("TERMIN")}},
        {"grupa", {A("ID"), C("NAZWA", 80), M("UWAGI"), D("DATA")}},
        {"kontr_gr", {A("ID"), I("GRUP_ID"), I("KONTR_ID")}},
        {"numer", {I("DOK_TYP"), C("PREFIX", 30), I("NUMER"), I("SIZE"), C("SUFIX", 30), L("RESET_MONTH"),
                   L("RESET_YEAR"), I("LAST_MONTH"), I("LAST_YEAR"), A("ID"), I("LAST_MONTH_NUM")}},
        {"bank", {C("NAZWA", 40), C("BANK", 60), C("KONTO", 80)}},
        {"waluta", {C("OZNACZENIE", 3), C("SYMBOL", 30), I("FORMAT"), I("NEGFORMAT"), C("THOUSANDSEP", 1),
                    C("DECIMALSEP", 1)}},
        {"vat", {F("STAWKA"), C("SKROT", 5), C("OPIS", 40)}},
        {"uwaga", {C("TEKST", 250), I("TYP")}},
        {"jm", {A("ID"), C("JEZYK", 2), C("TEKST", 30)}},
        {"jml", {I("ID"), C("JEZYK", 2), C("TEKST", 30)}},
        {"platnosc", {A("ID"), C("TEKST", 60)}},
        {"platnoscl", {I("ID"), C("JEZYK", 2), C("TEKST", 60)}},
        {"towar", {A("ID"), C("SYMBOL", 20), C("NAZWA", 250), C("PKWIU", 15), C("JM", 30), F("ILOSC"), F("LIMIT"),
                   D("DATA")}},
        {"tow_nazwa", {I("TOWID"), C("JEZYK", 2), C("NAZWA", 250)}},
        {"tow_cena", {A("ID"), I("TOWID"), F("CENA"), L("JESTBRUTTO"), C("WALUTA", 5), F("STAWKAVAT"), C("OPIS", 80)}},
        {"dokument", {A("ID"), I("TYP"), C("NUMER", 40), D("DATASPRZ"), D("DATAWYST"), D("TERMIN"), I("NABID"),
                      C("WALUTA", 3), I("JEZYK"), F("DOZAPLATY"), F("POZDOZAPL"), B("FILEBLOB"), C("GUID", 38)}},
    };
    // An unknown name gives an empty list, hence a table without columns.
    return layouts.value(table);
}

void TLegacyRows::Write(const QString& folder) const
{
    // Rows added under a name that is not in this list are never written.
    static const QStringList tables{"bank",     "uwaga",    "vat",       "waluta",    "jml",        "jm",
                                    "platnoscl", "platnosc", "numer",     "tow_cena",  "tow_nazwa", "towar",
                                    "kontrahent", "grupa",  "kontr_gr",  "dokument"};
    for (const QString& t : tables) {
        TDbfWriter w(LegacyLayout(t));
        for (const Row& r : rows.value(t))
            w.AddRow(r.values, r.deleted);
        w.Write(folder, t);
    }
}
