#pragma once

#include <QOperatingSystemVersion>
#include <QString>

// The program's data (databases, backups, dumps, the log) is the user's alone: folders it
// makes get mode 0700, files it creates 0600.
// Makes the folder and its missing parents; false when it cannot. Existing ones stay as they are.
bool MakePrivateFolder(const QString& path);
// Creates an empty file of mode 0600 when none exists (an existing file is left alone). Throws
// KvError when it cannot be made.
void CreatePrivateFile(const QString& path);
// Mode 0600 for a file just written.
bool MakeFilePrivate(const QString& path);

// Well-known per-user folders and new file names.
//
// Every folder ends with a separator. The per-application folders append
// VendorName/AppName/ ("UnknownApplication" when AppName is empty, AppName alone when
// VendorName is empty) to the XDG locations; the user's own folders (home, desktop,
// documents, downloads) are taken as they are. Missing folders are created.
class TPathTool {
public:
    // Reads the paths (folder errors are ignored here). The application title defaults to the
    // application name of the running program.
    explicit TPathTool(const QString& vendorName = {}, const QString& appName = ApplicationTitle());
    // The instance shared by the whole program: "Orvelt" / "kalVERO 2".
    static TPathTool& Instance();
    static QString ApplicationTitle();

    // Raises "GetFolder: <call>: Error <n>. <message>" when a folder cannot be made; the
    // folders after it keep their previous values.
    void ReadPaths();

    const QString& VendorName() const { return m_vendor; }
    const QString& AppName() const { return m_app; }
    // A different value re-reads the paths.
    void SetVendorName(const QString& value);
    void SetAppName(const QString& value);

    QOperatingSystemVersion OSVersion() const { return m_os; }
    // The older folder lookup without a downloads folder is never needed on this platform.
    bool CheckForWinVistaOrLater() const { return true; }

    QString AppPath;
    QString RoamingAppDataPath;
    QString LocalAppDataPath;
    QString ProgramDataPath;
    QString ProfilePath;
    QString DesktopPath;
    QString DocumentsPath;
    QString DownloadsPath;
    QString TempPath;

    // TempPath + prefix + a four-digit counter + extension, the first name that does not
    // exist; the file is created empty (exclusively, so no other process can slip in).
    // Defaults: prefix "tmp", extension ".tmp".
    QString MakeTempFileName(const QString& Prefix = {}, const QString& Extension = {}) const;
    // The name itself when no such file exists, else name(0).ext, name(1).ext, ... in the
    // file's folder (TempPath for a bare name).
    QString MakeNextFileName(const QString& aFileName) const;
    // " * + , : ; < = > ? [ ] become "_", / \ | become "-", runs of "_" become one.
    static QString ConvertToFileName(const QString& s);

private:
    QString m_vendor;
    QString m_app;
    QOperatingSystemVersion m_os;
};
