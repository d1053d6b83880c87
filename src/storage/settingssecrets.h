#pragma once

#include <memory>

#include <QHash>
#include <QString>

class TKeyring;

// Per-user store of passwords and other secrets.
//
// Secrets never go into the settings table, the registry file or a log. Each entry is sealed
// with AES-256-GCM under a random per-user key (its id is the associated data, so entries
// cannot be swapped between ids) and the sealed entries are kept in one JSON file. The key file
// and the entries file are created with mode 0600 and written atomically; a key file that has
// become readable by others is narrowed back to 0600 before use.
//
// With a keyring, the key lives there instead, under the entries file's path, wherever a desktop
// keyring (Secret Service) runs: a key file found then moves into the keyring and is deleted,
// and the entries file records that its key is in the keyring, so that a session without one
// says so instead of making a new key that could not open the entries.
class TSecretStore {
public:
    // Default places: the key in the session's keyring when one runs, else beside the per-user
    // configuration; the entries in the per-user data folder.
    TSecretStore();
    // `keyring` empty: the key is always the key file.
    TSecretStore(const QString& keyFile, const QString& dataFile, std::shared_ptr<TKeyring> keyring = {});
    ~TSecretStore();

    // Whether the key in use is the keyring's (after the first use of the key).
    bool KeyInKeyring() const { return m_keyInKeyring; }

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

    QByteArray fileKey(bool onlyRead) const;
    bool entriesNameKeyring() const;

    QString m_keyFile;
    QString m_dataFile;
    std::shared_ptr<TKeyring> m_keyring;
    mutable QByteArray m_key;
    mutable bool m_keyInKeyring = false;
};
