/*
 * Runs a batch of documents through KSeF and writes its progress to the state table, so that a
 * broken run can be taken up again. Send claims the rows, settles what earlier runs left pending,
 * uploads what remains in one session, then asks for the answers and finally releases its claims.
 * The table is updated before an upload leaves and again after its answer, while the result list
 * mirrors it for the caller. The working-day functions at the end are independent of the queue and
 * give the deadline for offline invoices.
 */
#include "ksef/ksefsender.h"

#include <map>
#include <optional>

#include "ksef/ksefcrypto.h"

QString KsefStanName(TKsefStan stan)
{
    switch (stan) {
    case TKsefStan::Unsent: return QStringLiteral("unsent");
    case TKsefStan::Pending: return QStringLiteral("pending");
    case TKsefStan::Accepted: return QStringLiteral("accepted");
    case TKsefStan::Rejected: return QStringLiteral("rejected");
    case TKsefStan::Offline: return QStringLiteral("offline");
    }
    return {};
}

QString TKsefSendResult::StateName() const
{
    // Unavailable wins over the state, so a document this run turned offline is named
    // "unavailable" although Stan is Offline.
    return Unavailable ? QStringLiteral("unavailable") : KsefStanName(Stan);
}

TKsefSender::TKsefSender(QSqlDatabase db, Options options) : m_db(std::move(db)), m_opt(std::move(options)) {}

namespace {

// One claimed document on its way through the run. `result` points into the results vector, which
// gets its full size at the start and must not grow afterwards.
struct TWork {
    TKsefRow row;
    TKsefSendResult* result = nullptr;
    QString session;
    QString invoiceRef;
    bool toSend = false;
    bool toAsk = false;
};

} // namespace

std::vector<TKsefSendResult> TKsefSender::Resume()
{
    TKsefStore store(m_db);
    // Pending documents come first, then offline ones, each group by ascending id.
    return Send(store.DocumentsIn({TKsefStan::Pending, TKsefStan::Offline}));
}

