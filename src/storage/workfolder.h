#pragma once

#include <QString>

// A private scratch folder of one run of a program, removed with everything in it when the
// object goes. It lives in the user's runtime folder ($XDG_RUNTIME_DIR, cleared at log-out) or,
// without one, in the user's cache folder, never in the shared temporary folder. While the run
// lasts it holds a lock on a file inside; a run that was killed leaves its folder unlocked, and
// the next run of the same program removes such folders of this user as it starts.
class TWorkFolder {
public:
    // `prefix` names the program ("kalvero2-cli"); the folder is "<prefix>-XXXXXX" under
    // BaseFolder(). Throws KvError when it cannot be made.
    explicit TWorkFolder(const QString& prefix);
    ~TWorkFolder();
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;

    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

    // Where the folders of `prefix` go: "$XDG_RUNTIME_DIR/<prefix>" when that folder is set and
    // the user's own, else "<cache folder>/<prefix>"; made with mode 0700.
    static QString BaseFolder(const QString& prefix);
    // Removes the folders of `prefix` whose run has ended; returns how many went.
    static int RemoveStale(const QString& prefix);

private:
    QString m_path;
    int m_lockFd = -1;
};
