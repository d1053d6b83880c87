#pragma once

#include <functional>

#include "app/views/frmkontrahenci.h"

class TFrmDokBase;
class TfrmMain;

// The customer windows over the main window's database and logged-in user.
TKontrahenciEnv MakeKontrahenciEnv(TfrmMain& main);
// The customer dialog for one customer (the documents table's "Pokaż kontrahenta").
void EditKontrahent(TfrmMain& main, int kontrId);
// The customers window for choosing: the chosen key, or -1.
int ChooseKontrahent(TfrmMain& main, int currentId);
// Tabele → "&Kontrahenci...", "Grupy kontrahentów..." and Narzędzia → "Eksport tabeli &kontrahentów...".
void InstallCustomerWindows(TfrmMain& main, std::function<void(TFrmDokBase*)> addWindow);
