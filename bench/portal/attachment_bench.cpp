// A large support-message attachment up and down through the portal's conversation, against curl
// doing the same on the same demo server in the same run:
//   - throughput ratio (curl time / portal time) for the upload and the download (goal: at least 0.8);
//   - the peak memory the portal adds while sending and saving, against the file (goal: under 2x).
// The demo server runs as a child process so this process's memory is the client's alone.
//
//   attachment_bench [--mib M] [--rounds N] [--from-memory]   (default 20 MiB, 3 rounds; medians)
#include "console/core/bridge.h"
#include "console/core/windowcontext.h"
#include "console/net/apiclient.h"
#include "portal/employeesession.h"
#include "portal/messaging/conversation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <malloc.h>

using namespace korvane;

namespace {

// Finds a line such as "VmHWM:   51200 kB" in /proc/self/status and returns its first number,
// 51200, which the kernel gives in kB. Returns 0 when the file cannot be opened or the field is
// absent.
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

// Writing 5 to clear_refs resets the kernel's peak resident size (VmHWM) to the current resident
// size. The next VmHWM reading then covers only what happens afterwards.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Spins the event loop until `done` or the timeout; false on timeout.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 120000)
{
    QElapsedTimer clock;
    clock.start();
    // Checks the timeout before each pass and processes events for up to 5 ms per pass, so network
    // replies and timers keep running while the caller waits.
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Answers the save dialog command with the preset path, as if the user had chosen it, so a
// download is saved without a dialog. Any other command gets a failure reply.
class SaveBridge : public Bridge {
public:
    QString path;
    QCoro::Task<BridgeReply> invoke(BridgeCall call) override
    {
        if (call.command == QLatin1String("file_save_dialog"))
            co_return BridgeReply::success(QJsonObject{{QStringLiteral("path"), path}});
        co_return BridgeReply::failure(QStringLiteral("command %1 not found").arg(call.command));
    }
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // Takes the upper-middle sample after sorting; with 3 samples that is index 1. Returns 0 when
    // there are none.
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// Runs curl with its arguments on stdin (the token never shows on a command line); time in ms.
double runCurl(const QByteArray &config, QByteArray *output)
{
    // The clock starts before curl is launched, so the measured time includes process start-up and
    // the writing of the configuration.
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    // "--config -" makes curl read its options from standard input. Closing the write channel ends
    // that input, and curl then starts the transfer.
    curl.start(QStringLiteral("curl"), {QStringLiteral("--config"), QStringLiteral("-")});
    curl.write(config);
    curl.closeWriteChannel();
    // Waits at most five minutes. A nonzero exit is only reported, and the elapsed time is still
    // returned.
    curl.waitForFinished(300000);
    if (output)
        *output = curl.readAllStandardOutput();
    if (curl.exitCode() != 0)
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const QString &name, int fallback) {
        const qsizetype at = args.indexOf(name);
        // Returns the argument after the option as an integer. The fallback is used when the
        // option is absent or is the last argument. A value that is not a number gives 0.
        return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    const int mib = option(QStringLiteral("--mib"), 20);
    const int rounds = option(QStringLiteral("--rounds"), 3);
    // --from-memory: the file is handed over as bytes (the open dialog's way) instead of being dropped.
    const bool fromMemory = args.contains(QStringLiteral("--from-memory"));

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With port 0 the server chooses its own port. The loop below learns the address from the
    // server's standard output.
    server.start(QStringLiteral(KORVANE_DEMO_SERVER), {QStringLiteral("--port"), QStringLiteral("0"),
                                                        QStringLiteral("--quiet"),
                                                        QStringLiteral("--simulate-interval-ms"), QStringLiteral("0")});
    QString baseUrl;
    spinUntil([&] {
        server.waitForReadyRead(50);
        const QString line = QString::fromUtf8(server.readAllStandardOutput());
        const qsizetype at = line.indexOf(QStringLiteral("http://"));
        if (at >= 0)
            baseUrl = line.mid(at).section(QLatin1Char('\n'), 0, 0).trimmed();
        return !baseUrl.isEmpty();
    }, 30000);
    if (baseUrl.isEmpty()) {
        std::fprintf(stderr, "the demo server did not start\n");
        return 1;
    }

    ApiClient api(*ServerSettings::fromUrl(QUrl(baseUrl)).settings, nullptr, nullptr);
    WindowStore store;
    portal::EmployeeSession session;
    session.setApi(&api);
    session.setStore(&store);
    const QByteArray login = QJsonDocument(QJsonObject{{QStringLiteral("email"), QStringLiteral("employee@korvaneteam.example")},
                                                       {QStringLiteral("password"), QStringLiteral("Employee#Demo2026")}})
                                 .toJson(QJsonDocument::Compact);
    // Blocks until the login reply arrives. The token from its JSON body is stored in the session
    // for the conversation's later calls.
    const ApiResponse signedIn = QCoro::waitFor(session.anonymous(QStringLiteral("/api/employee/auth/login"), login, true));
    const QString token = QJsonDocument::fromJson(signedIn.body).object().value(QStringLiteral("accessToken")).toString();
    if (token.isEmpty()) {
        std::fprintf(stderr, "sign-in failed (%d)\n", signedIn.status);
        return 1;
    }
    session.storeToken(token);

    QTemporaryDir scratch;
    const QString source = scratch.filePath(QStringLiteral("upload.bin"));
    {
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < mib; ++i) {
            // Refills the 1 MiB block with random 32-bit words for each MiB, so the default gives
            // 20 MiB of data that does not compress. fillRange takes a word count, hence size / 4.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            file.write(block);
        }
    }

    SaveBridge bridge;
    WindowLocation location;
    WindowContext context(&location, &store, nullptr, &bridge);
    messaging::EmployeeChannel channel;
    channel.setSession(&session);
    messaging::Conversation conversation;
    conversation.setContext(&context);
    conversation.setChannel(&channel);
    // Waits below until the conversation reports itself loaded, so the first send does not race
    // the initial load.
    conversation.setActive(false);
    spinUntil([&] { return conversation.loaded(); });

    // Builds the shared curl configuration: the bearer token and client headers, silent output,
    // and "fail" so an HTTP error gives a nonzero exit.
    const QByteArray headers = "header = \"Authorization: Bearer " + token.toUtf8() + "\"\nheader = \"" +
                               ApiClient::ClientHeader + ": " + ApiClient::ClientName + "\"\nsilent\nfail\n";
    QList<double> curlUp, curlDown, portalUp, portalDown;
    qint64 peakKiB = 0;
    // Lowers glibc's mmap threshold to 256 KiB. Large buffers are then mapped separately and
    // returned to the system when freed, so the resident size measured before each round stays
    // close to the live heap.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    for (int round = 0; round < rounds; ++round) {
        // curl: the same multipart upload, then the download into a file.
        QByteArray answer;
        // Sends the same multipart form as the portal, an empty body field plus the file. The id
        // in the JSON reply selects the attachment for curl's download.
        curlUp.append(runCurl(headers + "form = \"body=\"\nform = \"file=@" + source.toUtf8() +
                                  ";type=application/octet-stream\"\nurl = \"" + baseUrl.toUtf8() +
                                  "/api/employee/messages\"\n",
                              &answer));
        const QString curlId = QJsonDocument::fromJson(answer).object().value(QStringLiteral("id")).toString();
        curlDown.append(runCurl(headers + "output = \"" + scratch.filePath(QStringLiteral("curl.bin")).toUtf8() +
                                    "\"\nurl = \"" + baseUrl.toUtf8() + "/api/employee/messages/" + curlId.toUtf8() +
                                    "/attachment\"\n",
                                nullptr));

        // The portal: a dropped file streamed up, the attachment saved where the user chose.
        QCoreApplication::processEvents();
        // Returns free heap pages to the system before the baseline reading, so the growth counts
        // only what the portal holds while sending and saving.
        malloc_trim(0);
        const qint64 before = statusKiB("VmRSS:");
        resetPeak();
        // The spy exists before the send starts, so sendFinished cannot be missed. Its first
        // argument tells whether the send succeeded.
        QSignalSpy finished(&conversation, &messaging::Conversation::sendFinished);
        QElapsedTimer clock;
        clock.start();
        if (fromMemory) {
            QFile file(source);
            file.open(QIODevice::ReadOnly);
            conversation.addBytes(QStringLiteral("upload.bin"), file.readAll());
        } else {
            conversation.addDroppedFiles({QUrl::fromLocalFile(source)});
        }
        conversation.send(QString());
        if (!spinUntil([&] { return finished.count() > 0; }) || !finished.first().at(0).toBool()) {
            std::fprintf(stderr, "send failed: %s\n", qPrintable(conversation.errorText()));
            return 1;
        }
        // Upload time runs from handing over the file until sendFinished.
        portalUp.append(double(clock.nsecsElapsed()) / 1e6);
        spinUntil([&] { return !conversation.sending(); });
        const auto *messages = conversation.messages();
        // Waits until the last message in the list reports a positive sizeBytes, then takes its
        // messageId for the download.
        spinUntil([&] { return messages->rowCount() > 0 && messages->get(messages->rowCount() - 1).value("sizeBytes").toLongLong() > 0; });
        const QString id = messages->get(messages->rowCount() - 1).value(QStringLiteral("messageId")).toString();
        // Set before the download, so the save dialog answer points to this file.
        bridge.path = scratch.filePath(QStringLiteral("portal.bin"));
        clock.restart();
        conversation.download(id);
        // The download counts as finished once the downloads list is empty again.
        spinUntil([&] { return conversation.downloads().isEmpty(); });
        portalDown.append(double(clock.nsecsElapsed()) / 1e6);
        // Takes the peak over all rounds. Example: resident size 80000 KiB before and VmHWM 120960
        // KiB give 40960 KiB, which is 40 MiB, or 2.00 x a 20 MiB file.
        peakKiB = std::max(peakKiB, statusKiB("VmHWM:") - before);
        // qint64 keeps the product from overflowing int for large sizes; 20 MiB is 20971520 bytes.
        if (QFileInfo(bridge.path).size() != qint64(mib) * 1024 * 1024) {
            std::fprintf(stderr, "the saved file has the wrong size\n");
            return 1;
        }
    }
    server.kill();
    server.waitForFinished();

    // Each ratio is curl's median time over the portal's, so above 1 means the portal was faster.
    // Curl at 400 ms against the portal at 500 ms gives 0.80.
    const double up = median(curlUp) / median(portalUp);
    const double down = median(curlDown) / median(portalDown);
    std::printf("attachment: %d MiB, %d rounds (medians)\n", mib, rounds);
    std::printf("upload:   curl %7.0f ms   portal %7.0f ms   ratio %.2f  (goal >= 0.80)\n", median(curlUp),
                median(portalUp), up);
    std::printf("download: curl %7.0f ms   portal %7.0f ms   ratio %.2f  (goal >= 0.80)\n", median(curlDown),
                median(portalDown), down);
    std::printf("peak memory growth: %.1f MiB = %.2f x the file  (goal < 2.00)\n", double(peakKiB) / 1024,
                double(peakKiB) / 1024 / mib);
    return 0;
}
