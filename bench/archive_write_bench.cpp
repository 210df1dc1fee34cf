// archive_write_file against a plain write of the same bytes (write, flush to disk, read back, SHA-256),
// for 1, 64 and 512 MiB bodies. Both run in the same iterations, alternating which goes first, and the
// result is their throughput ratio (goal: at least 0.85). It also reports the process's peak memory
// during the archive write relative to the body it was handed (goal: at most 1.1: the body is held once and
// the read-back streams).
//
//   bench_archive_write [--benchmark_filter=ArchiveWrite/64/]      scratch folder: $KORVANE_BENCH_DIR

#include "shell/archive/archivecommands.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStorageInfo>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

using namespace korvane;
using namespace korvane::archive;

namespace {

constexpr qint64 MiB = qint64(1) << 20;

QString scratchFolder()
{
    const QByteArray fromEnvironment = qgetenv("KORVANE_BENCH_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(KORVANE_BENCH_DEFAULT_DIR)
                                     : QString::fromLocal8Bit(fromEnvironment);
}

/// A /proc/self/status figure in bytes (VmRSS, VmHWM); -1 where there is none.
qint64 statusBytes(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // /proc files report a size of 0, so read until the end instead of asking atEnd().
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

/// Makes VmHWM start again from the current resident size (Linux 4.0 and later).
void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

QByteArray makeBody(qint64 bytes)
{
    QByteArray body(bytes, Qt::Uninitialized);
    for (qint64 i = 0; i < bytes; ++i)
        body[i] = char((i * 131) >> 7);
    return body;
}

/// The baseline: what any careful program pays to store and verify the same bytes, replacing the previous
/// version in place (truncating frees its blocks, as the archive write's rename does).
double plainWriteSeconds(const QString &path, const QByteArray &body)
{
    QElapsedTimer timer;
    timer.start();
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(body) != body.size() || !out.flush())
        return -1;
#ifdef Q_OS_LINUX
    ::fsync(out.handle());
#endif
    out.close();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto chunk = std::make_unique<char[]>(256 * 1024);
    for (qint64 n; (n = in.read(chunk.get(), 256 * 1024)) > 0;)
        hash.addData(QByteArrayView(chunk.get(), n));
    benchmark::DoNotOptimize(hash.result());
    return timer.nsecsElapsed() / 1e9;
}

struct Figures {
    double archiveMiBs = 0;
    double baselineMiBs = 0;
    double ratio = 0;
    double peakPerBody = -1;
};
std::map<qint64, Figures> figuresBySize;
bool anyFailure = false;

void ArchiveWrite(benchmark::State &state)
{
    const qint64 mebibytes = state.range(0);
    const QString folder = scratchFolder();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    BridgeCall call;
    call.command = QStringLiteral("archive_write_file");
    call.rawBody = makeBody(mebibytes * MiB);
    call.headers.insert(QStringLiteral("x-archive-path"), QStringLiteral("Alice/PC-7/Recordings/clip.webm"));

    ArchiveState archiveState;
    archiveState.replace(folder);
    ArchiveCommands commands(archiveState, {folder + QStringLiteral("/.appdata"), nullptr, nullptr});
    const QString baselinePath = folder + QStringLiteral("/baseline.bin");

    double archiveTotal = 0, baselineTotal = 0;
    qint64 extraPeak = 0;
    bool baselineFirst = false;
    for (auto _ : state) {
        baselineFirst = !baselineFirst;
        if (baselineFirst)
            baselineTotal += plainWriteSeconds(baselinePath, *call.rawBody);

        // What the write needs on top of the body it was handed: a copy of the body would show here
        // as a whole extra body.
        resetPeakMemory();
        const qint64 residentBefore = statusBytes("VmRSS");
        QElapsedTimer timer;
        timer.start();
        const BridgeReply reply = commands.writeFile(call);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (residentBefore >= 0)
            extraPeak = qMax(extraPeak, statusBytes("VmHWM") - residentBefore);
        else
            extraPeak = -1;
        if (!reply.ok) {
            anyFailure = true;
            state.SkipWithError(qPrintable(reply.error));
            break;
        }
        state.SetIterationTime(seconds);
        archiveTotal += seconds;

        if (!baselineFirst)
            baselineTotal += plainWriteSeconds(baselinePath, *call.rawBody);
    }
    if (archiveTotal <= 0 || baselineTotal <= 0)
        return;

    const double bytes = double(mebibytes) * double(state.iterations());
    Figures figures;
    figures.archiveMiBs = bytes / archiveTotal;
    figures.baselineMiBs = bytes / baselineTotal;
    figures.ratio = baselineTotal / archiveTotal;
    if (extraPeak >= 0)
        figures.peakPerBody = 1.0 + double(extraPeak) / double(mebibytes * MiB);
    figuresBySize[mebibytes] = figures;

    state.SetBytesProcessed(qint64(bytes) * MiB);
    state.counters["baseline_MiB/s"] = figures.baselineMiBs;
    state.counters["ratio"] = figures.ratio;
    state.counters["peak_x_body"] = figures.peakPerBody;
    QDir(folder).removeRecursively();
}

// The large bodies get a fixed number of rounds: one round of 512 MiB takes seconds.
BENCHMARK(ArchiveWrite)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveWrite)->Arg(64)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveWrite)->Arg(512)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    const QString folder = scratchFolder();
    QDir().mkpath(folder);
    std::printf("scratch folder: %s (%s)\n", qPrintable(folder),
                QStorageInfo(folder).fileSystemType().constData());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nsize      archive     baseline    ratio (goal >= 0.85)   peak memory / body (goal <= 1.1)\n");
    for (const auto &[mebibytes, f] : figuresBySize) {
        std::printf("%4lld MiB  %6.0f MiB/s %6.0f MiB/s  %5.2f %-16s %5.2f %s\n", static_cast<long long>(mebibytes),
                    f.archiveMiBs, f.baselineMiBs, f.ratio, f.ratio >= 0.85 ? "ok" : "BELOW GOAL",
                    f.peakPerBody, f.peakPerBody < 0 ? "(not measured)" : f.peakPerBody <= 1.1 ? "ok" : "ABOVE GOAL");
    }
    return anyFailure ? 1 : 0;
}
