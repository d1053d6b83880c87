#pragma once

#include <optional>
#include <vector>

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class TDokument;

// Document numbers: schemes of the `numer` table, their placeholders and counters, provisional
// numbers while a document is edited and the final number given inside the issuing transaction.
//
// Dates: a null date or the zero date (1899-12-30) stands for today.

// Expands the date placeholders of `s`: %d %D %m %M %r %R %s; any other "%x" pair and a final
// "%" vanish.
QString FormatNumerText(const QString& s, const QDate& d);
// Prefix, counter left-padded with zeros to Size digits (Size kept within 1..10, never cut;
// "???" for a negative counter) and suffix, the prefix and suffix expanded for `d`.
QString FormatNumer(int Numer, int Size, const QString& Prefix, const QString& Sufix, const QDate& d);
// The short code of a document type ("F" for 30), the default prefix of its scheme.
QString DefaultNumerPrefix(int dokTyp);
// The name of a scheme made automatically for a type.
QString AutoNumerSymbol(int dokTyp);
// year × 100 + month, stored with each document.
int NumRokMies(const QDate& d);

// One scheme row.
struct TNumerRow {
    int num_id = -1;
    QString symbol; // a null string stands for NULL
    QString opis;
    int dok_typ = 0;
    QString prefix;
    int numer = 1;
    int size = 4;
    QString sufix;
    bool reset_month = false;
    bool reset_year = false;
    std::optional<int> last_month;
    std::optional<int> last_year;
    std::optional<int> last_month_num;

    // The period of the counter is known.
    bool LastMonthExists() const;
    // Months from the counter's period to the month of d; throws KvError without a period.
    int LastMonthDifference(const QDate& d) const;
    // A document dated d continues the remembered sequence of the previous month.
    bool UsePrevMonthNumber(const QDate& d) const;
    // The counter a document dated d receives; -1 when none can be given.
    int CalcNumer(const QDate& d) const;
    // The number a document dated d receives.
    QString FormatNumer(const QDate& d) const;
    // The preview of the scheme lists ("Następny nowy dokument"): the number of the 15th of the
    // current month, followed by " lub " and the previous month's number when that continues a
    // remembered sequence and differs.
    QString Preview(const QDate& today = QDate()) const;
    // The row changes of issuing a document dated d with `counter` (which CalcNumer gave
    // before this call).
    void AdvanceForIssue(const QDate& d, int counter);
};

// An item of the scheme choice: its text and the scheme key (0 for the hand-typed number).
struct TNumerChoice {
    QString text;
    int numId = 0;
};

// The number box of the document data dialog: items and the one selected.
struct TNumerBox {
    QList<TNumerChoice> items;
    int selected = 0;
};

// The result of numbering a document at issue, for the columns of its `dokument` row.
struct TIssuedNumber {
    QString numer;
    int num_num = -1;
    int num_rok_mies = 0;
    int numerId = -1; // the scheme used, -1 for a hand-typed number
};

// A warehouse counter row of `storedocnum`.
struct TStoreDocNum {
    int numId = -1;
    int num = 0;
};

// The numbering schemes of one database connection.
//
// Several workstations may issue from one scheme at the same moment. The final number is
// therefore computed under a lock of the scheme inside the issuing transaction: a locking read
// of the row on a server, the database write lock on SQLite (taken by the first statement, so
// that the transaction cannot be holding a stale read). The counter is read again under that
// lock, so two documents never receive the same counter and a rolled-back issue gives back
// nothing. Numbers stay non-unique in the table: a user may knowingly store a duplicate
// hand-typed number.
class TNumbering {
public:
    explicit TNumbering(const QSqlDatabase& db);

    QSqlDatabase& Database() { return m_db; }
    bool Connected() const { return m_db.isOpen(); }

    // Reads every scheme, ordered by type and key. Throws KvError.
    void Refresh();
    const std::vector<TNumerRow>& Rows() const { return m_rows; }
    const TNumerRow* Find(int numId) const;
    // The first scheme of exactly that type.
    const TNumerRow* FirstOfType(int dokTyp) const;
    // The scheme that numbers a document of type dokTyp naming scheme numId: that scheme when it
    // serves the type (its own or type 0), else the first of the type; null when none does.
    // A scheme id read from a file may belong to another type or another database.
    const TNumerRow* SchemeFor(int numId, int dokTyp) const;

