#pragma once

#include <QDate>
#include <QList>
#include <QString>

// Command-line help written once: the programs print it for --help, and the same text becomes
// their manual pages (and the shell completion of kalvero2-cli). A help text is plain lines:
//   - a line that starts in the first column is a synopsis ("kalvero2-cli summary FILE [--legacy]");
//     lines right after it that are indented by four or more spaces continue it;
//   - "  --option VALUE  text" (two spaces; an option, "/Command:FILE", placeholder, path or
//     number; two or more spaces; its description) is an option item; lines indented by more
//     than two spaces continue its description;
//   - any other line indented by two spaces is running text; an empty line ends a paragraph.
// Placeholders are upper case (FILE, DBSPEC, OUT.pdf); a flag stands in brackets of its own
// ("[--legacy]"), a valued option is followed by its value ("--mode original|copy|both").
struct THelpBlock {
    enum Kind { Synopsis, Option, Text } kind = Text;
    QString term; // synopsis: the whole line; option: the option with its value
    QString text; // option: its description; running text: the paragraph
};
QList<THelpBlock> ParseHelpText(const QString& help);

// One section of a manual page: the title in English capitals as Debian's pages have them, the
// body in the help-text form above. A subsection (.SS) sits under the section before it.
struct TManSection {
    QString Title;
    QString Help;
    bool Subsection = false;
};

struct TManPage {
    QString Name;    // "kalvero2-cli"
    QString Summary; // the rest of the NAME line
    QString Source;  // "kalVERO 2 2.0"
    QList<TManSection> Sections;
};

// The page in man(7) form, UTF-8.
QString ManPageText(const TManPage& page, const QDate& date);
// The date a generated page carries: SOURCE_DATE_EPOCH when set (reproducible builds), else today.
QDate ManPageDate();
