#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>

class QThread;
struct sqlite3;

// The problems SQLite's full integrity check finds in an open database; empty when it is sound.
// Throws KvError when the check cannot run.
QStringList IntegrityProblems(QSqlDatabase& db);

// Whether the full check is left out of opening a SQLite file, which takes seconds on a large
// file: the program runs it beside the open database, the command-line tool only in `db check`
// (and after a restore or an import). Both set it at their start.
void SetIntegrityCheckDeferred(bool deferred);
bool IntegrityCheckDeferred();

// The full integrity check of a SQLite file, run beside the program on a connection of its own
// (read-only, in a thread of its own), so that a large database does not hold up the start. The
// result comes back in the thread that made the object; an object destroyed first stops the
// check and reports nothing.
class TBackgroundIntegrityCheck : public QObject {
public:
    // `done` receives the problems found (empty when the file is sound) or the one message of a
    // check that could not run.
    TBackgroundIntegrityCheck(const QString& file, std::function<void(const QStringList& problems)> done,
                              QObject* parent = nullptr);
    ~TBackgroundIntegrityCheck() override;

    // Whether the check still runs.
    bool Running() const;

private:
    void run(const QString& file);

    std::function<void(const QStringList&)> m_done;
    QThread* m_thread = nullptr;
    std::mutex m_lock; // guards m_handle against the connection closing while it is interrupted
    sqlite3* m_handle = nullptr;
    std::atomic<bool> m_stop{false};
};
