// The audit log export end to end: the save dialog through a fake bridge, the streamed call into the
// shared saver, and what is left on disk after a whole, cut, cancelled or refused export.

#include "console/core/windowcontext.h"
#include "console/net/apiclient.h"
#include "console/security/auditexport.h"
#include "demo/audittrail.h"
#include "demo/router.h"
#include "demo/security/securityarea.h"
#include "tests/integration/demofixture.h"
#include "tests/net/scriptedserver.h"
#include "tests/security/csvreader.h"

#include <QDir>
#include <QHttpServerRequest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane;
using namespace korvane::security;
using korvane::test::ScriptedServer;

namespace {

// The shell's save dialog: answers with a chosen path, or cancels.
class SaveDialogBridge final : public Bridge {
public:
    // An empty path makes invoke answer success with a JSON null, which the exporter must treat as
    // a cancelled dialog and not as a failure.
    QString chosenPath; // empty: the user cancels
    // Every call is recorded, whatever its command, so a test can read the arguments of the first
    // dialog request, such as the suggested file name.
    QList<BridgeCall> calls;

    // Only "file_save_dialog" succeeds; any other command gets a failure that names it. A set path
    // comes back as an object with a single "path" key.
    QCoro::Task<BridgeReply> invoke(BridgeCall call) override
    {
        calls.append(call);
        if (call.command != QStringLiteral("file_save_dialog"))
            co_return BridgeReply::failure(QStringLiteral("command %1 not found").arg(call.command));
        if (chosenPath.isEmpty())
            co_return BridgeReply::success(QJsonValue::Null);
        co_return BridgeReply::success(QJsonObject{{QStringLiteral("path"), chosenPath}});
    }
};

// Members are built in order, so the bridge exists before the context takes its address, and the
// context exists before the constructor hands it to the exporter; teardown runs in reverse, so the
// exporter goes first.
struct ExportBench {
    QTemporaryDir dir;
    SaveDialogBridge bridge;
    // Only the bridge pointer is set and the other three are null, so the exporter reaches the
    // save dialog through this context and nothing else.
    WindowContext context{nullptr, nullptr, nullptr, &bridge};
    AuditExport exporter;

    // The client is not owned here; the caller's client must outlive the bench.
    explicit ExportBench(ApiClient *api)
    {
        exporter.setApi(api);
        exporter.setContext(&context);
    }
    // Each bench has its own fresh temporary folder, so two benches never see each other's files.
    QString path(const QString &name = QStringLiteral("audit.csv")) const { return dir.filePath(name); }
    // Waits up to 30 seconds for running() to turn false. The result says only whether the export
    // ended in time, so callers check errorText and the folder on their own.
    bool run(const QString &search = {}, const QString &type = {})
    {
        QSignalSpy state(&exporter, &AuditExport::stateChanged);
        exporter.start(search, type);
        return QTest::qWaitFor([&] { return !exporter.running(); }, 30000);
    }
    // Hidden and system entries are listed too, so a leftover partial or temporary file beside the
    // target still makes an emptiness check fail.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

// Reads the export path directly through the same signed-in client, giving the byte-exact
// reference that the saved file must equal.
QByteArray serverBytes(ApiClient &api, const QString &path)
{
    return QCoro::waitFor(api.apiRequest(path)).body;
}

} // namespace

class TestSecurityExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exportsEqualTheServersBytes()
    {
        test::DemoFixture demo;
        // The actor name and summary carry quotes, commas, a newline and non-ASCII text, so the
        // comparison exercises CSV quoting and UTF-8 bytes.
        demo::AuditEvent tricky;
        tricky.type = QStringLiteral("ZzExport");
        tricky.result = QStringLiteral("Denied");
        tricky.actorName = QStringLiteral("Zoë \"Z\" Müller, Jr.");
        tricky.summary = QStringLiteral("first line\nsecond, \"quoted\" line — ünïcödé");
        demo.server->audit().append(tricky);

