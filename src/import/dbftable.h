#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

// One field of a dBASE table as its descriptor states it.
struct TDbfField {
    QString Name;   // upper case, as stored
    char Type = 0;  // 'C', 'N', 'F', 'L', 'D', 'I', '+', 'O', '@', 'M', 'B', 'G'
    int Length = 0;
    int Decimals = 0;
    int Offset = 0; // within the record, after the deleted flag
};

// A dBASE table (levels III/IV and 7) with its memo/blob companion (".dbt"), read into memory
// and never written. Text is Windows-1250. Every check of the layout is made when the table is
// opened: a header that does not hold together raises KvError naming the file; a value that
// cannot be read raises KvError naming the file, the record (counted from 1) and the field.
class TDbfTable {
public:
    TDbfTable() = default;

    // Reads `path` and, when the table has memo or blob fields, the ".dbt" beside it (any
    // letter case). The files are opened read-only.
    void Open(const QString& path);
    // The same from bytes already read (an empty `memo` for none); `fileName` names them in
    // messages.
    void OpenBytes(const QByteArray& dbf, const QByteArray& memo, const QString& fileName);

    const QString& FileName() const { return m_fileName; }
    int RecordCount() const { return m_count; }
    const std::vector<TDbfField>& Fields() const { return m_fields; }
    // The field of that name (any case), or -1.
    int FieldIndex(const QString& name) const;

    bool IsDeleted(int record) const;
    // The value of a field: null for a blank value or a field the table does not have (an
    // older layout); QString for text, double for N/F/O, int for I/+, bool for L, QDate for D,
    // QDateTime for @, QByteArray for memo and blob fields (memo text: use Text()).
    QVariant Value(int record, int field) const;

    // Typed reading by field name. Missing fields and blank values give the fallback.
    QString Text(int record, const QString& field) const;
    double Number(int record, const QString& field, double fallback = 0) const;
    bool IsBlank(int record, const QString& field) const;
    int Int(int record, const QString& field, int fallback = 0) const;
    bool Bool(int record, const QString& field) const;
    QDate Date(int record, const QString& field) const;
    QByteArray Blob(int record, const QString& field) const;

    // "Plik X, rekord N, pole F: " for messages about a value.
    QString Where(int record, const QString& field = QString()) const;

private:
    [[noreturn]] void headerError(const QString& what) const;
    [[noreturn]] void valueError(int record, const TDbfField& f, const QString& what) const;
    const char* recordData(int record) const;
    QByteArray memoBlock(int record, const TDbfField& f, const QByteArray& pointer) const;
    QString decode(const QByteArray& bytes) const;

    QString m_fileName;
    QByteArray m_dbf;
    QByteArray m_memo;
    std::vector<TDbfField> m_fields;
    int m_count = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    int m_memoBlockSize = 0;
    bool m_hasMemoFields = false;
};
