#pragma once

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where and how mail leaves: the outgoing server and the sender's login.
struct TSmtpSettings {
    QString Host;
    int Port = 587;
    // true: TLS from the first byte (usually port 465); false: STARTTLS, required.
    bool ImplicitTls = false;
    QString User;       // no login when empty
    QString Password;
    QString CaFile;     // extra trusted certificates (PEM); the system's when empty
    int TimeoutMs = 5000;
};

// Sends finished messages over SMTP with libcurl. The connection is always encrypted with
// TLS 1.2 or newer, and the server's certificate and host name are verified; a server that
// offers no STARTTLS is refused rather than spoken to in clear text.
class TSmtpSender {
public:
    explicit TSmtpSender(TSmtpSettings settings);

    // Status texts and transfer progress (bytes sent, bytes in all).
    std::function<void(const QString& status)> OnStatus;
    std::function<void(qint64 sent, qint64 total)> OnProgress;

    // Sends `message` (Internet message format) from `from` to every address of `recipients`.
    // Throws KvError whose message holds libcurl's error text and the server's last answer.
    void Send(const QString& from, const QStringList& recipients, const QByteArray& message);

private:
    TSmtpSettings m_s;
};
