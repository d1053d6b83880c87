/*
 * Gives the document dialogs their exchange rate, VIES and VAT-payer list lookups as asynchronous
 * hooks. Each hook passes startRequest a way to make a client, a way to start the request and a
 * way to report a bad address, and gets back a function that cancels. Answers are translated from
 * the client's result type to the dialog's reply type before the caller's `done` sees them. An
 * answer can also come at once, before the hook has returned its cancel function.
 */
#include "app/wiring/servicehooks.h"

#include <memory>

#include <QPointer>

#include "document/kverror.h"
#include "masterdata/nbprates.h"
#include "masterdata/vies.h"
#include "masterdata/whitelist.h"

namespace {

// Runs one request on a client made for it: `start` is given the client and the function that
// ends the request; cancelling aborts the client's requests and silences the answer.
template <class Client, class Reply>
TCancel startRequest(QObject* owner, std::function<Client*()> make, std::function<void(Client&, std::function<void(Reply)>)> start,
                     std::function<void(Reply)> done, std::function<Reply(const QString&)> badAddress)
{
    Client* client = nullptr;
    try {
        client = make();
    } catch (const KvError& e) {
        // The caller gets its answer here, before it holds the cancel function; that function then
        // has nothing to stop.
        done(badAddress(e.message()));
        return [] {};
    }
    client->setParent(owner);
    auto cancelled = std::make_shared<bool>(false);
    // The cancel function may be called after the client is gone, so it must go through this guard
    // and not the raw pointer.
    QPointer<Client> guard(client);
    start(*client, [client, cancelled, done](Reply r) {
        // Deferred because this runs inside the client's own callback, where deleting it directly
        // would destroy the object still at work.
        client->deleteLater();
        if (!*cancelled)
            done(std::move(r));
    });
    return [guard, cancelled] {
        *cancelled = true;
        // The flag is set before aborting, so an answer brought about by the abort itself is
        // dropped as well.
        if (guard)
            guard->client().abortAll();
    };
}

} // namespace

void InstallServiceHooks(TDokDialogEnv& env, const TServiceOptions& o, QObject* owner)
{
    // The hooks may be called after the owner is destroyed; the pointer is then null and the
    // client simply has no parent. The options are copied into each hook, so the caller's need not
    // outlive this call.
    QPointer<QObject> home(owner);
    // The cache connection outlives every request that reads or writes it.
    auto cache = std::make_shared<QSqlDatabase>(o.Cache);
    env.FetchRate = [o, home, cache](const QString& waluta, const QDate& day, TRateDone done) -> TCancel {
        return startRequest<TNbpRates, TRateReply>(
            home,
            [&o, &cache] {
                auto* rates = new TNbpRates(o.NbpBase);
                rates->client().setExtraCaCertificates(o.ExtraCa);
                rates->client().setTimeout(o.TimeoutMs);
                // Without an open cache the rates are still fetched, just not kept.
                if (cache->isOpen())
                    rates->setCache(cache.get());
                return rates;
            },
            [waluta, day, cache](TNbpRates& rates, std::function<void(TRateReply)> end) {
                rates.fetch(waluta, day, [end, cache](const TKursResult& r) {
                    TRateReply reply;
                    // When no rate was found, Ok is false, Rate keeps its defaults and the message
                    // goes along.
                    reply.Ok = r.rate.has_value();
                    if (r.rate)
                        reply.Rate = {r.rate->Kurs, r.rate->Tabela, r.rate->DataTabeli};
                    reply.Message = r.message;
                    end(reply);
                });
            },
            std::move(done), [](const QString& m) { return TRateReply{false, {}, m}; });
    };
    env.CheckVies = [o, home](const QString& country, const QString& nip, TViesDone done) -> TCancel {
        // Decides locally whether a request makes sense; the request itself is given the number
        // and country as they came in.
        const TViesQuery q = PrepareVatCheck(nip, country);
        if (!q.checkable) {
            // Nothing to ask: a number of another country, or one VIES would refuse to read.
            done(TViesReply{q.countryUsable ? TViesMark::NotConfirmed : TViesMark::CountryUnusable, {}});
            return [] {};
        }
        return startRequest<TViesClient, TViesReply>(
            home,
            [&o] {
                auto* c = new TViesClient(o.ViesBase);
                c->client().setExtraCaCertificates(o.ExtraCa);
                c->client().setTimeout(o.TimeoutMs);
                return c;
            },
            [nip, country](TViesClient& c, std::function<void(TViesReply)> end) {
                c.check(nip, country, [end](const TViesResult& r) {
                    switch (r.status) {
                    case TViesStatus::Valid: end({TViesMark::Valid, {}}); break;
                    case TViesStatus::Invalid: end({TViesMark::NotConfirmed, {}}); break;
                    // Shares its mark with Invalid, but carries a message that tells the two
                    // apart.
                    case TViesStatus::NotCheckable: end({TViesMark::NotConfirmed, r.message}); break;
                    case TViesStatus::Unavailable: end({TViesMark::Unavailable, r.message}); break;
                    }
                });
            },
            std::move(done), [](const QString& m) { return TViesReply{TViesMark::Unavailable, m}; });
    };
    // The status first; the account only for a NIP the list answered about.
    struct WlPair {
        TWlResult Status;
        // Empty when the account was not asked about; `done` then gets a null pointer. Otherwise
        // the pointer leads into this pair and is good only during that call.
        std::optional<TWlResult> Account;
    };
    env.CheckWhiteList = [o, home](const QString& nip, const QString& account, const QDate& day, TWlDone done) -> TCancel {
        return startRequest<TWhiteListClient, WlPair>(
            home,
            [&o] {
                auto* c = new TWhiteListClient(o.WhiteListBase);
                c->client().setExtraCaCertificates(o.ExtraCa);
                c->client().setTimeout(o.TimeoutMs);
                if (!o.WhiteListCache.isEmpty())
                    c->setCacheFile(o.WhiteListCache);
                return c;
            },
            [nip, account, day](TWhiteListClient& c, std::function<void(WlPair)> end) {
                // Stays valid for the second request, because the client is released only when
                // `end` is called, and each path below calls it once, at its finish.
                TWhiteListClient* client = &c;
                c.search(nip, day, [client, nip, account, day, end](const TWlResult& s) {
                    // An account of blanks only, or a status without an answer, ends the lookup
                    // after the first request.
                    if (account.trimmed().isEmpty() || !s.Answered()) {
                        end({s, std::nullopt});
                        return;
                    }
                    client->checkAccount(nip, account, day, [s, end](const TWlResult& a) { end({s, a}); });
                });
            },
            [done](const WlPair& p) { done(p.Status, p.Account ? &*p.Account : nullptr); },
            [](const QString& m) {
                TWlResult r;
                r.Status = TWlStatus::Unavailable;
                r.Message = m;
                return WlPair{r, std::nullopt};
            });
    };
}
