#pragma once

#include <QString>
#include <QStringList>

// Command parameters of the program and of the desktop's Open and Print actions:
// "/Open:<file>", "/Print:<file>" (a leading "-" works as well).
struct TShellCommand {
    QString Command;
    QString FileName;
    QString Extra;
};

// A parameter that starts with "/" or "-" followed by a word and a ":".
bool IsCommandParam(const QString& param);
// The command is the text between the first character and the first ":"; the whole rest is the
// file name. Paths here are absolute and hold "/" and "-" freely, so the rest is never cut.
TShellCommand ParseCommandParam(const QString& param);

// What one command-line entry asks for: a shell command, a plain file to open, or nothing
// (an unknown switch such as "-style").
struct TStartRequest {
    enum Kind { None, Open, Print, Other } kind = None;
    QString FileName;
};
TStartRequest ClassifyEntry(const QString& entry);

// Relative file names are made absolute against `workingDir` (the folder the user started the
// program in), so a second start can hand its files to an instance running elsewhere.
QStringList AbsoluteEntries(const QStringList& args, const QString& workingDir);
