#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// A dBASE level 7 table writer for the tests, from the published layout: a 68-byte header,
// 48-byte field descriptors, the 0x0D terminator, fixed-length records behind a deleted flag and
// 0x1A at the end; memo and blob values go into a ".dbt" file of 512-byte blocks, each value
// behind the FF FF 08 00 mark and its length. Text is written in Windows-1250.
struct TDbfColumn {
    QString Name;
    char Type = 'C'; // C N F L D I + O M B
    int Length = 0;  // 0: the type's own width
    int Decimals = 0;
};

class TDbfWriter {
public:
    explicit TDbfWriter(QList<TDbfColumn> columns);

    // One record; a null QVariant is a blank value. Memo and blob values are QString (text) or
    // QByteArray (bytes).
    void AddRow(const QVariantList& values, bool deleted = false);

    QByteArray DbfBytes() const;
    QByteArray MemoBytes() const; // empty when no column is a memo or blob
    bool HasMemo() const;

    // Writes FOLDER/NAME.dbf and, with memo columns, FOLDER/NAME.dbt.
    void Write(const QString& folder, const QString& baseName) const;

private:
    QByteArray encodeField(const TDbfColumn& c, const QVariant& v);

    QList<TDbfColumn> m_columns;
    QList<QByteArray> m_records;
    QByteArray m_memo;
    int m_nextBlock = 1;
};

// A document's XML in the previous generation's stored form: six leading bytes the reader
// skips, then the text as raw deflate.
QByteArray LegacyStoredValue(const QByteArray& xml);
// Windows-1250 bytes of a text.
QByteArray Cp1250(const QString& text);
