/*
 * Sends one finished message through libcurl's easy interface, in a single blocking call. Send
 * builds a handle from the settings, attaches small structs as user data for the C callbacks and
 * runs the transfer. During it, readChunk feeds the message bytes, debugHook collects the server's
 * replies and progressHook passes on the upload counts. When the transfer fails, the collected
 * replies are joined to libcurl's own error text and thrown as a KvError.
 */
#include "output/smtpsender.h"

#include <cstring>
#include <memory>

#include <curl/curl.h>

#include "document/kverror.h"

namespace {

// A read cursor over the caller's message; the bytes are not copied, so the message must outlive
// the transfer.
struct Upload {
    const QByteArray* data = nullptr;
    qsizetype pos = 0;
};

// Copies as much as fits and moves the cursor on. With room for 16384 bytes, a message of 40000
// leaves in pieces of 16384, 16384 and 7232; a return of 0 then means the end.
size_t readChunk(char* buffer, size_t size, size_t count, void* user)
{
    auto* u = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = size_t(u->data->size() - u->pos);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, u->data->constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

struct Trace {
    QString lastReply;
    QString lastError; // the last answer refusing something; the farewell comes after it
    std::function<void(const QString&)> status;
};

// Keeps the server's answers (never what we send: the login travels there).
int debugHook(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* t = static_cast<Trace*>(user);
    if (type == CURLINFO_HEADER_IN) {
        t->lastReply = QString::fromUtf8(data, qsizetype(size)).trimmed();
        // SMTP replies starting with 4 or 5 are refusals. After "535 ..." and a closing "221 ...",
        // lastReply holds the 221 while lastError still holds the 535.
        if (t->lastReply.startsWith(QLatin1Char('4')) || t->lastReply.startsWith(QLatin1Char('5')))
            t->lastError = t->lastReply;
        if (t->status)
            t->status(t->lastReply);
    }
    return 0;
}

struct Progress {
    std::function<void(qint64, qint64)> hook;
};

// libcurl aborts the transfer when this returns anything but 0. The two unnamed counts concern
// downloading and are ignored.
int progressHook(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    auto* p = static_cast<Progress*>(user);
    if (p->hook)
        p->hook(qint64(ulnow), qint64(ultotal));
    return 0;
}

struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

} // namespace

TSmtpSender::TSmtpSender(TSmtpSettings settings) : m_s(std::move(settings)) {}

void TSmtpSender::Send(const QString& from, const QStringList& recipients, const QByteArray& message)
{
    // A function-level static is constructed once, even with several threads calling, so libcurl's
    // global set-up runs before the first handle is made.
    static GlobalInit init;
    const QString host = m_s.Host.trimmed();
    if (host.isEmpty())
        throw KvError(QStringLiteral("Nie podano serwera poczty wychodzącej (SMTP). Wpisz go w ustawieniach programu, "
                                     "na karcie \"Poczta\"."));
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw KvError(QStringLiteral("Nie można przygotować wysyłania poczty."));
    CURL* c = curl.get();
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(m_s.ImplicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
                               .arg(m_s.Port)
                               .toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL makes the transfer fail when the connection can't be switched to TLS, instead
    // of going on in clear text.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host; the peer check above covers only
    // its chain of trust.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = m_s.CaFile.toLocal8Bit();
    if (!ca.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_s.TimeoutMs));
    // A server that stops answering for the time-out ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The limit is in whole seconds: 5000 ms gives 5. Anything below 1000 ms would divide to 0,
    // which switches the check off, hence the minimum of 1.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(std::max(1, m_s.TimeoutMs / 1000)));
    // Keeps libcurl from using signals for time-outs, which matters in a program with threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);

    const QByteArray user = m_s.User.trimmed().toUtf8();
    const QByteArray pass = m_s.Password.trimmed().toUtf8();
    // Without a user name no login is attempted, and a stored password is ignored.
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
    }
    const QByteArray fromAddr = '<' + from.toUtf8() + '>';
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, fromAddr.constData());
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> rcpt(nullptr, curl_slist_free_all);
    std::vector<QByteArray> keep;
    for (const QString& r : recipients) {
        keep.push_back('<' + r.toUtf8() + '>');
        // curl_slist_append returns the head of the extended list. release gives up the old
        // pointer first; otherwise reset would free the list that was just extended.
        rcpt.reset(curl_slist_append(rcpt.release(), keep.back().constData()));
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    Upload up{&message, 0};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(c, CURLOPT_READDATA, &up);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));

    Trace trace{QString(), QString(), OnStatus};
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, debugHook);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &trace);
    // The debug callback is called only in verbose mode, so without this no reply would be
    // recorded.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    Progress progress{OnProgress};
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progressHook);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &progress);
    // Progress reports are off by default; 0 turns them on and lets progressHook be called.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    if (OnStatus)
        OnStatus(QStringLiteral("Łączenie z serwerem %1").arg(host));
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // The buffer starts zeroed, so an empty first character means libcurl wrote no details and
        // the general text for the code is used.
        QString text = QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc));
        // A refusal explains the failure better than the last reply, which may be just the
        // farewell.
        const QString answer = trace.lastError.isEmpty() ? trace.lastReply : trace.lastError;
        if (!answer.isEmpty())
            text += QStringLiteral("\r\nOdpowiedź serwera: ") + answer;
        throw KvError(QStringLiteral("Błąd w czasie wysyłania wiadomości. Treść błędu:\r\n") + text,
                      QStringLiteral("curl %1").arg(int(rc)));
    }
    if (OnProgress)
        OnProgress(0, message.size());
}
