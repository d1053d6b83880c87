#pragma once

#include <QString>

// The program's own command line: what "kalvero2 --help" prints and the manual page kalvero2(1)
// made from the same text (document/cmdlinehelp.h).
QString ProgramHelpText();
QString ProgramManPageText();

// Answers --help, --version and --manpage, which need no display; returns the exit status, or
// -1 when `arg` is none of them.
int AnswerInfoOption(const char* arg);
