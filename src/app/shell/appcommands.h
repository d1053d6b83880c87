#pragma once

#include <optional>
#include <span>

#include <QKeySequence>
#include <QString>

// The main window's commands. The order is the order of the menus.
enum class Cmd {
    NewDok, QuickNew, Open, Save, SaveAs, Close, Print, PrinterSetup, Mail, KsefSend, KsefUpo, KsefShow, ExportPdf, ExportHtml, ExportKsef,
    ExportKsefOffline,
    DbManager, Settings, Wizard, Exit,
    ViewPrev, ViewNext, ViewZoom50, ViewZoom75, ViewZoom100, ViewZoom150, ViewZoom200,
    ViewPageWidth, ViewOnePage, ViewTwoPages,
    TableDokumenty, TableKontrahenci, TableTowary, TableGrupy, TableJm, TableFormyPlatn, TableWaluty,
    TableVat, TableKonta, TableNumeracja, TableUzytkownicy, TableUwagiKoncowe, TableUwagiSprzed,
    StorKatalog, StorPrzeglad, StorHistoria, StorPZ, StorWZ, StorPW, StorRW, StorBO, StorBZ,
    ToolPrzyjecie, ToolExportKontr, ToolExportTow, ToolExportDok, ToolImport215, ToolImportKV1,
    ToolKorektaVat,
    RepSprzedaz,
    WindowHorizontal, WindowVertical, WindowCascade, WindowTabs,
    HelpTopics, HelpGuide, HelpOnline, HelpWeb, HelpAbout, Maintenance,
};
inline constexpr int CmdCount = int(Cmd::Maintenance) + 1;

// One row per command: what the action, its menu entry and its tool button look like.
struct TCmdDef {
    Cmd Id;
    const char* Name;       // the action's object name; users' key maps and tests rely on it
    const char* Caption;
    int Key;                // combined key, 0: none
    const char* Menu;       // object name of the menu; null: no menu, the shortcut works window-wide
    bool SeparatorBefore;   // in its menu
    bool Checkable;
    const char* Icon;       // tool-bar icon (ToolIcon) and the text under it; null: not on the tool bar
    const char* IconText;

    QString name() const { return QLatin1String(Name); }
    QString caption() const { return QString::fromUtf8(Caption); }
    QKeySequence key() const { return Key ? QKeySequence(Key) : QKeySequence(); }
};

// A menu of the menu bar, or a sub-menu shown where its first command stands in its parent.
struct TMenuDef {
    const char* Name;
    const char* Caption;
    const char* Parent;     // null: on the menu bar
    bool SeparatorBefore;   // in its parent
};

std::span<const TCmdDef> CmdTable();
const TCmdDef& CmdDef(Cmd c);
std::optional<Cmd> CmdByName(const QString& name);
std::span<const TMenuDef> MenuTable();
// The tool bar in its order; an empty entry is a separator.
std::span<const std::optional<Cmd>> ToolBarCommands();
