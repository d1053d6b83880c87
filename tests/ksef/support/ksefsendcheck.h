#pragma once

#include <QtTest>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>

#include "ksef/ksefcrypto.h"
#include "ksef/ksefsender.h"
#include "ksef/ksefstore.h"
#include "support/kseftestserver.h"

// The checks of the sending queue shared by the SQLite and the MariaDB test. `dbSpec` is how
// kalvero2-cli opens the same database (the child processes of the tests), `dbPassword` its
// KALVERO_DB_PASSWORD.
struct KsefSendCheck {
    QSqlDatabase db;
    QString dbSpec;
    QString dbPassword;
    KsefTestServer& server;

    TKsefOptions clientOptions() const
    {
        TKsefOptions o;
        o.Base = QUrl(server.httpsBase());
        o.ContextNip = QString::fromLatin1(KsefTestServer::Nip);
        o.Token = QString::fromLatin1(KsefTestServer::Token);
        o.CaFile = server.caFile();
        o.TimeoutMs = 3000;
        o.Retries = 2;
        o.BackoffMs = 50;
        o.PollIntervalMs = 50;
        o.PollTimeoutMs = 10000;
        return o;
    }
    TKsefSender::Options senderOptions() const
    {
        TKsefSender::Options s;
        s.Client = clientOptions();
        return s;
    }

    QProcess* cli(const QStringList& args) const
    {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KALVERO_KSEF_TOKEN"), QString::fromLatin1(KsefTestServer::Token));
        env.insert(QStringLiteral("KALVERO_DB_PASSWORD"), dbPassword);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2-cli"), args);
        return p;
    }

