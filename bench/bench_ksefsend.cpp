// Sending to the local stand-in of the e-invoice service: 100 invoices in one interactive
// session (encrypt, send, poll until accepted). The counters compare the client's own CPU time
// per invoice with the server's own handling time per invoice, and show the growth of the
// resident memory from one round of 100 to the next (flat when nothing is kept).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <ctime>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ksef/ksefclient.h"

namespace {

// Runs the server as a child process for as long as the object lives. The ports come from the line
// it prints when ready; if that line does not come or does not match, `https` stays 0, which the
// benchmark takes as a failed start.
struct TServer {
    QTemporaryDir dir;
    QProcess process;
    int https = 0, http = 0;
    QString ca;

    TServer()
    {
        // Errors of the server go straight to the console and stay out of the output parsed below.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(KV_SOURCE_DIR "/scripts/ksef-test-server.py"), dir.path(), QStringLiteral("--schemas"),
                       QStringLiteral(KV_SOURCE_DIR "/tests/data/schemas")});
        process.waitForStarted(5000);
        QByteArray line;
        // The line may arrive in pieces, so reading goes on until a newline is there. The 30
        // seconds limit each wait, not the whole start.
        while (!line.contains('\n') && process.waitForReadyRead(30000))
            line += process.readAll();
        // The last group runs to the end of the line, so a certificate path with spaces is taken
        // whole.
        const auto m = QRegularExpression(QStringLiteral("https=(\\d+) http=(\\d+) ca=([^\\r\\n]+)")).match(QString::fromUtf8(line));
        if (m.hasMatch()) {
            https = m.captured(1).toInt();
            http = m.captured(2).toInt();
            ca = m.captured(3);
        }
    }
    ~TServer()
    {
        // The process must be gone before the members are destroyed, because `dir` removes the
        // folder the server was given.
        process.kill();
        process.waitForFinished(3000);
    }
    // Asks the server for its handling time and blocks in a local event loop until the reply has
    // finished, which needs the application object made in main. A failed request or a reply
    // without the field gives 0. Callers use the difference of two readings.
    double handlingMs()
    {
        QNetworkAccessManager nam;
        QNetworkReply* r = nam.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/_stats").arg(http))));
        QEventLoop loop;
        QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const double ms = QJsonDocument::fromJson(r->readAll()).object().value(QLatin1String("handlingMs")).toDouble();
        r->deleteLater();
        return ms;
    }
};

// CPU time of this process over all its threads. The server is a separate process and sleeping
// between polls uses no CPU, so neither is counted.
double CpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

long RssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second field of statm is the resident size in pages, taken here as 4 KiB each: 5,000
    // pages give 20,000.
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

QByteArray Invoice(int n)
{
    QFile f(QStringLiteral(KV_SOURCE_DIR "/tests/data/ksef/fa3-minimal.xml"));
    f.open(QIODevice::ReadOnly);
    QByteArray x = f.readAll();
    // Depends on the exact text of the element in the test file; any other spelling would leave
    // all invoices with the same number.
    x.replace("<P_2>FV/1/2026</P_2>", "<P_2>BENCH/" + QByteArray::number(n) + "</P_2>");
    return x;
}

void BM_KsefSession100(benchmark::State& state)
{
    static TServer server;
    if (!server.https) {
        state.SkipWithError("the local e-invoice server did not start");
        return;
    }
    TKsefOptions o;
    o.Base = QUrl(QStringLiteral("https://127.0.0.1:%1/v2").arg(server.https));
    o.ContextNip = QStringLiteral("1234563218");
    o.Token = QStringLiteral("TEST-KSEF-TOKEN");
    o.CaFile = server.ca;
    o.PollIntervalMs = 20;
    TKsefClient client(o);
    // Signing in happens once, before the loop; each iteration opens and closes a session of its
    // own.
    client.Authenticate();
    // Static, so numbers go on across iterations and do not repeat within the process: the second
    // iteration sends BENCH/101 to BENCH/200.
    static int serial = 0;
    double clientMs = 0, serverMs = 0;
    long firstRss = 0, lastRss = 0;
    int invoices = 0;
    for (auto _ : state) {
        // The server's figure is read before the CPU clock starts and again after it stops, so the
        // client's CPU time does not include these requests.
        const double server0 = server.handlingMs();
        const double cpu0 = CpuMs();
        const QString session = client.OpenSession();
        QStringList refs;
        for (int i = 0; i < 100; ++i)
            refs << client.SendInvoice(Invoice(++serial), false);
        for (const QString& ref : refs)
            if (client.WaitForInvoice(session, ref).Code != 200)
                state.SkipWithError("an invoice was not accepted");
        client.CloseSession();
        clientMs += CpuMs() - cpu0;
        serverMs += server.handlingMs() - server0;
        invoices += 100;
        lastRss = RssKb();
        // The baseline is the size after the first session, so one-time allocations do not count
        // as growth. With five iterations the counter covers the last four, 400 invoices.
        if (!firstRss)
            firstRss = lastRss;
    }
    state.counters["client_cpu_ms_per_invoice"] = clientMs / invoices;
    state.counters["server_ms_per_invoice"] = serverMs / invoices;
    state.counters["rss_growth_kb"] = double(lastRss - firstRss);
}
BENCHMARK(BM_KsefSession100)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
