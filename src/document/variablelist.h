#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include "document/money.h"

class QIODevice;
class TXmlParser;

// Typed named values: every settings store and the settings snapshot of each document.
//
// Value bytes are what every store writes, so the layout per type is fixed:
//   stString   UTF-16LE code units, no terminator
//   stInteger  4 bytes, signed little-endian
//   stCurrency 8 bytes, signed little-endian, value x 10 000
//   stDouble   8 bytes, IEEE binary64
//   stBool     1 byte, 0 or 1
//   stBinary   raw bytes
//   stDateTime 8 bytes, IEEE binary64 days since 1899-12-30 (fraction = time of day)
// A value of no bytes is always the empty value (stEmpty): the empty text and "no value"
// are the same thing.
enum TDataType : int {
    stEmpty = 0,
    stString = 1,
    stInteger = 2,
    stCurrency = 3,
    stDouble = 4,
    stBool = 5,
    stBinary = 6,
    stDateTime = 7,
};

// Day count (the date-time value form) <-> QDateTime without time zone conversion.
double DateTimeToDays(const QDateTime& dt);
QDateTime DaysToDateTime(double days);

// Upper-case hexadecimal pairs separated by one space; StrToBinary also accepts the pairs
// without separators and raises "StrToBinary: Incorrect string: ..." on anything else.
QString BinaryToStr(const QByteArray& bytes);
QByteArray StrToBinary(const QString& text);

// The fixed byte size of a type, or -1 for types of any length.
int FixedSizeOf(TDataType type);

class TData {
public:
    explicit TData(const QString& AName);

    const QString& SName() const { return m_name; }
    TDataType SType() const { return m_type; }
    int SSize() const { return static_cast<int>(m_data.size()); }
    const QByteArray& SData() const { return m_data; }
    bool SChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

    // Called after every assignment (the owning list listens here).
    std::function<void(TData*)> FOnChange;

    // Copies the bytes and takes the type; no bytes empties the item. Notifies in both cases.
    void SetData(TDataType AType, const QByteArray& bytes);
    void SetString(const QString& value);
    void SetInteger(qint32 value);
    void SetCurrency(Money value);
    void SetDouble(double value);
    void SetBoolean(bool value);
    void SetDateTime(double days);
    void SetDateTime(const QDateTime& value);
    void SetBinary(const QByteArray& value);
    void SetEmpty();
    // Parses the text form of the type (the inverse of GetAsString).
    void SetFromString(TDataType AType, const QString& str);
    // The whole stream content as value bytes; fixed-size types check the size.
    void SetFromStream(TDataType AType, QIODevice* stream);
    void SetFromBytes(TDataType AType, const QByteArray& bytes); // same rules as SetFromStream
    // Copies name, type and bytes.
    void Assign(const TData& source);
    // Empties the item; notifies only when it held a value.
    void Clear();
    bool IsEmpty() const { return m_type == stEmpty; }

    bool GetAsBoolean() const;
    qint32 GetAsInteger() const;
    Money GetAsCurrency() const;
    double GetAsDouble() const;
    double GetAsDateTime() const; // day count
    QDateTime GetAsQDateTime() const;
    QString GetAsString() const;

private:
    void changed();
    [[noreturn]] void typeError(const char* label) const;
    [[noreturn]] void sizeError(const char* label) const;

    QString m_name;
    TDataType m_type = stEmpty;
    QByteArray m_data;
    bool m_changed = false;
};

