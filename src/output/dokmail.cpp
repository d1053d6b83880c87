/*
 * Turns a document into an e-mail with its HTML page or PDF attached and hands it to the mail
 * server. SendDokMail checks the sender, gets the finished message from MakeDokMail and passes its
 * bytes to TSmtpSender. MakeDokMail fills in the subject and body through ExpandDokTemplate,
 * renders the attachment into a temporary folder, reads it back and joins everything with
 * BuildMailMessage. With a data folder set, the copy on disk is complete before sending starts, so
 * it stays there when the server refuses the message.
 */
#include "output/dokmail.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/textutils.h"
#include "output/dokform.h"
#include "output/dokhtml.h"
#include "output/pdfexport.h"

QString DefaultMailSubject(const TDokSprzedazy& dok)
{
    return DokCaptionLocal(dok);
}

QString DefaultMailBody(const TDokSprzedazy& dok)
{
    return QStringLiteral("W załączeniu przesyłam dokument:\r\n") + DokCaptionLocal(dok);
}

QString ExpandDokTemplate(TDokSprzedazy& dok, const QString& text)
{
    // Only ASCII letters, digits and underscores form a name, so "[Nr 1]" and "[]" stay in the
    // text as typed.
    static const QRegularExpression ref(QStringLiteral("\\[([A-Za-z0-9_]+)\\]"));
    QString out;
    qsizetype at = 0;
    for (auto it = ref.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // `at` is the end of the last reference. For "A[x]B" with the value "1" this copies "A",
        // adds "1" and moves `at` to 4; the return then adds "B".
        out += text.mid(at, m.capturedStart() - at);
        out += dok.GetValue(m.captured(1));
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

TDokMail MakeDokMail(TDokReport& report, const TDokMailOptions& o, const TDokMailEnv& env)
{
    TDokSprzedazy* dok = report.Dok();
    if (!dok)
        throw KvError(QStringLiteral("Brak dokumentu do wysłania."));
    if (o.To.Address.trimmed().isEmpty())
        throw KvError(QStringLiteral("Nie podano adresu email odbiorcy."));

    TMailMessage m;
    m.From = env.From;
    m.To = {{o.To.Address.trimmed(), o.To.Name.trimmed()}};
    // A copy address of blanks alone counts as no copy recipient.
    if (o.Cc && !o.Cc->Address.trimmed().isEmpty())
        m.Cc = {{o.Cc->Address.trimmed(), o.Cc->Name.trimmed()}};
    m.Subject = ExpandDokTemplate(*dok, o.Subject);
    m.Body = ExpandDokTemplate(*dok, o.Body);
    m.DispositionNotification = o.DispositionNotification;

    // The attachment goes through a file of its own name, removed with its folder.
    QTemporaryDir temp(QDir(env.TempFolder.isEmpty() ? QDir::tempPath() : env.TempFolder).filePath(QStringLiteral("mail-XXXXXX")));
    if (!temp.isValid())
        throw KvError(QStringLiteral("Nie można utworzyć folderu tymczasowego."), temp.errorString());
    TMailAttachment a;
    // The name serves twice: for the file on disk and as the name the recipient sees, hence the
    // cleaned caption.
    a.FileName = SafeFileName(DokCaptionLocal(*dok)) + (o.Html ? QStringLiteral(".html") : QStringLiteral(".pdf"));
    const QString path = temp.filePath(a.FileName);
    if (o.Html) {
        SaveHtmlFile(path, MakeDokHtml(*dok, o.PrintMode, env.Layout), true);
        a.ContentType = "text/html";
    } else {
        TPdfExportOptions po;
        po.Text = o.PdfText;
        po.Author = env.Author;
        // Working files that the PDF export puts in this folder are removed together with it.
        po.TempFolder = temp.path();
        MakePdfFile(report, path, o.PrintMode, po);
        a.ContentType = "application/pdf";
    }
    // Declared after `temp`, so it is destroyed first: the file is closed by the time its folder
    // is deleted.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw KvError(QStringLiteral("Nie można odczytać załącznika."), f.errorString());
    a.Data = f.readAll();
    m.Attachments << a;

    const QByteArray message = BuildMailMessage(m);
    if (!env.DataFolder.isEmpty()) {
        // QSaveFile replaces the old file only at commit, so a failed write leaves the previous
        // message intact.
        QSaveFile eml(QDir(env.DataFolder).filePath(QStringLiteral("message.eml")));
        if (!eml.open(QIODevice::WriteOnly) || eml.write(message) != message.size() || !eml.commit())
            throw KvError(QStringLiteral("Wystąpił błąd podczas zapisywania pliku: ") + eml.fileName(), eml.errorString());
    }
    return {message, a};
}

TDokMail SendDokMail(TDokReport& report, const TDokMailOptions& o, const TDokMailEnv& env,
                 const std::function<void(const QString&)>& status, const std::function<void(qint64, qint64)>& progress)
{
    // Checked before anything is rendered, so a bad sender address leaves no new message file.
    if (!IsPlainMailAddress(env.From.Address.trimmed()))
        throw KvError(QStringLiteral("Nie podano prawidłowego adresu nadawcy. Wpisz go w ustawieniach programu, na karcie "
                                     "\"Poczta\"."));
    TDokMail mail = MakeDokMail(report, o, env);
    // The same trimming and blank test as in MakeDokMail, so that the server gets the recipients
    // named in the headers. A change to one must be made in the other.
    QStringList rcpt{o.To.Address.trimmed()};
    if (o.Cc && !o.Cc->Address.trimmed().isEmpty())
        rcpt << o.Cc->Address.trimmed();
    TSmtpSender sender(env.Smtp);
    sender.OnStatus = status;
    sender.OnProgress = progress;
    sender.Send(env.From.Address.trimmed(), rcpt, mail.Message);
    return mail;
}
