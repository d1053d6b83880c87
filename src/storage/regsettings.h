#pragma once

#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "document/variablelist.h"

class QSettings;

// The per-user typed key-value store that stands in for the desktop registry.
//
// One INI file per user; a key path such as "Software\Orvelt\kalvero2\Main" is one group, and
// key paths and value names match without regard to letter case, as registry paths do. Every
// value keeps its registry kind in front of the data ("sz:", "expand_sz:", "dword:", "hex:"),
// so the load and save rules that depend on the kind (text, 32-bit number, binary) hold. A
// value with another registry kind ("qword:", "multi_sz:", ...) is rkOther; a value without
// any of these prefixes, as typed into the file by hand, reads as text.
class TRegistry {
public:
    enum Kind { rkNone, rkString, rkExpandString, rkDword, rkBinary, rkOther };

    explicit TRegistry(const QString& iniFile = DefaultFile());
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // The per-user file in the XDG configuration folder.
    static QString DefaultFile();

    // Selects the key; nothing is written until a value is.
    void OpenKey(const QString& keyPath);
    const QString& CurrentKey() const { return m_key; }
    bool KeyExists(const QString& keyPath) const;
    QStringList GetKeyNames() const; // sub-keys of the current key
    void DeleteKey(const QString& keyPath); // with every sub-key

    QStringList GetValueNames() const;
    bool ValueExists(const QString& name) const;
    Kind GetDataType(const QString& name) const;
    // Throw KvError when the value is missing or of another kind.
    QString ReadString(const QString& name) const;
    qint32 ReadInteger(const QString& name) const;
    QByteArray ReadBinaryData(const QString& name) const;
    void WriteString(const QString& name, const QString& value);
    void WriteExpandString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, qint32 value);
    void WriteBinaryData(const QString& name, const QByteArray& value);
    bool DeleteValue(const QString& name);

    // Writes pending changes to the file; throws KvError when the file cannot be written.
    void Flush();
    // False when the file exists but cannot be read or parsed.
    bool IsReadable() const;
    const QString& FileName() const { return m_file; }

private:
    QString groupPath(const QString& keyPath, bool forWriting) const;
    QString valueKey(const QString& name) const; // existing spelling, or the name itself
    QString raw(const QString& name) const;
    void writeRaw(const QString& name, const QString& value);

    QString m_file;
    QString m_key;
    std::unique_ptr<QSettings> m_settings;
};

// A settings list kept under one registry key.
class TRegSettings : public TVariableList {
public:
    TRegSettings(const QString& key, bool oldStyleLoading, const QString& iniFile = TRegistry::DefaultFile());
    ~TRegSettings() override;

    // Removes the value of that name from the key when it is there.
    void DeleteStored(const QString& name) override;
    // Writes the changed items when anything changed: texts as text, integers and booleans as
    // 32-bit numbers, everything else (empty included) as binary: a type byte and the value
    // bytes.
    void Save() override;
    // Reads every value of the key. Values read before an error stay loaded; the error is
    // raised afterwards as "TRegSettings.Load: Błąd w trakcie ładowania ustawień z rejestru
    // systemu. Treść błędu:" with the cause.
    void Load() override;

    bool FOldStyleLoading = false;
    TRegistry& Registry() { return m_reg; }

private:
    TRegistry m_reg;
};
