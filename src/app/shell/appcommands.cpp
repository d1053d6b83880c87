/*
 * Holds three constant tables that describe the main window's commands, its menus and its tool
 * bar, and hands them out read-only. A command row names its menu in the second table, whose
 * Parent fields nest one menu in another; the tool bar refers to rows by command. A row's position
 * in the first table is the command's enum value, so a lookup by command is a plain index, while a
 * lookup by name scans the rows. Two compile-time checks keep table and enum in step: a new
 * command needs its row at the same place as its enumerator.
 */
#include "app/shell/appcommands.h"

#include <array>

namespace {

// Packs modifiers and key into the one int that TCmdDef::Key stores: CTRL | Key_N becomes
// 0x04000000 | 0x4e = 0x0400004e. It must stay constexpr because the command table is itself a
// compile-time constant. A bare key such as Key_F12 converts to a QKeyCombination without
// modifiers.
constexpr int K(QKeyCombination c)
{
    return c.toCombined();
}

// These constants link the two tables: a command's Menu and a menu's Name or Parent use the same
// constant, so a misspelt one does not compile, whereas a misspelt literal would point to a menu
// that is not there. QuickNew and Maintenance have null instead and stand in no menu.
constexpr const char* Plik = "mnuPlik";
// Nested in Plik. Its rows run from ExportPdf to ExportKsefOffline, so the sub-menu stands between
// KsefShow and DbManager.
constexpr const char* Eksportuj = "mnuEksportuj";
constexpr const char* Widok = "mnuWidok";
// Nested in Widok. ViewZoom50 is its first row, which puts the sub-menu between ViewNext and
// ViewPageWidth.
constexpr const char* Powiekszenie = "mnuPowiekszenie";
constexpr const char* Tabele = "mnuTabele";
constexpr const char* Magazyn = "mnuMagazyn";
constexpr const char* Narzedzia = "mnuNarzedzia";
constexpr const char* Raporty = "mnuRaporty";
constexpr const char* Okno = "mnuOkno";
constexpr const char* Pomoc = "mnuPomoc";

// clang-format off
constexpr TCmdDef kCommands[] = {
    {Cmd::NewDok, "actNewDok", "&Nowy dokument...", K(Qt::CTRL | Qt::Key_N), Plik, false, false, "new", "Nowy"},
    {Cmd::QuickNew, "actQuickNew", "&Nowy", 0, nullptr, false, false, nullptr, nullptr},
    {Cmd::Open, "actOpen", "&Otwórz z pliku...", K(Qt::CTRL | Qt::Key_O), Plik, false, false, nullptr, nullptr},
    {Cmd::Save, "actSave", "&Zapisz do pliku", K(Qt::CTRL | Qt::Key_S), Plik, false, false, nullptr, nullptr},
    {Cmd::SaveAs, "actSaveAs", "Z&apisz jako...", K(Qt::Key_F12), Plik, false, false, nullptr, nullptr},
    {Cmd::Close, "actClose", "Za&mknij", 0, Plik, false, false, nullptr, nullptr},
    {Cmd::Print, "actPrint", "&Drukuj...", K(Qt::CTRL | Qt::Key_P), Plik, true, false, "print", "Drukuj"},
    {Cmd::PrinterSetup, "actPrinterSetup", "&Ustawienia drukarki...", K(Qt::CTRL | Qt::SHIFT | Qt::Key_P), Plik, false, false, nullptr, nullptr},
    {Cmd::Mail, "actMail", "&Wyślij pocztą e-mail", K(Qt::CTRL | Qt::Key_W), Plik, true, false, "mail", "E-mail"},
    {Cmd::KsefSend, "actKsefSend", "Wyślij do &KSeF", 0, Plik, false, false, nullptr, nullptr},
    {Cmd::KsefUpo, "actKsefUpo", "Pobierz &UPO...", 0, Plik, false, false, nullptr, nullptr},
    {Cmd::KsefShow, "actKsefShow", "Pokaż w KSeF", 0, Plik, false, false, nullptr, nullptr},
    {Cmd::ExportPdf, "actExportPdf", "Plik &PDF...", 0, Eksportuj, false, false, "pdf", "PDF"},
    {Cmd::ExportHtml, "actExportHtml", "Plik &HTML...", 0, Eksportuj, false, false, "html", "HTML"},
    {Cmd::ExportKsef, "actExportKsef", "&E-faktura KSeF (FA(3))...", 0, Eksportuj, false, false, nullptr, nullptr},
    {Cmd::ExportKsefOffline, "actExportKsefOffline", "E-faktura KSeF &offline (FA(3))...", 0, Eksportuj, false, false, nullptr, nullptr},
    {Cmd::DbManager, "actDbManager", "&Menadżer baz danych...", 0, Plik, true, false, nullptr, nullptr},
    {Cmd::Settings, "actSettings", "U&stawienia...", 0, Plik, false, false, "settings", "Ustawienia"},
    {Cmd::Wizard, "actWizard", "&Kreator ustawień...", 0, Plik, false, false, nullptr, nullptr},
    {Cmd::Exit, "actExit", "&Wyjście", K(Qt::ALT | Qt::Key_F4), Plik, true, false, nullptr, nullptr},

    {Cmd::ViewPrev, "actViewPrev", "Poprzednia strona", K(Qt::Key_PageUp), Widok, false, false, "prev", "Poprzednia"},
    {Cmd::ViewNext, "actViewNext", "Następna strona", K(Qt::Key_PageDown), Widok, false, false, "next", "Następna"},
    {Cmd::ViewZoom50, "actViewZoom50", "50 %", 0, Powiekszenie, false, false, nullptr, nullptr},
    {Cmd::ViewZoom75, "actViewZoom75", "75 %", 0, Powiekszenie, false, false, nullptr, nullptr},
    {Cmd::ViewZoom100, "actViewZoom100", "100 %", 0, Powiekszenie, false, false, nullptr, nullptr},
    {Cmd::ViewZoom150, "actViewZoom150", "150 %", 0, Powiekszenie, false, false, nullptr, nullptr},
    {Cmd::ViewZoom200, "actViewZoom200", "200 %", 0, Powiekszenie, false, false, nullptr, nullptr},
    {Cmd::ViewPageWidth, "actViewPageWidth", "Szerokość strony", 0, Widok, false, true, "pagewidth", "Szerokość"},
    {Cmd::ViewOnePage, "actViewOnePage", "Jedna strona", 0, Widok, false, true, "onepage", "Strona"},
    {Cmd::ViewTwoPages, "actViewTwoPages", "Dwie strony", 0, Widok, false, true, "twopages", "Dwie strony"},

    {Cmd::TableDokumenty, "actTableDokumenty", "&Dokumenty...", 0, Tabele, false, false, "documents", "Dokumenty"},
    {Cmd::TableKontrahenci, "actTableKontrahenci", "&Kontrahenci...", 0, Tabele, true, false, "customers", "Kontrahenci"},
    {Cmd::TableTowary, "actTableTowary", "&Towary...", 0, Tabele, false, false, "goods", "Towary"},
    {Cmd::TableGrupy, "actTableGrupy", "Grupy kontrahentów...", 0, Tabele, false, false, nullptr, nullptr},
    {Cmd::TableJm, "actTableJm", "&Jendostki miar...", 0, Tabele, true, false, nullptr, nullptr},
    {Cmd::TableFormyPlatn, "actTableFormyPlatn", "&Formy płatności...", 0, Tabele, false, false, nullptr, nullptr},
    {Cmd::TableWaluty, "actTableWaluty", "&Waluty...", 0, Tabele, false, false, nullptr, nullptr},
    {Cmd::TableVat, "actTableVat", "Stawki &VAT...", 0, Tabele, false, false, nullptr, nullptr},
    {Cmd::TableKonta, "actTableKonta", "Konta &bankowe...", 0, Tabele, false, false, nullptr, nullptr},
    {Cmd::TableNumeracja, "actTableNumeracja", "&Numeracja dokumentów...", 0, Tabele, false, false, nullptr, nullptr},
    {Cmd::TableUzytkownicy, "actTableUzytkownicy", "Uż&ytkownicy...", 0, Tabele, false, false, nullptr, nullptr},
    {Cmd::TableUwagiKoncowe, "actTableUwagiKoncowe", "&Uwagi końcowe...", 0, Tabele, true, false, nullptr, nullptr},
    {Cmd::TableUwagiSprzed, "actTableUwagiSprzed", "Uwagi do danych &sprzedawcy...", 0, Tabele, false, false, nullptr, nullptr},

    {Cmd::StorKatalog, "actStorKatalog", "Katalog towarów i usług", 0, Magazyn, false, false, nullptr, nullptr},
    {Cmd::StorPrzeglad, "actStorPrzeglad", "&Przegląd magazynu", 0, Magazyn, false, false, nullptr, nullptr},
    {Cmd::StorHistoria, "actStorHistoria", "Historia magazynu", 0, Magazyn, false, false, nullptr, nullptr},
    {Cmd::StorPZ, "actStorPZ", "PZ (przyjęcie zewnętrzne)", 0, Magazyn, true, false, nullptr, nullptr},
    {Cmd::StorWZ, "actStorWZ", "WZ (wydanie zewnętrzne)", 0, Magazyn, false, false, nullptr, nullptr},
    {Cmd::StorPW, "actStorPW", "PW (przyjęcie wewnętrzne)", 0, Magazyn, false, false, nullptr, nullptr},
    {Cmd::StorRW, "actStorRW", "RW (rozchód wewnętrzny)", 0, Magazyn, false, false, nullptr, nullptr},
    {Cmd::StorBO, "actStorBO", "BO (bilans otwarcia)", 0, Magazyn, false, false, nullptr, nullptr},
    {Cmd::StorBZ, "actStorBZ", "BZ (bilans zamknięcia)", 0, Magazyn, false, false, nullptr, nullptr},

    {Cmd::ToolPrzyjecie, "actToolPrzyjecie", "&Przyjęcie towaru...", 0, Narzedzia, false, false, nullptr, nullptr},
    {Cmd::ToolExportKontr, "actToolExportKontr", "Eksport tabeli &kontrahentów...", 0, Narzedzia, true, false, nullptr, nullptr},
    {Cmd::ToolExportTow, "actToolExportTow", "Eksport tabeli &towarów...", 0, Narzedzia, false, false, nullptr, nullptr},
    {Cmd::ToolExportDok, "actToolExportDok", "Eksport &dokumentów...", 0, Narzedzia, false, false, nullptr, nullptr},
    {Cmd::ToolImport215, "actToolImport215", "&Import danych z kalVERO2.15...", 0, Narzedzia, true, false, nullptr, nullptr},
    {Cmd::ToolImportKV1, "actToolImportKV1", "&Import danych z kalVERO1...", 0, Narzedzia, false, false, nullptr, nullptr},
    {Cmd::ToolKorektaVat, "actToolKorektaVat", "Korekta &VAT w tabeli towarów", 0, Narzedzia, true, false, nullptr, nullptr},

    {Cmd::RepSprzedaz, "actRepSprzedaz", "&Zestawienie Sprzedaży...", 0, Raporty, false, false, nullptr, nullptr},

    {Cmd::WindowHorizontal, "actWindowHorizontal", "Po&ziomo", 0, Okno, false, false, nullptr, nullptr},
    {Cmd::WindowVertical, "actWindowVertical", "Pio&nowo", 0, Okno, false, false, nullptr, nullptr},
    {Cmd::WindowCascade, "actWindowCascade", "&Kaskada", 0, Okno, false, false, nullptr, nullptr},
    {Cmd::WindowTabs, "actWindowTabs", "Ka&rty", 0, Okno, false, false, nullptr, nullptr},

    {Cmd::HelpTopics, "actHelpTopics", "&Tematy pomocy", K(Qt::Key_F1), Pomoc, false, false, nullptr, nullptr},
    {Cmd::HelpGuide, "actHelpGuide", "&Przewodnik", 0, Pomoc, false, false, nullptr, nullptr},
    {Cmd::HelpOnline, "actHelpOnline", "&Pomoc online", 0, Pomoc, true, false, nullptr, nullptr},
    {Cmd::HelpWeb, "actHelpWeb", "&kalVERO 2 w Internecie", 0, Pomoc, false, false, nullptr, nullptr},
    {Cmd::HelpAbout, "actHelpAbout", "&O programie...", 0, Pomoc, true, false, nullptr, nullptr},
    {Cmd::Maintenance, "actMaintenance", "Panel serwisowy", K(Qt::CTRL | Qt::SHIFT | Qt::Key_Q), nullptr, false, false, nullptr, nullptr},
};

// Each sub-menu row follows the row of its parent, Eksportuj after Plik and Powiekszenie after
// Widok, so one pass from top to bottom meets the parent first; keep it so when adding a menu. The
// Name here must be the constant the command rows use.
constexpr TMenuDef kMenus[] = {
    {Plik, "&Plik", nullptr, false},
    {Eksportuj, "&Eksportuj", Plik, false},
    {Widok, "&Widok", nullptr, false},
    {Powiekszenie, "Powiększenie", Widok, true},
    {Tabele, "&Tabele", nullptr, false},
    {Magazyn, "&Magazyn", nullptr, false},
    {Narzedzia, "&Narzędzia", nullptr, false},
    {Raporty, "&Raporty", nullptr, false},
    {Okno, "O&kno", nullptr, false},
    {Pomoc, "Po&moc", nullptr, false},
};

// The order here is independent of the enum: ViewPrev and ViewNext come after the page-layout
// commands, though their enum values are lower. A command listed here needs an Icon and an
// IconText in its row, and the Icon must be a name that ToolIcon draws, since an unknown name
// gives a blank picture. std::nullopt divides the buttons into four groups.
constexpr std::optional<Cmd> kToolBar[] = {
    Cmd::NewDok, Cmd::Print, Cmd::Settings, std::nullopt,
    Cmd::TableDokumenty, Cmd::TableKontrahenci, Cmd::TableTowary, std::nullopt,
    Cmd::ViewPageWidth, Cmd::ViewOnePage, Cmd::ViewTwoPages, Cmd::ViewPrev, Cmd::ViewNext, std::nullopt,
    Cmd::Mail, Cmd::ExportPdf, Cmd::ExportHtml,
};
// clang-format on

static_assert(std::size(kCommands) == CmdCount, "one row per command");

// Tells whether row i describes the command with value i, for every i. Were the rows of Print (6)
// and PrinterSetup (7) swapped, the loop would find value 7 at i = 6 and return false. A
// duplicated row is caught the same way, because it cannot match two positions.
constexpr bool rowsInEnumOrder()
{
    // The bound is the enum's count, not the table's, so this relies on the size check above it:
    // with a row missing, the last step would read past the end of the table.
    for (int i = 0; i < CmdCount; ++i)
        if (int(kCommands[i].Id) != i)
            return false;
    return true;
}
// Evaluated by the compiler, so a row in the wrong place stops the build instead of giving a
// command another one's caption and shortcut at run time.
static_assert(rowsInEnumOrder(), "the table is indexed by the command");

} // namespace

