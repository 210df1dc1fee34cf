// The audit log export through the console (save dialog, streamed call, QSaveFile) against curl saving
// the same export from the same demo server in the same run, and the console's memory growth while it
// saves. The demo server runs as a child process so that its own memory is not counted.
//
//   export_bench [--events N] [--rounds R]     (default 1,000,000 events, 3 rounds; medians are printed)
//
// Goals: console throughput / curl throughput ≥ 0.8; peak resident growth under 32 MB at any size.

#include "console/core/windowcontext.h"
#include "console/net/apiclient.h"
#include "console/security/auditexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace korvane;

namespace {

// Returns the first number after the field name in /proc/self/status, which the kernel gives in
// kB. Returns 0 when the file cannot be opened or the field is missing.
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Resets the peak resident size so that the next reading covers only what follows.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Answers every bridge call with the preset path, whatever the command, so the export's save step
// writes to the current round's file.
class PathBridge final : public Bridge {
public:
    QString path;
    QCoro::Task<BridgeReply> invoke(BridgeCall) override
    {
        co_return BridgeReply::success(QJsonObject{{QStringLiteral("path"), path}});
    }
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // Takes the upper-middle sample after sorting; 0 when there are none.
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&args](const QString &name, int fallback) {
        const qsizetype i = args.indexOf(name);
        // A match must come after argv[0]. A missing value reads as an empty string, and toInt
        // turns that into 0.
        return i > 0 ? args.value(i + 1).toInt() : fallback;
    };
    const int events = option(QStringLiteral("--events"), 1000000);
    // std::max keeps at least one round, so both medians have a sample.
    const int rounds = std::max(1, option(QStringLiteral("--rounds"), 3));

    QProcess server;
    server.setProgram(QStringLiteral(KORVANE_DEMO_SERVER));
    server.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--audit-events"),
                         QString::number(events), QStringLiteral("--simulate-interval-ms"), QStringLiteral("0")});
    server.start();
    // Allows up to ten minutes for the server's first output. The first line read is expected to
    // contain the base address.
    if (!server.waitForReadyRead(600000)) {
        std::fprintf(stderr, "the demo server did not start: %s\n", qPrintable(server.readAllStandardError()));
        return 1;
    }
    const QString banner = QString::fromUtf8(server.readLine()).trimmed();
    const QString base = banner.mid(banner.indexOf(QStringLiteral("http://")));
    const auto settings = ServerSettings::fromUrl(QUrl(base));
    if (!settings.settings) {
        std::fprintf(stderr, "unexpected banner: %s\n", qPrintable(banner));
        return 1;
    }

    ApiClient api(*settings.settings, nullptr, nullptr);
    RequestOptions login;
    login.method = "POST";
    login.body = QJsonDocument(QJsonObject{{"email", "super@korvaneteam.example"},
                                           {"password", "Super#Demo2026"},
                                           {"totpCode", QJsonValue()}})
                     .toJson(QJsonDocument::Compact);
    // Blocks on the login reply. The access token then goes onto the client, which the exporter
    // uses for its request.
    const ApiResponse signedIn = QCoro::waitFor(api.send(QStringLiteral("/api/auth/login"), login, false));
    const QString token = QJsonDocument::fromJson(signedIn.body).object().value("accessToken").toString();
    if (token.isEmpty()) {
        std::fprintf(stderr, "cannot sign in\n");
        return 1;
    }
    api.setAccessToken(token);

    // Uses the folder from the environment variable, or the build's default. The temporary
    // directory inside it is removed on exit.
    const QString folder = qEnvironmentVariable("KORVANE_BENCH_DIR", QStringLiteral(KORVANE_BENCH_DEFAULT_DIR));
    QDir().mkpath(folder);
    QTemporaryDir scratch(folder + QStringLiteral("/export-XXXXXX"));
    PathBridge bridge;
    WindowContext context(nullptr, nullptr, nullptr, &bridge);

    QList<double> consoleMs, curlMs;
    qint64 bytes = 0;
    qint64 peakGrowthKiB = 0;
    for (int round = 0; round < rounds; ++round) {
        // curl first in even rounds, second in odd ones, so neither always meets a warm server.
        for (int turn = 0; turn < 2; ++turn) {
            // True for turn 0 in even rounds and turn 1 in odd rounds. Round 0 runs curl, then the
            // console; round 1 runs the console, then curl.
            const bool curlTurn = (turn == 0) == (round % 2 == 0);
            const QString path = scratch.filePath(QStringLiteral("r%1-%2.csv").arg(round).arg(turn));
            QElapsedTimer clock;
            if (curlTurn) {
                clock.start();
                // execute blocks until curl exits, and --fail turns an HTTP error into a nonzero
                // exit code. The time is recorded before that code is checked.
                const int rc = QProcess::execute(QStringLiteral("curl"),
                                                 {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("-o"), path,
                                                  QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + token,
                                                  QStringLiteral("-H"), QStringLiteral("X-KorvaneTeam-Client: admin-web (web)"),
                                                  base + QStringLiteral("/api/audit-events/export")});
                curlMs << double(clock.nsecsElapsed()) / 1e6;
                if (rc != 0) {
                    std::fprintf(stderr, "curl failed\n");
                    return 1;
                }
            } else {
                // A fresh exporter for each console turn, so no state from an earlier round
                // carries over.
                security::AuditExport exporter;
                exporter.setApi(&api);
                exporter.setContext(&context);
                bridge.path = path;
                // Reads the resident size before resetting the peak. VmHWM minus this value is the
                // growth caused by this export.
                const qint64 before = statusKiB("VmRSS:");
                resetPeak();
                clock.start();
                QSignalSpy done(&exporter, &security::AuditExport::stateChanged);
                exporter.start(QString(), QString());
                while (exporter.running())
                    done.wait(1000);
                consoleMs << double(clock.nsecsElapsed()) / 1e6;
                peakGrowthKiB = std::max(peakGrowthKiB, statusKiB("VmHWM:") - before);
                if (!exporter.errorText().isEmpty()) {
                    std::fprintf(stderr, "console export failed: %s\n", qPrintable(exporter.errorText()));
                    return 1;
                }
                // Only console turns set bytes, and the last one sets the size used for both MB/s
                // figures.
                bytes = QFileInfo(path).size();
            }
            // Each file is deleted after its turn, so a million-event run does not fill the disk
            // over several rounds.
            QFile::remove(path);
        }
    }
    server.terminate();
    server.waitForFinished(10000);

    const double console = median(consoleMs);
    const double curl = median(curlMs);
    std::printf("audit export of %d events, %.1f MB, %d rounds\n", events, double(bytes) / 1048576.0, rounds);
    std::printf("  console: %.0f ms (%.1f MB/s)\n", console, double(bytes) / 1048576.0 / (console / 1000));
    std::printf("  curl:    %.0f ms (%.1f MB/s)\n", curl, double(bytes) / 1048576.0 / (curl / 1000));
    // Both tools save the same export, so curl's time over the console's equals the console's
    // throughput over curl's. Curl at 2000 ms against the console at 2400 ms gives 0.83.
    std::printf("  throughput ratio console/curl: %.2f (goal >= 0.8)\n", curl / console);
    std::printf("  peak resident growth while saving: %.1f MB (goal < 32 MB)\n", double(peakGrowthKiB) / 1024.0);
    return 0;
}
