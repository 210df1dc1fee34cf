// Saving a backlog from the demo server (in process, over loopback) into a real archive folder:
//   - throughput of one sync pass, as a ratio against downloading the same files with curl into a
//     folder and hashing them, in the same run (goal: at least 0.8);
//   - the peak memory the pass adds, against the largest file (goal: at most twice).
//
//   archive_sync_bench [--files N] [--mib M]      (default 200 files of 5 MiB)
//   KORVANE_BENCH_DIR chooses where the scratch folders go.
#include "console/media/mediaarchivesync.h"
#include "demo/media/mediastore.h"
#include "tests/integration/demofixture.h"
#include "tests/media/archivetestbridge.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>
#include <malloc.h>

using namespace korvane;

namespace {

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Lets the peak resident size start again from the current one (Linux).
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// curl fetches every file into `folder` (one process, one connection reused), then each is hashed.
double curlMs(const QString &baseUrl, const QString &token, const QStringList &paths, const QString &folder)
{
    QDir().mkpath(folder);
    QByteArray config = "header = \"Authorization: Bearer " + token.toUtf8() + "\"\nsilent\nfail\n";
    for (int i = 0; i < paths.size(); ++i) {
        config += "url = \"" + (baseUrl + paths[i]).toUtf8() + "\"\n";
        config += "output = \"" + QDir(folder).filePath(QStringLiteral("f%1.bin").arg(i)).toUtf8() + "\"\n";
    }
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("--config"), QStringLiteral("-")});
    curl.write(config); // the token travels on stdin, never on the command line
    curl.closeWriteChannel();
    // The server answers from this process's event loop, so spin it while curl runs.
    while (curl.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (curl.exitCode() != 0)
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
    for (int i = 0; i < paths.size(); ++i) {
        QFile file(QDir(folder).filePath(QStringLiteral("f%1.bin").arg(i)));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int files = 200;
    int mib = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--files"))
            files = args[i + 1].toInt();
        if (args[i] == QLatin1String("--mib"))
            mib = args[i + 1].toInt();
    }
    const qint64 fileBytes = qint64(mib) << 20;
    const QString scratch = qEnvironmentVariable("KORVANE_BENCH_DIR", QStringLiteral(KORVANE_BENCH_DEFAULT_DIR));
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);

    test::DemoFixture demo;
    demo::MediaStore &store = demo.server->media();
    store.clear();
    const QString vm = demo.server->estate().at(0).id;
    QStringList paths;
    QByteArray bytes(fileBytes, Qt::Uninitialized);
    for (int i = 0; i < files; ++i) {
        // Different content per file, so nothing upstream can share or shortcut it.
        for (qsizetype b = 0; b < bytes.size(); b += 4096)
            bytes[b] = char(QRandomGenerator::global()->generate());
        paths << QStringLiteral("/api/media-archive/download/") +
                     store.addBlob(demo::MediaItem::Kind::Recording, vm, QDateTime::currentDateTimeUtc().addSecs(-i),
                                   QByteArray(bytes.constData(), bytes.size()))
                         .id;
    }
    auto api = demo.client();
    if (!test::DemoFixture::signIn(*api, demo.settings.superAdministrator)) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    const QString baseUrl = demo.server->baseUrl();

    const double baselineMs = curlMs(baseUrl, api->accessToken().value_or(QString()), paths, scratch + QStringLiteral("/curl"));

    test::ArchiveTestBridge bridge;
    bridge.commands.setFolder({{QStringLiteral("folder"), scratch + QStringLiteral("/archive")}});
    media::MediaArchiveSync engine(api.get(), &bridge);
    QCoro::waitFor(engine.archive().getFolder());
    engine.start();
    engine.stop(); // no timer: the passes below are the only ones
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    const auto pass = QCoro::waitFor(engine.runPass());
    const double syncMs = double(clock.nsecsElapsed()) / 1e6;

    // Memory. Large buffers now come from mmap and go back when freed, so the resident peak shows what
    // a phase holds at once rather than a heap that only grows. The demo server runs in this process:
    // downloading the same files and dropping them is the baseline that carries its share.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    QCoreApplication::processEvents();
    malloc_trim(0); // what the first pass freed goes back, so it cannot hide this phase's peak
    qint64 residentBefore = statusKiB("VmRSS:");
    resetPeak();
    for (const QString &path : std::as_const(paths))
        QCoro::waitFor(api->apiRequest(path));
    const qint64 downloadGrowthKiB = statusKiB("VmHWM:") - residentBefore;

    for (demo::MediaItem *item : store.ofWorkstation(demo::MediaItem::Kind::Recording, vm))
        item->saved = false; // the same backlog again
    QCoreApplication::processEvents();
    malloc_trim(0);
    residentBefore = statusKiB("VmRSS:");
    resetPeak();
    const auto again = QCoro::waitFor(engine.runPass());
    const qint64 peakGrowthKiB = statusKiB("VmHWM:") - residentBefore;

    if (!pass.ok() || *pass.value != files || !again.ok()) {
        std::fprintf(stderr, "pass failed: %s\n", qPrintable(pass.ok() ? again.error : pass.error));
        return 1;
    }
    const double totalMiB = double(files) * mib;
    std::printf("backlog: %d files of %d MiB\n", files, mib);
    std::printf("curl + sha256:   %8.0f ms  %7.1f MiB/s\n", baselineMs, totalMiB / (baselineMs / 1000));
    std::printf("sync pass:       %8.0f ms  %7.1f MiB/s\n", syncMs, totalMiB / (syncMs / 1000));
    std::printf("throughput ratio (sync / curl): %.2f  (goal >= 0.80)\n", baselineMs / syncMs);
    std::printf("peak memory growth: %.1f MiB during a pass (%.2f x the largest file), %.1f MiB when only "
                "downloading (%.2f x)\n",
                double(peakGrowthKiB) / 1024, double(peakGrowthKiB) / 1024 / mib, double(downloadGrowthKiB) / 1024,
                double(downloadGrowthKiB) / 1024 / mib);
    // The server's send buffer is in both; the client's copy of the download is the pass's own.
    const double ownMiB = double(peakGrowthKiB - downloadGrowthKiB) / 1024 + mib;
    std::printf("the pass's own share: %.1f MiB = %.2f x the largest file  (goal <= 2.00)\n", ownMiB, ownMiB / mib);
    QDir(scratch).removeRecursively();
    return 0;
}