std::vector<TKsefSendResult> TKsefSender::Send(const QList<int>& ids)
{
    TKsefStore store(m_db);
    std::vector<TKsefSendResult> results(size_t(ids.size()));
    std::vector<TWork> work;
    const int total = int(ids.size());
    int done = 0;
    const auto progress = [&](const QString& what) {
        if (m_opt.Progress)
            m_opt.Progress(done, total, what);
    };

    // Claim every document first; what another sender holds is left to it.
    for (int i = 0; i < ids.size(); ++i) {
        TKsefSendResult& r = results[size_t(i)];
        r.DokId = ids[i];
        std::optional<TKsefRow> row = store.Load(r.DokId);
        // A document without a row gets its file before the claim, because Claim updates an
        // existing row and cannot create one.
        if (!row && m_opt.PrepareFile) {
            try {
                m_opt.PrepareFile(r.DokId);
                row = store.Load(r.DokId);
            } catch (const KvError& e) {
                r.Error = e.message();
                continue;
            }
        }
        if (!row) {
            r.Error = QStringLiteral("Dokument nie ma pliku e-faktury do wysłania.");
            continue;
        }
        r.Stan = row->Stan;
        r.KsefNumber = row->NrKsef;
        // Needs no claim: an accepted document is reported with its number and left alone.
        if (row->Stan == TKsefStan::Accepted) {
            r.Skipped = true;
            continue;
        }
        if (!store.Claim(r.DokId, m_opt.Who)) {
            r.Error = QStringLiteral("Dokument jest właśnie wysyłany z innego stanowiska.");
            continue;
        }
        // Another sender may have finished this document between the first Load and the claim, so
        // the earlier copy cannot be relied on.
        row = store.Load(r.DokId); // as it is now that it is ours
        if (m_opt.PrepareFile && TKsefStore::MayReplaceFile(row->Stan)) {
            // Not sent yet: the file follows the document as it is now.
            try {
                m_opt.PrepareFile(r.DokId);
                row = store.Load(r.DokId);
            } catch (const KvError& e) {
                r.Error = e.message();
                // The document does not reach `work`, so the release at the end would miss it and
                // the claim has to be given back here.
                store.Release(r.DokId, m_opt.Who);
                continue;
            }
        }
        r.Stan = row->Stan;
        r.KsefNumber = row->NrKsef;
        if (row->Stan == TKsefStan::Accepted) {
            r.Skipped = true;
            store.Release(r.DokId, m_opt.Who);
            continue;
        }
        TWork w;
        w.row = *row;
        w.result = &r;
        work.push_back(std::move(w));
    }

    TKsefClient client(m_opt.Client);
    bool unavailable = false;
    QString unavailableText;
    bool cancelled = false;
    // Ends the run for all remaining documents. A cancelled run is kept apart from an unreachable
    // service, because only the latter may turn documents offline.
    const auto stopAll = [&](const TKsefError& e) {
        if (e.kind() == TKsefError::Cancelled)
            cancelled = true;
        else
            unavailable = true;
        unavailableText = e.message();
    };
    // Spreads one general failure over the documents that have neither an answer nor an error of
    // their own, so none ends without a reason.
    const auto refuseAll = [&](const KvError& e) {
        for (TWork& w : work)
            if (w.result->Error.isEmpty() && w.result->Stan != TKsefStan::Accepted)
                w.result->Error = e.message();
    };

    try {
        // Pending documents: asked by reference, or looked up in their session by the digest.
        for (TWork& w : work) {
            if (w.row.Stan != TKsefStan::Pending)
                continue;
            progress(QStringLiteral("Sprawdzanie stanu faktury w KSeF"));
            if (w.row.SessionRef.isEmpty()) {
                w.toSend = true; // marked pending with no session: it never left
                continue;
            }
            w.session = w.row.SessionRef;
            // The reference is known, so the service has the invoice: it is only asked about, not
            // sent again.
            if (!w.row.InvoiceRef.isEmpty()) {
                w.invoiceRef = w.row.InvoiceRef;
                w.toAsk = true;
                continue;
            }
            std::optional<TKsefInvoiceStatus> found;
            try {
                found = client.FindInSession(w.session, KsefCrypto::Sha256Base64(w.row.Fa3));
            } catch (const TKsefError& e) {
                if (e.kind() != TKsefError::Refused)
                    throw;
                // Not known whether it arrived: it stays pending and is not sent blindly.
                w.result->Error = e.message();
                continue;
            }
            // Found means an earlier run sent it but ended before storing the reference. Not found
            // means it did not arrive, so sending it again makes no duplicate.
            if (found) {
                w.invoiceRef = found->ReferenceNumber;
                store.SetInvoiceRef(w.row.DokId, w.invoiceRef);
                w.toAsk = true;
            } else {
                w.toSend = true;
            }
        }
        // Unsent, rejected and offline documents go out; the pending ones were decided above.
        for (TWork& w : work)
            if (w.row.Stan != TKsefStan::Pending && w.row.Stan != TKsefStan::Accepted)
                w.toSend = true;

        // A run that only asks about earlier invoices opens no session.
        bool any = false;
        for (const TWork& w : work)
            any = any || w.toSend;
        if (any) {
            progress(QStringLiteral("Otwieranie sesji KSeF"));
            client.OpenSession();
        }
        for (TWork& w : work) {
            if (!w.toSend)
                continue;
            progress(QStringLiteral("Wysyłanie faktury do KSeF"));
            // MarkPending replaces the Offline state, so on a second attempt the certificate mark
            // alone tells that the invoice was issued offline. An empty mark counts as well.
            const bool offline = w.row.OfflineCert.has_value() || w.row.Stan == TKsefStan::Offline;
            // Pending with its session before the invoice leaves: a run that dies while it is on
            // its way finds it again by this session and its digest.
            store.MarkPending(w.row.DokId, client.SessionReference());
            w.result->Stan = TKsefStan::Pending;
            w.session = client.SessionReference();
            try {
                w.invoiceRef = client.SendInvoice(w.row.Fa3, offline);
            } catch (const TKsefError& e) {
                // A refusal concerns this invoice alone and the loop goes on. Other kinds of error
                // reach the outer handler and stop the run.
                if (e.kind() != TKsefError::Refused)
                    throw;
                store.MarkRejected(w.row.DokId, e.httpStatus(), e.message());
                w.result->Stan = TKsefStan::Rejected;
                w.result->Error = e.message();
                ++done;
                continue;
            }
            // Stored at once, so that a run ending while it waits can later ask by reference
            // instead of searching the session.
            store.SetInvoiceRef(w.row.DokId, w.invoiceRef);
            w.toAsk = true;
        }

        // The answers.
        for (TWork& w : work) {
            if (!w.toAsk)
                continue;
            progress(QStringLiteral("Oczekiwanie na numer KSeF"));
            TKsefInvoiceStatus st;
            try {
                st = client.WaitForInvoice(w.session, w.invoiceRef);
            } catch (const TKsefError& e) {
                if (e.kind() != TKsefError::Refused)
                    throw;
                // The question was refused, not the invoice, so it stays pending and a later run
                // asks again.
                w.result->Stan = TKsefStan::Pending;
                w.result->Error = e.message();
                continue;
            }
            ++done;
            if (st.Processing()) {
                w.result->Stan = TKsefStan::Pending;
                w.result->Error = QStringLiteral("KSeF jeszcze przetwarza fakturę; jej stan zostanie sprawdzony później.");
                continue;
            }
            // With 440 the invoice is already in KSeF from an earlier sending, so it counts as
            // accepted under the number of that original.
            if (st.Code == 200 || st.Code == 440) {
                const bool duplicate = st.Code == 440;
                const QString number = duplicate ? st.OriginalKsefNumber : st.KsefNumber;
                // Checked here because MarkAccepted throws on a malformed number, and that would
                // end the loop for the documents after this one too.
                if (!KsefNumberValid(number)) {
                    // Never accepted without its number: ask again next time.
                    w.result->Stan = TKsefStan::Pending;
                    w.result->Error = QStringLiteral("KSeF nie podał prawidłowego numeru faktury (%1).").arg(QuoteForMessage(number));
                    continue;
                }
                QByteArray upo;
                try {
                    upo = duplicate ? client.InvoiceUpoByNumber(st.OriginalSession, number)
                                    : client.InvoiceUpo(w.session, w.invoiceRef);
                } catch (const TKsefError& e) {
                    // Cancelling here skips MarkAccepted, so the row stays pending with its
                    // reference and the next run gets the number again.
                    if (e.kind() == TKsefError::Cancelled)
                        throw;
                    // The UPO can be fetched later; the number is what matters.
                }
                store.MarkAccepted(w.row.DokId, number, st.AcquisitionDate, upo);
                w.result->Stan = TKsefStan::Accepted;
                w.result->KsefNumber = number;
                w.result->Error.clear();
                continue;
            }
            store.MarkRejected(w.row.DokId, st.Code, st.ErrorText());
            w.result->Stan = TKsefStan::Rejected;
            w.result->Error = QStringLiteral("KSeF odrzucił fakturę: %1").arg(st.ErrorText());
        }
    } catch (const TKsefError& e) {
        if (e.kind() == TKsefError::Refused)
            refuseAll(e);
        else
            stopAll(e);
    } catch (const KvError& e) {
        refuseAll(e);
    }

    // Accepted and rejected documents keep their answer. One with an error of its own keeps that
    // too unless it is pending, in which case the run's error replaces it.
    if (unavailable || cancelled) {
        for (TWork& w : work) {
            TKsefSendResult& r = *w.result;
            if (r.Stan == TKsefStan::Accepted || r.Stan == TKsefStan::Rejected)
                continue;
            if (!r.Error.isEmpty() && r.Stan != TKsefStan::Pending)
                continue;
            r.Unavailable = unavailable;
            r.Error = unavailableText;
            // Only what certainly never left may be issued offline.
            if (unavailable && m_opt.OfflineWhenUnavailable && w.row.Stan == TKsefStan::Unsent &&
                store.State(w.row.DokId) == TKsefStan::Unsent) {
                store.MarkOffline(w.row.DokId, m_opt.OfflineCert);
                r.Stan = TKsefStan::Offline;
            }
        }
    }
    // After an interruption the session is left open rather than calling the service again.
    try {
        if (!client.SessionReference().isEmpty() && !unavailable && !cancelled)
            client.CloseSession();
    } catch (const KvError&) {
        // The service closes an idle session itself; nothing of the invoices depends on it.
    }
    // Reached after a KvError as well, since the handlers above do not rethrow; otherwise the rows
    // would stay claimed.
    for (const TWork& w : work)
        store.Release(w.row.DokId, m_opt.Who);
    progress(QString());
    return results;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Gregorian Easter in integer arithmetic. For 2025: a=11, b=20, c=25, h=23, l=6, m=0, so
// h+l+114=143; 143/31 gives month 4 and 143%31+1 gives day 20, that is 20 April.
QDate EasterSunday(int y)
{
    const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30, i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31, day = ((h + l - 7 * m + 114) % 31) + 1;
    return QDate(y, month, day);
}

} // namespace

bool KsefWorkingDay(const QDate& day)
{
    // Qt counts Monday as 1, so 6 and 7 are the weekend.
    if (day.dayOfWeek() >= 6)
        return false;
    // Pairs of month and day.
    static const int fixed[][2] = {{1, 1}, {1, 6}, {5, 1}, {5, 3}, {8, 15}, {11, 1}, {11, 11}, {12, 24}, {12, 25}, {12, 26}};
    for (const auto& f : fixed)
        if (day.month() == f[0] && day.day() == f[1])
            return false;
    const QDate easter = EasterSunday(day.year());
    // Easter 2025 on 20 April makes 21 April and 19 June free. Easter itself is a Sunday and was
    // ruled out above.
    return day != easter.addDays(1) && day != easter.addDays(60); // Easter Monday, Corpus Christi
}

QDate KsefOfflineDeadline(const QDate& issued)
{
    // Counting starts the day after issue. Issued on Tuesday 23 December 2025, 24 to 26 are
    // holidays and 27 and 28 a weekend, so the deadline is Monday the 29th.
    QDate d = issued.addDays(1);
    while (!KsefWorkingDay(d))
        d = d.addDays(1);
    return d;
}
