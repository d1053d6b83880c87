#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

#include "document/printmode.h"
#include "output/layoutsettings.h"
#include "output/mailmessage.h"
#include "output/smtpsender.h"

class TDokReport;
class TDokSprzedazy;

// What the send-by-mail dialog decided for one document.
struct TDokMailOptions {
    TMailAddress To;
    std::optional<TMailAddress> Cc;
    QString Subject; // [Name] references are the document's named values
    QString Body;    // likewise
    bool DispositionNotification = false;
    bool Html = false;    // attach the HTML page instead of the PDF
    bool PdfText = false; // the PDF with text rather than page pictures
    TPrintMode PrintMode = TPrintMode::Original;
};

// The program around the message: sender, server, folders.
struct TDokMailEnv {
    TMailAddress From;
    TSmtpSettings Smtp;
    QString DataFolder; // "message.eml" is kept here
    QString TempFolder; // the attachment waits here while the message is made
    QString Author;     // of the PDF
    TLayoutSettings Layout;
};

QString DefaultMailSubject(const TDokSprzedazy& dok);
QString DefaultMailBody(const TDokSprzedazy& dok);
// `text` with every [Name] replaced by the document's value of that name (values are not
// looked into again). A name the document does not know gives an empty text.
QString ExpandDokTemplate(TDokSprzedazy& dok, const QString& text);

struct TDokMail {
    QByteArray Message; // Internet message format
    TMailAttachment Attachment;
};

// The message of a document with its attachment, also written to DataFolder/"message.eml".
// Throws KvError (the attachment's file is gone whatever happens).
TDokMail MakeDokMail(TDokReport& report, const TDokMailOptions& o, const TDokMailEnv& env);
// Makes the message and sends it to the recipient and the copy recipient. Throws KvError
// with the server's answer when sending fails.
TDokMail SendDokMail(TDokReport& report, const TDokMailOptions& o, const TDokMailEnv& env,
                 const std::function<void(const QString&)>& status = {},
                 const std::function<void(qint64, qint64)>& progress = {});
