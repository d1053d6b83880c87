#pragma once

class TfrmMain;
// The table menu's dictionary windows and "Eksport dokumentów..." on the main
// window's commands, over its database.
void InstallTableWindows(TfrmMain& main);
