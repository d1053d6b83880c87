#pragma once

class QString;
class TfrmMain;
struct TAppEnvironment;

// The folder of the previous generation's database the transfer names first: the "DBPath" that
// generation left under its registry key, else its folder in the roaming application data.
QString LegacyDbFolder(const TAppEnvironment& env);
// Narzędzia → "&Import danych z kalVERO2.15..." and the start-up's offer of the transfer.
void InstallLegacyImport(TfrmMain& main);
