#pragma once

#include "storage/dbprogress.h"

class QWidget;

// The progress window of the long database jobs (copying a database, loading a backup, writing
// a backup): titled and worded by the job's kind, with a bar and "Przerwij", which stops the job.
// The returned event keeps its window for the job's length; the window shows at the first
// notification and closes at the last (phase ppUnpreparing).
TProgressEvent MakeDbProgressWindow(QWidget* parent);
