#pragma once

class TfrmMain;

// Plik → "&Kreator ustawień...": the settings wizard over the main window's settings, database
// and secret store; on "Zakończ" every document window is rebuilt.
void InstallKreator(TfrmMain& main);
// Runs the wizard; true when it was finished with "Zakończ".
bool RunKreator(TfrmMain& main);