        // A Super Administrator and the Administrator allowed to export.
        for (const demo::SeededLogin &login : {demo.settings.superAdministrator, demo.settings.restricted}) {
            // Each login gets its own client and bench, so one account's saved file cannot satisfy
            // the other's checks.
            auto api = demo.client();
            QVERIFY(test::DemoFixture::signIn(*api, login));
            ExportBench bench(api.get());
            bench.bridge.chosenPath = bench.path();
            // The search is given with surrounding spaces, but the reference path uses "denied"
            // alone, so the exporter must trim it before building its request.
            QVERIFY(bench.run(QStringLiteral(" denied "), QStringLiteral("ZzExport")));
            QCOMPARE(bench.exporter.errorText(), QString());
            QCOMPARE(bench.exporter.savedPath(), bench.path());

            const BridgeCall &call = bench.bridge.calls.first();
            // The suggested name must match auditExportFileName for the current UTC date.
            QCOMPARE(call.args.value("suggestedName").toString(),
                     auditExportFileName(QDateTime::currentDateTimeUtc().date()));
            QFile file(bench.path());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray saved = file.readAll();
            // Byte equality with a direct server read shows the exporter writes the streamed body
            // as received, without re-encoding it.
            QCOMPARE(saved, serverBytes(*api, auditExportPath(QStringLiteral("denied"), QStringLiteral("ZzExport"))));
            const QList<QStringList> rows = test::readCsv(saved);
            // Two rows means the header plus the one event that matches both filters; columns 4
            // and 8 must come back from the parser unchanged.
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows.at(1).at(4), tricky.actorName);
            QCOMPARE(rows.at(1).at(8), tricky.summary);
            QCOMPARE(bench.files(), QStringList{QStringLiteral("audit.csv")});
        }
    }

    void refusedCancelledAndCutExportsLeaveNothing()
    {
        test::DemoFixture demo;
        // 3000 bulk rows make the export long enough that a cut after 4096 bytes lands in the
        // middle of the stream.
        for (int i = 0; i < 3000; ++i)
            demo.server->audit().append({QString(), {}, QStringLiteral("ZzBulk"), {}, {}, {}, {},
                                         QStringLiteral("Success"), QStringLiteral("row %1").arg(i), {}});
        auto super = demo.client();
        QVERIFY(test::DemoFixture::signIn(*super, demo.settings.superAdministrator));
        auto admin = demo.client();
        // This administrator is refused by the server, unlike the restricted login that the first
        // test allows to export.
        QVERIFY(test::DemoFixture::signIn(*admin, demo.settings.administrator));

        {   // Cancelling the save dialog asks nothing of the server.
            // No chosen path is set, so the dialog answers null.
            ExportBench bench(super.get());
            test::CallLog calls(*super);
            QVERIFY(bench.run());
            // No export request at all shows that the exporter stops at the cancelled dialog, and
            // a cancel leaves errorText empty.
            QCOMPARE(calls.count("/api/audit-events/export"), 0);
            QCOMPARE(bench.exporter.errorText(), QString());
        }
        {   // Refused: the server's message.
            ExportBench bench(admin.get());
            bench.bridge.chosenPath = bench.path();
            QVERIFY(bench.run());
            // The refusal text is taken from the server's response body.
            QCOMPARE(bench.exporter.errorText(), QStringLiteral("Only Super Administrators can export audit logs."));
            QVERIFY(bench.files().isEmpty());
        }
        {   // Cut after some bytes: the fallback, and no file.
            demo.server->area<demo::SecurityArea>()->cutNextExportAfter(4096);
            ExportBench bench(super.get());
            bench.bridge.chosenPath = bench.path();
            QVERIFY(bench.run(QString(), QStringLiteral("ZzBulk")));
            // A broken transfer reports ServerFallback rather than any server text, and the bytes
            // already written must not stay on disk.
            QCOMPARE(bench.exporter.errorText(), AuditExport::ServerFallback);
            QVERIFY(bench.files().isEmpty());
        }
        {   // A failure with only `error` in the body.
            demo::RouteFault fault;
            fault.status = 500;
            // With only an error field in the body, the exporter must fall back to reading error
            // when message is absent.
            fault.body = demo::RouteFault::Body::ErrorOnly;
            fault.text = "export store unavailable";
            demo.server->router().injectFault("GET", "/api/audit-events/export", fault);
            ExportBench bench(super.get());
            bench.bridge.chosenPath = bench.path();
            QVERIFY(bench.run());
            QCOMPARE(bench.exporter.errorText(), QStringLiteral("export store unavailable"));
            QVERIFY(bench.files().isEmpty());
        }
        {   // Cancelled while it streams.
            demo::RouteFault slow;
            slow.status = 0;
            // The 400 ms delay keeps the response pending, so cancel lands while running() is
            // still true.
            slow.delayMs = 400;
            demo.server->router().injectFault("GET", "/api/audit-events/export", slow);
            ExportBench bench(super.get());
            bench.bridge.chosenPath = bench.path();
            bench.exporter.start(QString(), QString());
            QTRY_VERIFY(bench.exporter.running());
            bench.exporter.cancel();
            QTRY_VERIFY(!bench.exporter.running());
            QCOMPARE(bench.exporter.errorText(), QString());
            // Waiting 600 ms, past the 400 ms delay, lets any late answer arrive and shows that a
            // cancelled export writes nothing afterwards.
            QTest::qWait(600);
            QVERIFY(bench.files().isEmpty());
        }
        {   // A place that cannot be written: the system's text.
            ExportBench bench(super.get());
            // The parent folders do not exist, so opening the target fails; the text comes from
            // the system, so only its presence is checked.
            bench.bridge.chosenPath = bench.dir.filePath(QStringLiteral("missing/folder/audit.csv"));
            QVERIFY(bench.run());
            QVERIFY(!bench.exporter.errorText().isEmpty());
            QVERIFY(bench.files().isEmpty());
        }
    }

    void streamedCallRefreshesOnceAndReadsErrorsWhole()
    {
        ScriptedServer server;
        int exports = 0, refreshes = 0;
        // Refresh requests get the token "fresh"; every other request counts as an export and gets
        // a 401 unless it carries that token.
        server.setHandler([&](const QHttpServerRequest &request, QTcpSocket *socket) {
            if (request.url().path() == QStringLiteral("/api/auth/refresh")) {
                ++refreshes;
                ScriptedServer::respond(socket, 200, R"({"accessToken":"fresh"})");
                return;
            }
            ++exports;
            const QByteArray auth = ScriptedServer::header(request, "Authorization");
            if (auth != "Bearer fresh") {
                ScriptedServer::respond(socket, 401, R"({"message":"expired"})");
                return;
            }
            // The client-identity header must also be present on the retried request.
            QCOMPARE(ScriptedServer::header(request, "X-KorvaneTeam-Client"), QByteArray("admin-web (web)"));
            ScriptedServer::respond(socket, 200, QByteArray(100000, 'x'), {{"Content-Type", "text/csv"}});
        });
        // The client starts with a stale token, so the first request is refused, one refresh
        // follows and the retry succeeds: 2 export requests and 1 refresh.
        ApiClient api(*ServerSettings::fromUrl(server.base()).settings, nullptr, nullptr);
        api.setAccessToken(QStringLiteral("stale"));
        QByteArray received;
        QList<QPair<qint64, qint64>> progress;
        StreamSink sink;
        // Returning true lets the transfer go on; each chunk is appended so the whole body can be
        // compared.
        sink.write = [&](const QByteArray &bytes) {
            received += bytes;
            return true;
        };
        sink.progress = [&](qint64 got, qint64 total) { progress.append({got, total}); };
        const ApiResponse response = QCoro::waitFor(api.apiRequestStreamed(QStringLiteral("/api/x"), {}, sink));
        QVERIFY(response.ok());
        QCOMPARE(received, QByteArray(100000, 'x'));
        // A streamed success hands its bytes to the sink, leaving response.body empty.
        QVERIFY(response.body.isEmpty());
        // The last progress pair reports all 100000 bytes out of 100000.
        QCOMPARE(progress.last(), (QPair<qint64, qint64>(100000, 100000)));
        QCOMPARE(refreshes, 1);
        QCOMPARE(exports, 2);

        // An error body never reaches the sink.
        server.setHandler([&](const QHttpServerRequest &, QTcpSocket *socket) {
            ScriptedServer::respond(socket, 409, R"({"message":"busy"})");
        });
        received.clear();
        const ApiResponse refused = QCoro::waitFor(api.apiRequestStreamed(QStringLiteral("/api/x"), {}, sink));
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.body, QByteArray(R"({"message":"busy"})"));
        QVERIFY(received.isEmpty());

        // A body shorter than its Content-Length is a broken transfer, even when the server closes cleanly.
        server.setHandler([&](const QHttpServerRequest &, QTcpSocket *socket) {
            // The headers promise 5000 bytes, but only 1000 are sent before a clean close.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n");
            socket->write(QByteArray(1000, 'y'));
            socket->flush();
            socket->disconnectFromHost();
        });
        const ApiResponse cut = QCoro::waitFor(api.apiRequestStreamed(QStringLiteral("/api/x"), {}, sink));
        QVERIFY(!cut.ok());
        // Both ok() and reached() are false, so a short body is never taken for a complete answer.
        QVERIFY(!cut.reached());

        // The sink may stop the transfer.
        server.setHandler([&](const QHttpServerRequest &, QTcpSocket *socket) {
            ScriptedServer::respond(socket, 200, QByteArray(300000, 'z'), {{"Content-Type", "text/csv"}});
        });
        StreamSink refusing;
        // A sink that refuses its first chunk ends the transfer, and the response does not count
        // as reached.
        refusing.write = [](const QByteArray &) { return false; };
        const ApiResponse stopped = QCoro::waitFor(api.apiRequestStreamed(QStringLiteral("/api/x"), {}, refusing));
        QVERIFY(!stopped.reached());
    }
};

QTEST_GUILESS_MAIN(TestSecurityExport)
#include "tst_security_export.moc"
