#pragma once

#include <QHash>
#include <QString>

// Per-user store of passwords and other secrets.
//
// Secrets never go into the settings table, the registry file or a log. Each entry is sealed
// with AES-256-GCM under a random per-user key (its id is the associated data, so entries
// cannot be swapped between ids) and the sealed entries are kept in one JSON file. The key file
// and the entries file are created with mode 0600 and written atomically; a key file that has
// become readable by others is narrowed back to 0600 before use.
class TSecretStore {
public:
    // Default places: the key beside the per-user configuration, the entries in the per-user
    // data folder.
    TSecretStore();
    TSecretStore(const QString& keyFile, const QString& dataFile);

    static QString DefaultKeyFile();
    static QString DefaultDataFile();

    // Throws KvError when the store exists but cannot be read or opened.
    bool Contains(const QString& id) const;
    QString Get(const QString& id) const;
    // An empty value removes the entry.
    void Set(const QString& id, const QString& value);
    void Remove(const QString& id);

    const QString& KeyFile() const { return m_keyFile; }
    const QString& DataFile() const { return m_dataFile; }

private:
    QByteArray key() const;
    QHash<QString, QByteArray> readEntries() const;
    void writeEntries(const QHash<QString, QByteArray>& entries) const;

    QString m_keyFile;
    QString m_dataFile;
    mutable QByteArray m_key;
};
