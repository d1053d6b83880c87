#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

// The desktop keyring (a Secret Service on the session bus), where one runs.
class TKeyring {
public:
    virtual ~TKeyring() = default;
    // Whether a Secret Service owns its bus name now; nothing is started to find out.
    virtual bool Available() const = 0;
    // The secret stored under `item`, or nothing. Throws KvError when the keyring fails.
    virtual std::optional<QByteArray> Lookup(const QString& item) const = 0;
    // Throws KvError when the keyring refuses it.
    virtual void Store(const QString& item, const QString& label, const QByteArray& secret) = 0;
};

// The session's Secret Service through libsecret.
std::unique_ptr<TKeyring> SessionKeyring();
