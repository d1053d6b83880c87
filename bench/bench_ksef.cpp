// The FA(3) e-invoice of a 100-line invoice beside its floor: the same element names,
// attributes and texts serialised by QXmlStreamWriter alone.
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <vector>

#include <QTimeZone>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "benchsupport.h"
#include "document/dokleaves.h"
#include "output/export/fa3writer.h"

namespace {

// One event of the written file, replayed by the floor.
struct TEvent {
    // The kind decides what `name` holds: the element name for Start, the characters for Text,
    // nothing for End. Only Start carries attributes.
    enum Kind { Start, Text, End } kind;
    QString name;
    QXmlStreamAttributes attributes;
};

// Flattens the XML into the events floorWrite can replay. The document start and end fall into the
// default branch, since the floor writes them itself. A parse error also makes atEnd() true, so
// the loop ends with the events read up to there.
std::vector<TEvent> eventsOf(const QByteArray& xml)
{
    std::vector<TEvent> out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            out.push_back({TEvent::Start, r.name().toString(), r.attributes()});
            break;
        case QXmlStreamReader::Characters:
            out.push_back({TEvent::Text, r.text().toString(), {}});
            break;
        case QXmlStreamReader::EndElement:
            out.push_back({TEvent::End, QString(), {}});
            break;
        default:
            break;
        }
    }
    return out;
}

// The same document written with no computing, checking or formatting of its values.
QByteArray floorWrite(const std::vector<TEvent>& events)
{
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.writeStartDocument(QStringLiteral("1.0"));
    // The reader does not list namespace declarations among the attributes, so they are written
    // here. Given before the first element, they land on the root.
    x.writeDefaultNamespace(QStringLiteral("http://crd.gov.pl/wzor/2025/06/25/13775/"));
    x.writeNamespace(QStringLiteral("http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/"),
                     QStringLiteral("etd"));
    for (const TEvent& e : events) {
        switch (e.kind) {
        case TEvent::Start:
            x.writeStartElement(e.name);
            for (const QXmlStreamAttribute& a : e.attributes)
                x.writeAttribute(a.name().toString(), a.value().toString());
            break;
        case TEvent::Text: x.writeCharacters(e.name); break;
        case TEvent::End: x.writeEndElement(); break;
        }
    }
    x.writeEndDocument();
    return out;
}

// Mean CPU time of one run in milliseconds. The thread's own clock is read, so neither waiting nor
// the work of other threads counts.
double msPerRun(const std::function<void()>& run, int times)
{
    auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    const double start = now();
    for (int i = 0; i < times; ++i)
        run();
    return (now() - start) / times;
}

void BM_Fa3Write(benchmark::State& state)
{
    TDokFakturaVAT d;
    FillBenchInvoice(d, 100);
    d.SetNumer(QStringLiteral("FV 1/2026"));
    d.SetDataWyst(QDate(2026, 3, 10));
    d.SetDataSprz(QDate(2026, 3, 10));
    d.Sprzedawca().SetNIP(QStringLiteral("5260001246"));
    d.Nabywca().SetNIP(QStringLiteral("5260250274"));
    TFa3Context ctx;
    ctx.Created = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    const TFa3Writer writer;
    // The events come from the writer's own output and are collected before any timing, so both
    // sides produce the same content and the floor pays nothing for parsing.
    const std::vector<TEvent> events = eventsOf(writer.Write(d, ctx));
    auto write = [&] { benchmark::DoNotOptimize(writer.Write(d, ctx)); };
    auto floor = [&] { benchmark::DoNotOptimize(floorWrite(events)); };
    // This loop serves the framework's own time only; the counters come from the rounds below.
    for (auto _ : state)
        write();
    double best = 1e9, bestFloor = 1e9;
    // Writer and floor take turns, so a slow spell of the machine touches both. Each keeps its
    // fastest mean of 20 runs, as disturbances only add time. A best of 3 ms against 1.5 ms gives
    // a ratio of 2.
    for (int round = 0; round < 5; ++round) {
        best = std::min(best, msPerRun(write, 20));
        bestFloor = std::min(bestFloor, msPerRun(floor, 20));
    }
    state.counters["write_ms"] = best;
    state.counters["floor_ms"] = bestFloor;
    state.counters["ratio"] = best / bestFloor;
}
BENCHMARK(BM_Fa3Write)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchMain(argc, argv);
}
