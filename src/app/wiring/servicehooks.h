#pragma once

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSslCertificate>
#include <QString>

#include "app/docwindow/dokdialogenv.h"

// Where the document dialogs' rate and VIES hooks send their requests.
struct TServiceOptions {
    QString NbpBase;                  // scheme and host of the rates service (setting NbpApiUrl)
    QString ViesBase;                 // scheme and host of the VIES service (setting ViesUrl)
    QString WhiteListBase;            // scheme and host of the VAT-payer list (setting WhiteListUrl)
    QString WhiteListCache;           // per-user file of the day's answers (the service's daily limits)
    QList<QSslCertificate> ExtraCa;   // private authorities trusted besides the system's
    int TimeoutMs = 8000;             // a request that takes longer counts as unavailable
    QSqlDatabase Cache;               // rates once fetched are kept here when it is open
};

// Installs FetchRate, CheckVies and CheckWhiteList into `env`. Each request gets its own client, owned by
// `owner` until it answers; a bad service address is answered with its message.
void InstallServiceHooks(TDokDialogEnv& env, const TServiceOptions& options, QObject* owner);
