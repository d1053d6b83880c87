#pragma once

#include <functional>

#include "app/docwindow/frmdok.h"

class TfrmMain;

// The document windows' view of the running program: database, settings, data folder, and the
// main window's commands for the after-issue tasks. Built when a window is made, so it always
// refers to the database open at that moment.
TFrmDokEnv MakeFrmDokEnv(TfrmMain& main, std::function<void(TFrmDokBase*)> addWindow);

// Installs the workflow's document windows in the main window's factory (new, file, database
// value). `addWindow` shows a window made by another window (similar document, correction) in
// the main window's document area.
void InstallDokWindows(TfrmMain& main, std::function<void(TFrmDokBase*)> addWindow);
