#pragma once

#include <functional>

#include <QString>

// Progress of the long database jobs (copying a database, loading a dump, writing a backup).
enum TProgressKind { pkDataMove, pkScriptImport, pkBackup, pkCompact };
enum TProgressPhase { ppPreparing, ppStarting, ppStageBegin, ppProgress, ppStageEnd, ppFinishing, ppUnpreparing };

// `name` is the table or file of the stage; `done` of `total` the rows or bytes so far (a total of
// 0: the amount is not known). Returns
// false when the user asked to stop: the job then undoes what it did and throws KvCancelled.
using TProgressEvent =
    std::function<bool(TProgressKind kind, TProgressPhase phase, const QString& name, qint64 done, qint64 total)>;

// The message of a job the user stopped.
QString CancelledMessage();
// Calls `progress` (when set) and throws the cancel error when it asks to stop.
void ReportProgress(const TProgressEvent& progress, TProgressKind kind, TProgressPhase phase, const QString& name = {},
                    qint64 done = 0, qint64 total = 0);
// Whether the error is the one a stopped job throws.
class KvError;
bool IsCancelled(const KvError& e);
