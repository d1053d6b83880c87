#pragma once

#include <functional>

class QWidget;
class TAnyDacModule;
class TVariableList;

// The main window's side of backups: server dumps packed into ZIP archives, the backups window
// choosing the file to restore (a chosen archive unpacked beside it, removed after the restore),
// and the progress window of every long database job.
void WireBackups(TAnyDacModule& module, QWidget* window, std::function<TVariableList*()> dbMain);
