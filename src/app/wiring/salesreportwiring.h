#pragma once

class TfrmMain;

// Raporty → "&Zestawienie Sprzedaży...": the parameter dialog, the register laid out with a
// progress window that can be cancelled, and the report window.
void InstallSalesReport(TfrmMain& main);
// The same restricted to one customer (the customers window's "Raport sprzedaży"), or for all
// (-1). False when nothing was shown (cancelled, failed).
bool RunSalesReport(TfrmMain& main, int kontrahentId = -1);
