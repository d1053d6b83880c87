#pragma once

#include <QString>

// The document file type on the desktop: a shared-mime-info type for "*.kv2" and a desktop
// entry whose Open and Print actions start the program with "/Open:" and "/Print:". Written for
// the current user at every start, so the entry always names the program file that runs.
namespace DesktopIntegration {

inline constexpr const char* MimeType = "application/x-kalvero2-dokument";
inline constexpr const char* TypeName = "kalvero2.dokument";
inline constexpr const char* Description = "Dokument programu kalVERO 2";
inline constexpr const char* DesktopFileName = "kalvero2.desktop";
inline constexpr const char* MimeFileName = "kalvero2-dokument.xml";

// The program path as one Exec argument: quoted with the desktop entry's rules when needed.
QString QuoteExecArg(const QString& arg);
QString DesktopEntryText(const QString& exePath);
QString MimeTypeXml();

// Whether the program runs from a package that brought its own desktop entry, MIME type and
// icons (<prefix>/bin beside <prefix>/share/applications/kalvero2.desktop): then nothing is
// written for the user, whose copy would hide the package's and outlive its removal.
bool InstalledWithPackage(const QString& exePath);

// Writes the desktop entry, the MIME type and the icon below `dataHome` (the user's XDG data
// folder) where they differ from what is there, and refreshes the desktop's MIME cache after a
// change. Failures are not reported: the program works without the file type. Returns whether
// anything was written.
bool Install(const QString& dataHome, const QString& exePath, bool refreshCaches = true);

} // namespace DesktopIntegration
