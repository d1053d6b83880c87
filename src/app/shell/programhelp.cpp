/*
 * Builds the --help text and the manual page from one list of sections, so an edit to a section's
 * text reaches both. ProgramHelpText() chooses sections by their heading, while
 * ProgramManPageText() takes them all under their English titles. AnswerInfoOption() matches one
 * argument, builds the text it asks for and writes it to standard output.
 */
#include "app/shell/programhelp.h"

#include <cstdio>
#include <cstring>

#include <QByteArray>
#include <QList>

#include "document/cmdlinehelp.h"

namespace {

// A section of the page: its English manual-page title, the heading --help prints (none: the
// section is printed bare; empty: not printed), its text.
struct Section {
    const char* title;
    const char* heading;
    QString help;
};

// The order of the rows is the order of the output in both forms. Each text ends with a line
// break, which ProgramHelpText() relies on for the blank line between sections. The titles and
// headings point at string literals, so copies of a Section stay valid after the list is gone.
QList<Section> sections()
{
    return {
        {"SYNOPSIS", nullptr,
         QStringLiteral("kalvero2 [FILE...]\n"
                        "kalvero2 /Open:FILE | /Print:FILE\n"
                        "kalvero2 --help | --version | --manpage\n")},
        {"DESCRIPTION", nullptr,
         QStringLiteral("  Program do wystawiania faktur VAT, faktur proforma, marża, rachunków, paragonów, zamówień,\n"
                        "  not księgowych i ich korekt dla małych firm: kartoteki towarów i kontrahentów, płatności,\n"
                        "  prosty magazyn, wydruki, eksport do PDF, HTML, CSV i plików JPK, wysyłka pocztą. Dane są\n"
                        "  w lokalnym pliku SQLite albo na wspólnym serwerze MariaDB/MySQL.\n"
                        "\n"
                        "  Działa jedna kopia programu na użytkownika: kolejne uruchomienie przekazuje swoje pliki\n"
                        "  działającej kopii i kończy się.\n")},
        {"OPTIONS", "Opcje:",
         QStringLiteral("  FILE  dokument (plik .kv2 albo .xml) otwierany w oknie dokumentu.\n"
                        "  /Open:FILE  otwiera dokument, jak polecenie \"Otwórz\" menedżera plików (także -Open:FILE).\n"
                        "  /Print:FILE  otwiera dokument i drukuje go, jak polecenie \"Drukuj\" (także -Print:FILE).\n"
                        "  --help  ta pomoc.\n"
                        "  --version  wersja programu.\n"
                        "  --manpage  ta strona podręcznika w formacie man(7).\n"
                        "  Program przyjmuje też standardowe opcje biblioteki Qt, np. -style NAME.\n")},
        {"FILES", "Pliki:",
         QStringLiteral("  /usr/share/kalvero2/lang/  pliki etykiet języków dokumentów (*.lang.txt).\n"
                        "  /usr/share/kalvero2/help/  strony pomocy programu.\n"
                        "  ~/.local/share/Orvelt/kalVERO 2/  dane użytkownika: baza SQLite (data/kalvero2.sqlite),\n"
                        "      kopie zapasowe, dziennik applog.txt, ustawienia drukarki.\n"
                        "  ~/.config/Orvelt/kalvero2.ini  ustawienia programu na tym komputerze.\n"
                        "  W drzewie budowania pliki danych leżą obok programu.\n")},
        {"ENVIRONMENT", "",
         QStringLiteral("  DISPLAY  ekran graficzny X11; bez niego i bez WAYLAND_DISPLAY program kończy się\n"
                        "      z komunikatem.\n"
                        "  WAYLAND_DISPLAY  ekran graficzny Wayland.\n")},
        {"SEE ALSO", "", QStringLiteral("  kalvero2-cli(1)\n")},
    };
}

// The bytes go out as UTF-8 whatever the locale, which the Polish letters need. This uses plain
// stdio, so it works without a Qt application object.
void writeOut(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
}

} // namespace

QString ProgramHelpText()
{
    QString out;
    for (const Section& s : sections()) {
        // The null test must come first, because the next branch reads the heading's first
        // character. SYNOPSIS has a null heading and is printed bare, OPTIONS prints "Opcje:"
        // above its text, and ENVIRONMENT with its empty heading matches neither branch and
        // appears only in the manual page.
        if (!s.heading)
            out += s.help + QLatin1Char('\n');
        else if (*s.heading)
            out += QString::fromUtf8(s.heading) + QLatin1Char('\n') + s.help + QLatin1Char('\n');
    }
    // Every printed section is followed by an extra line break as a separator; removing the last
    // one leaves the text ending in a single line break.
    out.chop(1);
    return out;
}

QString ProgramManPageText()
{
    TManPage page;
    page.Name = QStringLiteral("kalvero2");
    page.Summary = QStringLiteral("fakturowanie dla małych firm (kalVERO 2)");
    // The same name and version are written out again in the --version answer below, so a version
    // change has to touch both.
    page.Source = QStringLiteral("kalVERO 2 2.0");
    // Headings are not used here, so sections hidden from --help are included. Latin-1 is enough
    // for the titles as long as they stay plain ASCII.
    for (const Section& s : sections())
        page.Sections.append({QString::fromLatin1(s.title), s.help});
    return ManPageText(page, ManPageDate());
}

int AnswerInfoOption(const char* arg)
{
    // The comparison is exact and case-sensitive: "--Help" falls through to -1, as does a file
    // name.
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)
        writeOut(ProgramHelpText());
    else if (std::strcmp(arg, "--version") == 0)
        writeOut(QStringLiteral("kalVERO 2 2.0\n"));
    else if (std::strcmp(arg, "--manpage") == 0)
        writeOut(ProgramManPageText());
    else
        return -1;
    return 0;
}
