#pragma once

#include <functional>

#include <QList>

class QUrl;
struct TKsefOptions;

class TfrmMain;
class TfrmDok;

// "Wyślij do KSeF" of the main window (the active document window), the documents table's
// sending of its selected rows, sending after issuing and taking up pending and offline
// documents again after connecting. The sending itself runs in a thread of its own with a
// progress window that can cancel it; the windows stay usable meanwhile.
void InstallKsefCommands(TfrmMain& main);

// Sends the issued documents of those ids after asking (the question can be switched off).
// `quiet`: no question and no message unless something went wrong (sending after issuing).
void SendToKsef(TfrmMain& main, const QList<int>& ids, bool quiet = false);
// Sending after issuing, when the setting asks for it; a service that is down makes the
// invoice offline.
void SendAfterIssue(TfrmMain& main, TfrmDok& window);
// Pending and offline documents sent again in the background; offline ones whose sending
// deadline is near are named to the user.
void ResumeKsef(TfrmMain& main);
// "Pobierz UPO": saves the UPO of an accepted invoice (fetched first when it is not kept yet).
void SaveKsefUpo(TfrmMain& main, int dokId);
// "Pokaż w KSeF": opens the verification link (KOD I) of the file kept with the document.
void ShowInKsef(TfrmMain& main, int dokId);
// Replaces opening the link in the browser (tests); an empty function restores it.
void SetKsefOpenUrlHook(std::function<void(const QUrl&)> hook);
// Changes the client's options taken from the settings before each job (tests point the client
// at their own server); an empty function removes it.
void SetKsefOptionsHook(std::function<void(TKsefOptions&)> hook);
