#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include "document/money.h"

class TDokLoader;
class TMasterDataWriter;
class TDokServices;
class TDokSprzedazy;
class TNumbering;
struct TIssuedNumber;
class TPodmiot;
class TVariableList;
class TTowar;
class QSqlQuery;

// Per-user choices that issuing reads.
struct TIssueOptions {
    bool AutoAddTowar = true;       // goods typed by hand go into the goods table
    bool AutoAddKontrahent = true;  // buyer and recipient go into the customers table
    bool AutoAddOther = true;       // units and payment forms go into their tables
};

// How the issuing workflow talks to the person issuing: a refusal shown as a warning, a Yes/No
// question. The document window shows boxes; the command-line tool answers by its options.
struct TIssueUi {
    std::function<void(const QString& message)> Warn;
    std::function<bool(const QString& question)> Ask;
};

// The result of "Gotowe".
enum class TIssueResult { Refused, Cancelled, Issued, Updated };

// Storage of documents in the `dokument` table: issuing in one transaction (final number, master
// data, the row with its compressed XML, payment rows), storing an issued document again, and the
// checks that come before. Shared by the document window and the command-line tool.
class TDokStore {
public:
    TDokStore(QSqlDatabase db, TNumbering& numbering, const TDokServices& settings, int userId,
              TIssueOptions options = TIssueOptions());
    ~TDokStore();

    // The issuing checks, in order; false when a check refused or the person answered No.
    bool CheckForIssue(TDokSprzedazy& dok, const TIssueUi& ui);
    // A document not issued yet becomes a new row; see the class comment. On failure the
    // database is unchanged, the document is not issued, and KvError carries the message.
    void AddDok(TDokLoader& loader);
    // Rewrites the row of an issued document.
    void UpdateDok(TDokLoader& loader);
    // "Gotowe" without the window: checks, the final question, the store, and the remembered
    // settings. Group templates are not issued here (the window runs group issuing).
    TIssueResult Issue(TDokLoader& loader, const TIssueUi& ui);
    // The number of a correction issued to this document, empty when none refers to it.
    // Throws KvError when the documents cannot be read.
    QString LaterCorrection(const TDokSprzedazy& dok);

    // The settings a new document takes from the last one issued.
    struct TRemembered {
        QString MiejsceWyst;
        QString Wystawil;
        bool ReverseCharge = false;
        bool HasReverseCharge = false;
        int ProceduraMarzy = -1;
        int LastNumerId = -1;
    };
    const TRemembered& Remembered() const { return m_remembered; }
    // Called after a successful issue with what to remember.
    std::function<void(const TRemembered&)> OnRemember;
    // Where an issue keeps what new documents take over: the database settings (place of issue,
    // issuer) and the user's (reverse charge, last numbering scheme). Either may be null.
    void SetRememberIn(TVariableList* dbMain, TVariableList* regMain);
    // Writes those values; a value that cannot be written is skipped, as the document is
    // already stored. Issue calls it; group issuing calls it for its template.
    void WriteRemembered(const TRemembered& r);

    // Payment forms: the form with that text (any case), or -1.
    int FindPaymentForm(const QString& text);
    // Adds or updates a payment form; -1 when the text is empty or adding is off.
    int AddPlatnosc(const QString& text, int bankId, int language, const QString& translated, bool paidInFull,
                    int term);
    // Recomputes `pozdozapl`/`pozdozapl_b` of a document row from its confirmed payments.
    void RecomputeRemaining(int dokId);

private:
    void storeIssued(TDokLoader& loader, const TIssuedNumber& num);
    void masterData(TDokSprzedazy& dok);
    void addJM(const QString& text);
    TMasterDataWriter& masterWriter();
    // Inserts the issued document's row with its content `value`; returns the row's key.
    int insertRow(TDokSprzedazy& dok, const TIssuedNumber& num, const QByteArray& value);
    // Rewrites the columns of an issued document's row (its number too when given).
    void updateRowColumns(TDokSprzedazy& dok, const std::optional<TIssuedNumber>& number);
    // Stores the document's content; returns the XML written (before compression).
    QByteArray writeBlob(TDokLoader& loader, int dokId);
    static void verifyBlob(const QVariant& stored, const QByteArray& written);
    void verify(TDokLoader& loader, const QByteArray& written);
    // The key the next row of `dokument` is expected to get (see storeIssued).
    int expectedKey();
    // The statement that just wrote `value` into the row `dokId` stored it whole (see storeIssued).
    void checkStored(const QSqlQuery& statement, int dokId, const QByteArray& value);
    void paymentRows(TDokSprzedazy& dok, int dokId);
    // Key of the row an INSERT added; -1 when unknown.
    static int insertedKey(const QSqlQuery& insert);

    QSqlDatabase m_db;
    TNumbering& m_numbering;
    const TDokServices& m_settings;
    int m_userId = 0;
    TIssueOptions m_options;
    TRemembered m_remembered;
    TVariableList* m_rememberDb = nullptr;
    TVariableList* m_rememberReg = nullptr;
    // Within one issue: units already looked up, the payment form master data stored.
    QSet<QString> m_unitsDone;
    int m_issueForm = -1;
    // On a server: the key this store expects the next row to get (-1: not known yet) and the
    // server's step between keys.
    int m_nextKey = -1;
    int m_keyStep = 1;
    // Made when issuing first writes master data.
    std::unique_ptr<TMasterDataWriter> m_master;
};
