#pragma once

class TfrmMain;

// The main window's PDF and HTML export and e-mail commands for the active document window.
void InstallDokExports(TfrmMain& main);
