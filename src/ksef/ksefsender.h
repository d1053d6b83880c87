#pragma once

#include <functional>
#include <vector>

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include "ksef/ksefclient.h"
#include "ksef/ksefstore.h"

// What became of one document in a sending run.
struct TKsefSendResult {
    int DokId = 0;
    TKsefStan Stan = TKsefStan::Unsent; // as stored after the run
    bool Unavailable = false;           // the service could not be reached for it
    bool Skipped = false;               // already accepted before the run
    QString KsefNumber;
    QString Error;                      // Polish; empty when accepted
    bool Ok() const { return Stan == TKsefStan::Accepted; }
    // "unsent", "pending", "accepted", "rejected", "offline", or "unavailable".
    QString StateName() const;
};

QString KsefStanName(TKsefStan stan);

// The sending queue over the state table. One run sends the given documents in one interactive
// session; documents left pending by an earlier run are first asked for by their references
// (or found in their session by the file's digest) and are sent again only when the service
// never got them. Each row is claimed before anything is done with it, so two workstations
// never send one document twice.
class TKsefSender {
public:
    struct Options {
        TKsefOptions Client;
        QString Who = TKsefStore::SenderId();
        // Documents still without a file: makes and stores it (the FA(3) writer); may be empty.
        std::function<void(int dokId)> PrepareFile;
        // Unsent documents that could not leave because the service is unavailable become
        // offline (issuing while the service is down); the certificate's serial goes with them.
        bool OfflineWhenUnavailable = false;
        QString OfflineCert;
        // Called before each document and step: done, total and what is being done.
        std::function<void(int done, int total, const QString& what)> Progress;
    };

    TKsefSender(QSqlDatabase db, Options options);

    std::vector<TKsefSendResult> Send(const QList<int>& ids);
    // Pending and offline documents of the database, taken up again.
    std::vector<TKsefSendResult> Resume();

private:
    QSqlDatabase m_db;
    Options m_opt;
};

// The last day an invoice issued offline on `issued` may still be sent: the next working day
// (Saturdays, Sundays and the Polish public holidays are not working days).
QDate KsefOfflineDeadline(const QDate& issued);
bool KsefWorkingDay(const QDate& day);