// Owning list of items in insertion order with a case-insensitive name index.
class TDataList {
public:
    TDataList() = default;
    TDataList(const TDataList&) = delete;
    TDataList& operator=(const TDataList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TData* Item(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    int IndexOf(const QString& name) const;
    TData* Find(const QString& name) const;
    // Raises "TDataList.GetItemByName: Nie ma takiej zmiennej: ..." for unknown names.
    TData* GetItemByName(const QString& name) const;
    TData* Add(const QString& name);
    void Remove(int index);
    void Clear();

    bool FChanged = false;
    // Item changes carry the item; structural changes pass nullptr.
    std::function<void(TData*)> FOnChange;

    // Grows with every change (an item's value or the list's structure).
    quint64 Changes() const { return m_changes; }

    // A name compared without letter case, hashed and compared in place (no upper-cased copy).
    struct NameKey {
        QString name;
        bool operator==(const NameKey& other) const;
    };

private:
    void notify(TData* item);
    void rebuildIndex();

    std::vector<std::unique_ptr<TData>> m_items;
    QHash<NameKey, int> m_index; // kept up to date as items come, go and are renamed
    quint64 m_changes = 0;
};

size_t qHash(const TDataList::NameKey& key, size_t seed = 0) noexcept;

class TVariableList {
public:
    TVariableList();
    virtual ~TVariableList();
    TVariableList(const TVariableList&) = delete;
    TVariableList& operator=(const TVariableList&) = delete;

    // Backing store operations; a store derives and supplies them.
    virtual void DeleteStored(const QString& name) = 0;
    virtual void Save() = 0;
    virtual void Load() = 0;

    TData* AddEmptyItem(const QString& name);
    void AddEmptyItems(const QString& names, QChar separator = QLatin1Char(' '));
    TData* AddItemIfDoesntExists(const QString& name);
    bool Exists(const QString& name) const { return FList.IndexOf(name) >= 0; }
    int IndexOf(const QString& name) const { return FList.IndexOf(name); }
    int Count() const { return FList.Count(); }
    // Grows with every change of the list or of an item.
    quint64 ChangeCount() const { return FList.Changes(); }
    TData* Item(int index) const { return FList.Item(index); }
    TData* Find(const QString& name) const { return FList.Find(name); }
    // Removes every item and lifts the existing-names rule.
    void Clear();
    void Delete(const QString& name);
    void DeleteItems(const QString& names, QChar separator = QLatin1Char(' '));
    // Copies the items of source (only the names held here when FValueMustExists).
    void Assign(const TVariableList& source);

    bool GetBool(const QString& name) const;
    qint32 GetInt(const QString& name) const;
    double GetDouble(const QString& name) const;
    QDateTime GetDateTime(const QString& name) const;
    double GetDateTimeDays(const QString& name) const;
    QString GetStr(const QString& name) const;
    bool IsEmpty(const QString& name) const;
    void SetBool(const QString& name, bool value);
    void SetInt(const QString& name, qint32 value);
    void SetDouble(const QString& name, double value);
    void SetDateTime(const QString& name, const QDateTime& value);
    void SetDateTimeDays(const QString& name, double days);
    void SetStr(const QString& name, const QString& value);
    // At most maxSize bytes when maxSize >= 0; an empty item gives none.
    QByteArray GetBinary(const QString& name, int maxSize = -1) const;
    void SetBinary(const QString& name, const QByteArray& value);

    // Whether anything changed since the previous call; resets the mark.
    bool NeedSave();

    // One line per item: indent, <Name type="N">value</Name>, CR LF.
    QString FormatAsXml(const QString& Intend) const;
    // The same lines appended to `out` in UTF-8.
    void AppendXml(QByteArray& out, QByteArrayView indent) const;
    // The same text as UTF-16LE without a byte-order mark.
    void WriteAsXml(QIODevice* stream, const QString& Intend) const;
    // Reads elements from the parser's position up to the closing tag `endTag`: each element
    // named like an item sets that item from its "type" attribute and its text; other names
    // are skipped. Throws KvError when the input ends first.
    void ReadFromXml(TXmlParser& parser, const QString& endTag);
    // Sets one item from the XML form; false when the list does not hold the name.
    bool SetFromXml(const QString& name, const QString& typeAttr, const QString& text);

    bool FValueMustExists = false;
    // Notified on every change; the item is nullptr for structural changes.
    std::function<void(TData*)> FOnChange;

protected:
    // Stores with extra bookkeeping hook item changes here; runs before FOnChange.
    virtual void ItemChanged(TData* item);
    // For destructors of stores: saves when needed, never throws.
    void SaveOnDestroy() noexcept;

    TDataList FList;
};

// The list of a document's own settings: held in memory and written into the document.
class TMemorySettings : public TVariableList {
public:
    void DeleteStored(const QString&) override {}
    void Save() override {}
    void Load() override {}
};
