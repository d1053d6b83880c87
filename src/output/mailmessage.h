#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One address of a message: the address itself and an optional display name.
struct TMailAddress {
    QString Address;
    QString Name;
};

struct TMailAttachment {
    QString FileName;    // the name the recipient sees
    QByteArray ContentType; // "application/pdf", "text/html"
    QByteArray Data;
};

// An e-mail as the program sends it: a text body and attachments.
struct TMailMessage {
    TMailAddress From;
    QList<TMailAddress> To;
    QList<TMailAddress> Cc;
    QString Subject;
    QString Body;
    bool DispositionNotification = false; // ask for a read receipt to the sender
    QList<TMailAttachment> Attachments;
    QDateTime Date;   // now when invalid
    QString MessageId; // made up when empty
};

// Whether `address` is a plain mailbox (local@domain) that can go into a header or an SMTP
// command as it is: no blanks, line breaks, angle brackets, commas or quotes.
bool IsPlainMailAddress(const QString& address);

// The message in Internet message format (CR LF line ends), multipart/mixed: the body as
// UTF-8 text, each attachment in base64 with its name. Display names and the subject are
// encoded words when they are not plain ASCII, so no header text can start a new header.
// Throws KvError (Polish) for an address that is not plain.
QByteArray BuildMailMessage(const TMailMessage& m);
