#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "document/kverror.h"

// A failure talking to the e-invoice service. `Unavailable`: the service could not be reached
// or kept failing (no connection, time limits, 5xx, a refused certificate) — nothing it said
// refuses or accepts anything. `Refused`: the service answered with a refusal (4xx) of the
// request itself. `Cancelled`: the user stopped the job.
class TKsefError : public KvError {
public:
    enum Kind { Unavailable, Refused, Cancelled };
    TKsefError(Kind kind, QString message, QString detail = {}, int httpStatus = 0)
        : KvError(std::move(message), std::move(detail)), m_kind(kind), m_status(httpStatus)
    {
    }
    Kind kind() const { return m_kind; }
    int httpStatus() const { return m_status; }

private:
    Kind m_kind;
    int m_status;
};

struct TKsefOptions {
    QUrl Base;            // the API address with its /v2; https, or http only to a loopback host
    QString ContextNip;   // the seller's NIP the session works for
    QString Token;        // the KSeF token; never logged
    QString CaFile;                 // PEM authorities trusted besides the system's (a test server)
    int TimeoutMs = 30000;          // one request
    int Retries = 4;                // further attempts after a 5xx, a time-out or a dropped connection
    int BackoffMs = 1000;           // the first wait; it doubles up to MaxBackoffMs
    int MaxBackoffMs = 30000;
    int MaxRetryAfterS = 120;       // a longer Retry-After makes the service unavailable for now
    int Max429 = 8;
    int PollIntervalMs = 1000;      // invoice and authentication status
    int PollTimeoutMs = 120000;     // after that the invoice stays pending
    QString CertCacheFile;          // the public-key certificates between runs; empty: memory only
    std::function<bool()> Cancelled;
};

// Checks a base address for the service: https, or plain http only to a loopback host.
QUrl KsefCheckBase(const QString& base);

// The answer about one invoice of a session.
struct TKsefInvoiceStatus {
    int Code = 0; // 100/150 processing, 200 accepted, 4xx/5xx refused
    QString Description;
    QStringList Details;
    QString ReferenceNumber;
    QString InvoiceHash;
    QString KsefNumber;
    QDateTime AcquisitionDate;
    QString OriginalKsefNumber;   // 440: the invoice was accepted before under this number
    QString OriginalSession;
    bool Processing() const { return Code == 100 || Code == 150; }
    QString ErrorText() const;
};

// Client of the service's API 2.0 for sending invoices in an interactive session, over libcurl.
// Blocking, so it belongs in a worker thread or a command-line program; one client per thread.
// libcurl is used rather than Qt's access manager because the latter silently sends a request
// again when the connection drops before the answer, which would send an invoice twice.
class TKsefClient {
public:
    explicit TKsefClient(TKsefOptions options);
    ~TKsefClient();
    TKsefClient(const TKsefClient&) = delete;
    TKsefClient& operator=(const TKsefClient&) = delete;

    // Challenge, the encrypted token, the status polled until done, the tokens redeemed.
    void Authenticate();
    bool Authenticated() const;

    // Opens an interactive FA(3) session with a fresh AES-256 key and IV; returns its reference.
    QString OpenSession();
    QString SessionReference() const;
    // Sends one invoice in the open session and returns its reference number. A failure after
    // the request may have arrived is looked up in the session by the file's digest before any
    // second attempt, so one call never makes two invoices.
    QString SendInvoice(const QByteArray& fa3, bool offlineMode);
    void CloseSession();

    TKsefInvoiceStatus InvoiceStatus(const QString& session, const QString& invoiceRef);
    // Polls until the invoice is no longer being processed or the poll time runs out (then the
    // last "processing" answer is returned).
    TKsefInvoiceStatus WaitForInvoice(const QString& session, const QString& invoiceRef);
    // The invoice of a session with that SHA-256 (Base64), if the session has it.
    std::optional<TKsefInvoiceStatus> FindInSession(const QString& session, const QString& hashBase64);
    QByteArray InvoiceUpo(const QString& session, const QString& invoiceRef);
    QByteArray InvoiceUpoByNumber(const QString& session, const QString& ksefNumber);

    // The public-key certificate (DER) for a usage, "KsefTokenEncryption" or
    // "SymmetricKeyEncryption", fetched once and kept until it expires.
    QByteArray PublicKeyCertificate(const QString& usage);

    // Counters for the benchmark and the tests.
    int RequestCount() const;
    int RefreshCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Whether a KSeF number has the published form and its CRC-8 is right.
bool KsefNumberValid(const QString& number);
