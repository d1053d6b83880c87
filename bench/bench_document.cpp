// Document arithmetic and file containers.
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>

#include <QXmlStreamReader>

#include "document/dokcontainer.h"
#include "document/dokleaves.h"
#include "document/dokloader.h"
#include "document/lang.h"
#include "document/towar.h"
#include "document/xmlvalues.h"

namespace {

// Builds the same invoice on every call, so runs can be compared. The five rates repeat by line
// number: 100 lines give 20 per rate, 1000 lines give 200.
std::unique_ptr<TDokSprzedazy> makeInvoice(int lines, bool gross)
{
    auto d = std::make_unique<TDokFakturaVAT>();
    d->SetOdCenBrutto(gross);
    const char* rates[] = {"0.23", "0.08", "0.05", "0", "-1"};
    for (int i = 0; i < lines; ++i) {
        // Every varying value comes from i. For i = 7 the fourth value after it is 1 + 7 % 7 = 1,
        // the raw price is 12345 + 7 * 17 = 12464 and the rate is rates[2], "0.05". The i % 5 == 0
        // flag is therefore set on exactly the lines with rate "0.23".
        d->Towary().NewTowar(QStringLiteral("S%1").arg(i), QStringLiteral("Towar numer %1").arg(i), QString(), QString(),
                             QStringLiteral("szt."), QString(), QString(), i, 1 + i % 7,
                             Money::fromRaw(12345 + i * 17), gross, i % 5 == 0, 0,
                             Money::parse(QString::fromLatin1(rates[i % 5])), Money::fromUnits(i % 3), 0, Money(),
                             QString(), QString(), ZeroDate(), Money(), false);
    }
    return d;
}

void BM_LineTotals(benchmark::State& state)
{
    const bool gross = state.range(0) != 0;
    // Built before the loop, so the cost of adding 1000 lines stays out of the timing.
    auto d = makeInvoice(1000, gross);
    for (auto _ : state) {
        Money sum;
        // The document itself holds the position in its list of rates, so each pass must begin
        // with FirstStawka.
        for (d->FirstStawka(); !d->EndOfSummary(); d->NextStawka()) {
            const Money r = d->CurrentStawka();
            sum += d->ObrotNetto(r) + d->KwotaVat(r) + d->ObrotBrutto(r);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel(gross ? "gross mode, 1000 lines" : "net mode, 1000 lines");
}
BENCHMARK(BM_LineTotals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 0: XML text, 1: database value (zlib), 2: .kv2 archive
void BM_WriteRead(benchmark::State& state)
{
    auto d = makeInvoice(100, false);
    TDokLoader loader;
    // Kept as a QString because SaveToStream takes text. The other two cases encode it back to
    // UTF-8 inside the loop, so that conversion is part of their time.
    const QString xml = QString::fromUtf8(TDokLoader().XmlBytes(false, d->SaveToString()));
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            loader.OpenXml(xml.toUtf8());
            break;
        case 1:
            loader.OpenFromStream(loader.SaveToStream(false, xml));
            break;
        default: {
            const QByteArray zip = DokContainer::MakeKv2(xml.toUtf8(), QStringLiteral("a.xml"));
            loader.OpenXml(DokContainer::ReadKv2(zip));
        }
        }
        benchmark::DoNotOptimize(loader.Dok());
    }
    static const char* names[] = {"xml text", "database value", "kv2 archive"};
    // The argument indexes names directly, so a further Arg needs its own entry there as well as a
    // case above.
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_WriteRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Writing a 100-line invoice: 0 its XML bytes (prolog and document), 1 its database value
// (the same bytes in a zlib stream).
void BM_Write(benchmark::State& state)
{
    auto d = makeInvoice(100, false);
    TDokLoader loader;
    // The loop passes no text to the loader, so it has to hold the invoice before timing starts.
    loader.OpenXml(TDokLoader().XmlBytes(false, d->SaveToString()));
    for (auto _ : state) {
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(loader.XmlBytes(false));
        else
            benchmark::DoNotOptimize(loader.SaveToStream(false));
    }
    state.SetLabel(state.range(0) == 0 ? "xml bytes" : "database value");
}
BENCHMARK(BM_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The least any reader of the file must do: one QXmlStreamReader pass that decodes every
// element's name, attributes and text.
qsizetype readFloor(const QByteArray& bytes)
{
    QXmlStreamReader r(bytes);
    qsizetype seen = 0;
    // atEnd() is also true after a parse error, so malformed input ends the pass early with the
    // count so far.
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            // toString() makes a real string from the reader's view, and the sizes are summed so
            // that the decoding has a used result.
            seen += r.name().toString().size() + r.attributes().size();
            break;
        case QXmlStreamReader::Characters:
            seen += r.text().toString().size();
            break;
        default:
            break;
        }
    }
    return seen;
}

// CPU time of this thread per run: other work on the machine does not count.
double msPerRun(const std::function<void()>& run, int times)
{
    auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        // Seconds and nanoseconds both become milliseconds: 1 s and 500,000,000 ns give 1000 + 500
        // = 1500.
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    const double start = now();
    for (int i = 0; i < times; ++i)
        run();
    // The mean of one batch; times must be above zero.
    return (now() - start) / times;
}

// Reading a 100-line invoice from its XML text into a document, beside the floor above measured
// in the same run (CPU time of interleaved rounds, the best round each).
void BM_ReadXml(benchmark::State& state)
{
    auto d = makeInvoice(100, false);
    const QByteArray bytes = TDokLoader().XmlBytes(false, d->SaveToString());
    TDokLoader loader;
    auto read = [&] {
        loader.OpenXml(bytes);
        benchmark::DoNotOptimize(loader.Dok());
    };
    auto floor = [&] { benchmark::DoNotOptimize(readFloor(bytes)); };
    for (auto _ : state)
        read();
    // Start values far above any real round, so the first round replaces them.
    double best = 1e9, bestFloor = 1e9;
    // These rounds run after the timed loop and do not enter the library's own figure. Taking
    // turns exposes both sides to the same changes in machine speed, and the minimum drops the
    // disturbed rounds.
    for (int round = 0; round < 5; ++round) {
        best = std::min(best, msPerRun(read, 20));
        bestFloor = std::min(bestFloor, msPerRun(floor, 20));
    }
    state.counters["read_ms"] = best;
    state.counters["floor_ms"] = bestFloor;
    state.counters["ratio"] = best / bestFloor;
}
BENCHMARK(BM_ReadXml)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The folder must be set before LoadLanguageFiles, which is given no path. It is fixed at
    // build time from KV_SOURCE_DIR.
    SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
    LoadLanguageFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
