// Hub message decoding in messages per second, against parsing the same records with plain
// QJsonDocument (split at the separator, parsed, nothing else) in the same iterations, alternating
// which goes first. The result is the ratio of the two rates (goal: at least 0.7): what the decoder adds
// on top of the JSON parse it cannot avoid.
//
// Records arrive as the transports deliver them, one WebSocket message (or event, or poll answer) at a
// time, and each is handled before the next; `HubDecode/<n>` decodes n such frames one by one and
// `HubDecodeBatch/<n>` decodes them as one buffer into a list that keeps every message alive at once,
// for reference: that costs memory traffic a connection never pays, and is not held to the goal.

#include "console/net/hubprotocol.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

using namespace korvane;

namespace {

// A mix like a busy console's status subscription: mostly status events, some breaks, completions
// and pings.
QByteArrayList makeFrames(int count)
{
    QByteArrayList frames;
    for (int i = 0; i < count; ++i) {
        switch (i % 10) {
        case 0:
            frames += hub::encode(hub::Message::ping());
            break;
        case 1:
            frames +=
                hub::encode(hub::Message::completion(QString::number(i), QJsonValue(QStringLiteral("ok"))));
            break;
        case 2:
            frames += hub::encode(hub::Message::invocation(
                QStringLiteral("BreakChanged"), {QJsonObject{{"kind", "Started"},
                                                             {"virtualMachineId", i},
                                                             {"who", "Jane Doe"},
                                                             {"startedUtc", "2026-03-01T10:00:00Z"},
                                                             {"plannedDurationSeconds", 900},
                                                             {"elapsedSeconds", 12}}}));
            break;
        default:
            frames += hub::encode(hub::Message::invocation(
                QStringLiteral("VmStatusChanged"), {QJsonObject{{"id", i},
                                                                {"status", "Online"},
                                                                {"lastSeenUtc", "2026-03-01T10:00:00Z"},
                                                                {"captureState", "Capturing"},
                                                                {"captureDetail", QJsonValue::Null}}}));
        }
    }
    return frames;
}

qsizetype plainParse(const QByteArray &frame)
{
    qsizetype parsed = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = frame.indexOf(hub::RecordSeparator, start);
        if (end < 0)
            break;
        const QJsonDocument document = QJsonDocument::fromJson(frame.mid(start, end - start));
        parsed += document.isObject() ? 1 : 0;
        start = end + 1;
    }
    return parsed;
}

qsizetype plainParse(const QByteArrayList &frames)
{
    qsizetype parsed = 0;
    for (const QByteArray &frame : frames)
        parsed += plainParse(frame);
    return parsed;
}

// Decodes frame by frame; every message is looked at and dropped, as the connection dispatches it.
qsizetype decodeFrames(const QByteArrayList &frames)
{
    qsizetype decoded = 0;
    const auto dispatch = [&decoded](hub::Message &&message) {
        benchmark::DoNotOptimize(message.target.size());
        ++decoded;
        return true;
    };
    for (const QByteArray &frame : frames) {
        if (!hub::decode(frame, hub::DefaultMaxRecordSize, dispatch).ok())
            return -1;
    }
    return decoded;
}

qsizetype decodeBatch(const QByteArray &buffer)
{
    const hub::DecodeResult result = hub::decode(buffer);
    return result.ok() ? result.messages.size() : -1;
}

struct Figures {
    double hubRate = 0;
    double plainRate = 0;
    double ratio = 0;
};
std::map<std::pair<std::string, int>, Figures> figuresByRun;
bool anyFailure = false;

template <typename Input, typename Decode>
void measure(benchmark::State &state, const char *name, const Input &input, Decode decode)
{
    const int count = int(state.range(0));
    double hubTotal = 0, plainTotal = 0;
    bool plainFirst = false;
    QElapsedTimer timer;
    for (auto _ : state) {
        plainFirst = !plainFirst;
        if (plainFirst) {
            timer.start();
            benchmark::DoNotOptimize(plainParse(input));
            plainTotal += timer.nsecsElapsed() / 1e9;
        }
        timer.start();
        const qsizetype decoded = decode(input);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (decoded != count) {
            anyFailure = true;
            state.SkipWithError("decoding failed");
            break;
        }
        state.SetIterationTime(seconds);
        hubTotal += seconds;
        if (!plainFirst) {
            timer.start();
            benchmark::DoNotOptimize(plainParse(input));
            plainTotal += timer.nsecsElapsed() / 1e9;
        }
    }
    if (hubTotal <= 0 || plainTotal <= 0)
        return;
    const double messages = double(count) * double(state.iterations());
    Figures figures{messages / hubTotal, messages / plainTotal, plainTotal / hubTotal};
    figuresByRun[{name, count}] = figures;
    state.SetItemsProcessed(int64_t(messages));
    state.counters["plain_msg/s"] = figures.plainRate;
    state.counters["ratio"] = figures.ratio;
}

void HubDecode(benchmark::State &state)
{
    measure(state, "frame by frame", makeFrames(int(state.range(0))), decodeFrames);
}

void HubDecodeBatch(benchmark::State &state)
{
    measure(state, "one buffer", makeFrames(int(state.range(0))).join(), decodeBatch);
}

BENCHMARK(HubDecode)->Arg(100)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(HubDecodeBatch)->Arg(100)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-15s messages   hub decode      plain JSON      ratio (goal >= 0.7)\n", "delivery");
    for (const auto &[run, f] : figuresByRun) {
        const bool heldToGoal = run.first == "frame by frame";
        std::printf("%-15s %8d   %9.0f/s   %9.0f/s   %5.2f %s\n", run.first.c_str(), run.second, f.hubRate,
                    f.plainRate, f.ratio,
                    !heldToGoal      ? "(reference)"
                    : f.ratio >= 0.7 ? "ok"
                                     : "BELOW GOAL");
    }
    return anyFailure ? 1 : 0;
}
