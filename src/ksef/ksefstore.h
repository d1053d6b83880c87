#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// Where a document stands with the national e-invoice system. The numbers are stored.
enum class TKsefStan {
    Unsent = 0,   // the file may be made again
    Pending = 1,  // sent, no answer yet
    Accepted = 2, // the system gave it its number
    Rejected = 3, // refused; a new file may be made
    Offline = 4,  // issued offline: its file is handed over and must be sent as it is
};

// The row of `ksef_dokument` of one document.
struct TKsefRow {
    int DokId = 0;
    TKsefStan Stan = TKsefStan::Unsent;
    QByteArray Fa3;    // the file exactly as written (and sent)
    QString Fa3Sha256; // its SHA-256, lowercase hex
    QString NrKsef;
    QString SessionRef;
    QString InvoiceRef;
    QDateTime SentAt;
    QDateTime AcceptedAt;
    QByteArray Upo;
    int ErrorCode = 0;
    QString ErrorText;
    std::optional<QString> OfflineCert;
    QString ClaimedBy;
    QDateTime ClaimedAt;
};

// Reads and writes the e-invoice state of documents. Every statement binds its values.
class TKsefStore {
public:
    explicit TKsefStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // The row of the document, or none when no file was made for it yet.
    std::optional<TKsefRow> Load(int dokId);
    // Unsent when the document has no row.
    TKsefStan State(int dokId);
    // The KSeF number, empty when not known.
    QString KsefNumber(int dokId);

    // Keeps the file made for the document with its SHA-256. A file already sent, accepted or
    // handed over offline is never replaced: KvError says why. `stan` is Unsent or Offline.
    void StoreFa3(int dokId, const QByteArray& fa3, TKsefStan stan = TKsefStan::Unsent);
    // The number the system gave: the document becomes Accepted. Throws KvError when the
    // document has no stored file.
    void SetKsefNumber(int dokId, const QString& nrKsef, const QDateTime& acceptedAt = QDateTime::currentDateTimeUtc());

    // --- Sending ---
    // Claims the row for the sender `who` ("host/process"): true when it is now ours. A claim
    // of a process of this host that has ended, or older than `staleSecs`, is taken over; a
    // live claim of another sender is left alone. The check and the change are one statement,
    // so of two workstations asking at once exactly one gets the row.
    bool Claim(int dokId, const QString& who, int staleSecs = 900);
    void Release(int dokId, const QString& who);
    // The invoice is about to leave in that session: committed before it is sent.
    void MarkPending(int dokId, const QString& sessionRef);
    void SetInvoiceRef(int dokId, const QString& invoiceRef);
    // Accepted with its number; throws KvError for a number that is not a KSeF number.
    void MarkAccepted(int dokId, const QString& nrKsef, const QDateTime& acceptedAt, const QByteArray& upo);
    void SetUpo(int dokId, const QByteArray& upo);
    void MarkRejected(int dokId, int code, const QString& text);
    // Issued while the service was unavailable: the file is handed over as it is and sent later
    // in offline mode. `offlineCert` is the offline certificate's serial, empty without one.
    void MarkOffline(int dokId, const QString& offlineCert);
    // The documents in those states, by id.
    QList<int> DocumentsIn(const QList<TKsefStan>& states);
    // This process as a sender: host name and process id.
    static QString SenderId();
    // Forgets the file of a document that has not been sent (state Unsent); a file that has
    // left stays. True when a row was removed.
    bool DropUnsentFile(int dokId);

    static QString Sha256Hex(const QByteArray& bytes);
    // Whether the file of a row in that state may still be replaced.
    static bool MayReplaceFile(TKsefStan stan) { return stan == TKsefStan::Unsent || stan == TKsefStan::Rejected; }

private:
    QSqlDatabase m_db;
};

// The Polish name of a state, for lists and messages.
QString KsefStanText(TKsefStan stan);