// The span views a constant with static storage, so it stays valid for the whole run and nothing
// is copied. Going through it yields the commands in enum order, which is also the order of
// entries within a menu.
std::span<const TCmdDef> CmdTable()
{
    return kCommands;
}

// Finds the row by index, without a search: CmdDef(Cmd::Open) reads row 2. The index is not
// range-checked, so c must be one of the enumerators; a Cmd cast from an arbitrary int has to be
// checked against CmdCount first. The reference stays valid for the whole run.
const TCmdDef& CmdDef(Cmd c)
{
    return kCommands[int(c)];
}

// The way back from an action's object name to its command, for names that come from outside as
// text. The comparison is exact and case-sensitive: "actOpen" gives Cmd::Open, "actopen" gives
// nothing. The names are plain ASCII, so reading them as Latin-1 is enough here, unlike the
// captions, which hold Polish letters in UTF-8.
std::optional<Cmd> CmdByName(const QString& name)
{
    for (const TCmdDef& d : kCommands)
        if (name == QLatin1String(d.Name))
            return d.Id;
    // An unknown or empty name ends here, so callers must test the result before using it.
    return std::nullopt;
}

// Like CmdTable, a view of static data. The rows carry no commands; those are found by comparing a
// command's Menu with the Name here.
std::span<const TMenuDef> MenuTable()
{
    return kMenus;
}

// Each entry is either a command, whose icon and text come from CmdDef, or empty. Test an entry
// before dereferencing it, since the separators hold no command.
std::span<const std::optional<Cmd>> ToolBarCommands()
{
    return kToolBar;
}