    // The scheme for a new number of type DokTyp: NumerId's when it serves the type, else the
    // first of the type, else one created for the type (a known type other than 0). Returns
    // the number for d and the scheme's parts; an empty text (outputs untouched) when no scheme
    // can serve or the database is not connected. Reads the table afresh.
    // Without `createScheme` a type without a scheme gets none (an empty text).
    QString GetTempNumer(int DokTyp, const QDate& d, int& NumerId, int& Num, int& Size, QString& Prefix,
                         QString& Sufix, bool createScheme = true);
    // GetTempNumer copied into the document's number fields (today when d is null).
    void ProvisionalNumber(TDokument& dok, int numerId, const QDate& d = QDate(), bool createScheme = true);
    // The schemes offered for a type, each "symbol [number for d]", then the hand-typed item.
    // Leaves `items` untouched when the database is not connected.
    void GetNumeracje(QList<TNumerChoice>& items, int DokTyp, const QDate& d);
    // The number box of the document data dialog for `dok` (built from GetNumeracje for its
    // issue date; a single remembered item for an issued document).
    TNumerBox NumberBox(const TDokument& dok);

    // The final number of a document that is not yet issued. Must run inside the issuing
    // transaction (a TDbTransaction on this connection) as its first statement, before the
    // document row is written; the scheme row is updated here and committed or rolled back with
    // that transaction. Throws KvError when no scheme serves the document or its counter cannot
    // be given for its issue date. The document's number fields take the result; after the
    // commit the workstation remembers the scheme (`LastNumerId` = the document's NumerId).
    // An issued document keeps its number and changes nothing.
    TIssuedNumber IssueNumber(TDokument& dok);
    // IssueNumber, but nothing (and nothing changed) when no scheme serves the document.
    std::optional<TIssuedNumber> IssueNumberIfScheme(TDokument& dok);
    // The number columns to write again when an issued document is saved anew: those of a
    // hand-typed number (its counter and the month of its issue date); nothing otherwise, the
    // stored ones stay.
    static std::optional<TIssuedNumber> ResavedNumber(const TDokument& dok);

    // Scheme maintenance, each one statement with bound values. Insert fills num_id.
    void Insert(TNumerRow& row);
    void Update(const TNumerRow& row);
    void Remove(int numId);

    // Fills an empty scheme name (type name, or "Użytkownika [id]" for type 0) and stores it.
    static void AutoUpdateEmptySymbolInTableRowNumer(QSqlDatabase& db, TNumerRow& row);
    static void AutoUpdateEmptySymbolsInTableNumer(QSqlDatabase& db);
    // Lets the structure upgrade fill empty names with the above.
    static void InstallUpgradeHook();

    // A stored document of that type already has that number text.
    static bool NumberExists(QSqlDatabase& db, const QString& numer, int dokTyp);

private:
    std::optional<TNumerRow> selectRow(const QString& where, const QVariant& value, bool forUpdate);
    TNumerRow createForType(int dokTyp);

    QSqlDatabase m_db;
    std::vector<TNumerRow> m_rows;
};

// Hand-typed numbers of the document data dialog.
// The whole number is typed as text when the document has no counter parts.
bool ManualNumberAsText(const TDokument& dok);
void SetManualNumberText(TDokument& dok, const QString& text);
// The number from parts (counter 1..1 000 000 000, width 1..10) for the document's issue date
// (today for a document without one), as the dialog previews it.
QString ManualNumberPreview(const TDokument& dok, int counter, int size, const QString& prefix,
                            const QString& sufix);
void SetManualNumberParts(TDokument& dok, int counter, int size, const QString& prefix, const QString& sufix);

// Warehouse document numbers: one counter per warehouse, warehouse document type and year.
// The code of a warehouse document type ("PZ" for 1), empty for an unknown type.
QString StoreDocTypeCode(int stordocType);
// "PZ/0001/MG/02/2024"; empty for a counter below 1.
QString StoreDocNumberText(int num, int stordocType, const QString& storSymbol, const QDate& d);
// The counter for a document being prepared, in a transaction of its own; a counter row is
// created with 1 when missing. Failures roll back and give numId -1 (the number then stays).
TStoreDocNum PrepareStoreDocNum(QSqlDatabase& db, int storId, int stordocType, const QDate& d);
// Inside the store transaction: the counter read again under a lock (created when missing);
// throws KvError.
TStoreDocNum LockStoreDocNum(QSqlDatabase& db, int storId, int stordocType, const QDate& d);
// Sets the counter row to `next` (Num_num + 1 of the stored document); throws KvError.
void AdvanceStoreDocNum(QSqlDatabase& db, int numId, int next);