    // Issues `n` invoices as the program does and returns their ids.
    QList<int> issueInvoices(int n) const
    {
        QList<int> ids;
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<QProcess> p(cli({QStringLiteral("db"), QStringLiteral("issue"), dbSpec,
                                             QStringLiteral(KV_TEST_DATA "/documents/faktura_eur.xml")}));
            if (!p->waitForFinished(30000) || p->exitCode() != 0)
                return {};
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT MAX(dok_id) FROM dokument"));
            q.next();
            ids << q.value(0).toInt();
        }
        return ids;
    }

    QProcess* startCli(const QList<int>& ids) const
    {
        QStringList args{QStringLiteral("ksef"), QStringLiteral("send"), dbSpec};
        for (int id : ids)
            args << QString::number(id);
        return cli(args + QStringList{QStringLiteral("--url"), server.httpsBase(), QStringLiteral("--ca"), server.caFile()});
    }

    // The context NIP as the program keeps it, set through the tool as a user would.
    void configure() const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KALVERO_DB_PASSWORD"), dbPassword);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2-cli"),
                {QStringLiteral("db"), QStringLiteral("settings"), dbSpec,
                 QStringLiteral("KsefNip=%1").arg(QLatin1String(KsefTestServer::Nip))});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    QJsonArray serverInvoices() const { return server.stats().value(QLatin1String("invoices")).toArray(); }

    // Every invoice the server got is a different file and none was a duplicate.
    void verifyEachSentOnce(int expected) const
    {
        const QJsonArray inv = serverInvoices();
        QSet<QString> hashes;
        for (const QJsonValue& v : inv) {
            QCOMPARE(v.toObject().value(QLatin1String("code")).toInt(), 200);
            hashes.insert(v.toObject().value(QLatin1String("invoiceHash")).toString());
        }
        QCOMPARE(inv.size(), expected);
        QCOMPARE(hashes.size(), expected);
    }

    // A sending program killed while its first invoice has arrived but not been answered:
    // the row was pending with its session before it left, and the next run finds it in that
    // session instead of sending it again.
    void killBetweenSendAndAnswer() const
    {
        server.control({{QStringLiteral("reset"), true},
                        {QStringLiteral("faults"),
                         QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/online/[^/]+/invoices$")},
                                                {QStringLiteral("kind"), QStringLiteral("hang-after")},
                                                {QStringLiteral("delay"), 60}}}}});
        const QList<int> ids = issueInvoices(3);
        QCOMPARE(ids.size(), 3);
        std::unique_ptr<QProcess> child(startCli(ids));
        QVERIFY(child->waitForStarted(5000));
        for (int wait = 0; wait < 200 && serverInvoices().size() < 1 && child->state() == QProcess::Running; ++wait)
            QTest::qWait(100);
        QVERIFY2(child->state() == QProcess::Running, child->readAllStandardError().constData());
        QCOMPARE(serverInvoices().size(), 1);
        TKsefStore store(db);
        const TKsefRow pending = *store.Load(ids[0]);
        QCOMPARE(pending.Stan, TKsefStan::Pending);
        QVERIFY(!pending.SessionRef.isEmpty());
        QVERIFY(pending.InvoiceRef.isEmpty()); // the answer never came
        QVERIFY(pending.ClaimedBy.size() > 0);
        child->kill();
        child->waitForFinished(5000);

        // The next run resumes: the first is found in its session, the others are sent.
        std::unique_ptr<QProcess> resumed(startCli(ids));
        QVERIFY(resumed->waitForFinished(30000));
        QVERIFY2(resumed->exitCode() == 0, resumed->readAllStandardOutput().constData());
        verifyEachSentOnce(3);
        // The first invoice kept the number the server gave it before the kill.
        QCOMPARE(store.KsefNumber(ids[0]), serverInvoices().at(0).toObject().value(QLatin1String("ksefNumber")).toString());
        QVERIFY(!store.Load(ids[0])->Upo.isEmpty());
        QVERIFY(store.Load(ids[0])->ClaimedBy.isEmpty());

        // Sent again: nothing leaves, the accepted ones are skipped.
        std::unique_ptr<QProcess> again(startCli(ids));
        QVERIFY(again->waitForFinished(30000));
        QCOMPARE(again->exitCode(), 0);
        const QJsonArray out = QJsonDocument::fromJson(again->readAllStandardOutput()).array();
        QCOMPARE(out.size(), 3);
        QCOMPARE(out.at(0).toObject().value(QLatin1String("state")).toString(), QStringLiteral("accepted"));
        verifyEachSentOnce(3);
    }

    // Two workstations sending the same documents at once: each document leaves once.
    void twoWorkstationsAtOnce() const
    {
        server.control({{QStringLiteral("reset"), true}, {QStringLiteral("processingPolls"), 2}});
        const QList<int> ids = issueInvoices(6);
        QCOMPARE(ids.size(), 6);
        const QList<int> reversed(ids.rbegin(), ids.rend());
        std::unique_ptr<QProcess> a(startCli(ids)), b(startCli(reversed));
        QVERIFY(a->waitForFinished(60000));
        QVERIFY(b->waitForFinished(60000));
        // One of the two may find documents the other is sending and say so; what they said is
        // shown when the check below fails.
        for (QProcess* p : {a.get(), b.get()})
            if (p->exitCode() != 0)
                qInfo("exit %d: %s%s", p->exitCode(), p->readAllStandardOutput().constData(),
                      p->readAllStandardError().constData());
        verifyEachSentOnce(6);
        TKsefStore store(db);
        for (int id : ids)
            QCOMPARE(store.State(id), TKsefStan::Accepted);
    }

    // Refusals are kept with the service's code; a 200 without a number is never accepted.
    void refusedAndNumberless() const
    {
        server.control({{QStringLiteral("reset"), true}, {QStringLiteral("omitNumber"), 1}});
        TKsefStore store(db);
        store.StoreFa3(21, KsefTestInvoice(QStringLiteral("NONUM/21")));
        store.StoreFa3(22, "<Faktura xmlns=\"http://crd.gov.pl/wzor/2025/06/25/13775/\"/>");
        TKsefSender sender(db, senderOptions());
        auto r = sender.Send({21, 22});
        QCOMPARE(r[0].Stan, TKsefStan::Pending);
        QVERIFY(store.KsefNumber(21).isEmpty());
        QCOMPARE(r[1].Stan, TKsefStan::Rejected);
        QCOMPARE(store.Load(22)->ErrorCode, 430);
        QVERIFY(!r[1].Error.isEmpty());
        // Asked again by its reference, it gets its number; nothing is sent twice.
        r = sender.Send({21});
        QCOMPARE(r[0].Stan, TKsefStan::Accepted);
        QVERIFY(KsefNumberValid(store.KsefNumber(21)));
        QCOMPARE(serverInvoices().size(), 2);
    }

    // The service down while issuing: the invoice becomes offline, and is sent with offlineMode
    // when the service answers again.
    void unavailableThenOffline() const
    {
        server.control({{QStringLiteral("reset"), true},
                        {QStringLiteral("faults"),
                         QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral(".")},
                                                {QStringLiteral("kind"), QStringLiteral("503")},
                                                {QStringLiteral("count"), 1000}}}}});
        TKsefStore store(db);
        store.StoreFa3(31, KsefTestInvoice(QStringLiteral("OFF/31")));
        TKsefSender::Options o = senderOptions();
        TKsefSender plain(db, o);
        auto r = plain.Send({31});
        QVERIFY(r[0].Unavailable);
        QCOMPARE(r[0].StateName(), QStringLiteral("unavailable"));
        QCOMPARE(store.State(31), TKsefStan::Unsent); // never refused, never accepted
        o.OfflineWhenUnavailable = true;
        r = TKsefSender(db, o).Send({31});
        QCOMPARE(r[0].Stan, TKsefStan::Offline);
        QCOMPARE(store.State(31), TKsefStan::Offline);

        // The first attempt never arrives: pending, and the next one still goes in offline mode.
        server.control({{QStringLiteral("reset"), true},
                        {QStringLiteral("faults"),
                         QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/online/[^/]+/invoices$")},
                                                {QStringLiteral("kind"), QStringLiteral("drop")},
                                                {QStringLiteral("count"), 100}}}}});
        r = TKsefSender(db, senderOptions()).Send({31});
        QVERIFY(r[0].Unavailable);
        QCOMPARE(store.State(31), TKsefStan::Pending);
        QVERIFY(store.Load(31)->OfflineCert.has_value());
        server.control({{QStringLiteral("faults"), QJsonArray{}}}); // the service answers again
        r = TKsefSender(db, senderOptions()).Resume();
        bool found = false;
        for (const TKsefSendResult& x : r)
            if (x.DokId == 31) {
                found = true;
                QVERIFY2(x.Ok(), qPrintable(x.Error));
            }
        QVERIFY(found);
        const QJsonArray inv = serverInvoices();
        QCOMPARE(inv.size(), 1);
        QVERIFY(inv.at(0).toObject().value(QLatin1String("offline")).toBool());
    }
};
