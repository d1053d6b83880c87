/*
 * Turns a progress callback's refusal into a KvError that callers can tell from a real failure.
 */
#include "storage/dbprogress.h"

#include "document/kverror.h"

QString CancelledMessage()
{
    return QStringLiteral("Operacja została przerwana na życzenie użytkownika.");
}

void ReportProgress(const TProgressEvent& progress, TProgressKind kind, TProgressPhase phase, const QString& name,
                    qint64 done, qint64 total)
{
    // A refusal at ppUnpreparing is ignored, because the restores report that phase from
    // destructors, where a throw would end the program.
    if (progress && !progress(kind, phase, name, done, total) && phase != ppUnpreparing)
        throw KvError(CancelledMessage(), QStringLiteral("cancelled"));
}

bool IsCancelled(const KvError& e)
{
    return e.message() == CancelledMessage() && e.detail() == QLatin1String("cancelled");
}
