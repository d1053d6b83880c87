#pragma once

#include <functional>

class TFrmDokBase;
class TfrmMain;
// Shows the documents table modally over the main window's database: every document, or with
// `kontrId` > 0 one buyer's. Accepted when a document was opened (a caller such as the customers
// table then closes too).
int ShowDokumentyTable(TfrmMain& main, std::function<void(TFrmDokBase*)> addWindow, int kontrId = -1);
// Installs the documents table on the main window's "&Dokumenty..." command.
void InstallDokumentyTable(TfrmMain& main, std::function<void(TFrmDokBase*)> addWindow);
// Opens a stored document in a window of its own, or brings it forward when it is open.
void OpenStoredDokument(TfrmMain& main, std::function<void(TFrmDokBase*)> addWindow, int dokId);
