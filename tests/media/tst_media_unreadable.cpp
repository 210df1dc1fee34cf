// Answers that arrive but cannot be read, for every media call a screen shows: each gives the call's
// error text, never an empty list, "nothing to delete", an all-clear save panel or a blank player.

#include "console/media/mediaarchivesync.h"
#include "console/media/mediadeletion.h"
#include "console/media/recordingplayback.h"
#include "console/media/recordingsbrowser.h"
#include "console/media/savepanelmodel.h"
#include "console/media/screenshotsbrowser.h"
#include "tests/fixtures/unreadablebodies.h"
#include "tests/net/scriptedserver.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using namespace korvane::media;
using korvane::test::ScriptedServer;

namespace {

const QString Vm = QStringLiteral("vm-1");
const QString PagePath = QStringLiteral("/api/vms/vm-1/screenshots/page");
const QString DaysPath = QStringLiteral("/api/vms/vm-1/screenshots/days");
const QString RecordingsPath = QStringLiteral("/api/vms/vm-1/recordings/page");
const QString PreviewPath = QStringLiteral("/api/screenshots/delete-preview");
const QString BulkPath = QStringLiteral("/api/screenshots/bulk-delete");
const QString JobPath = QStringLiteral("/api/data-retention/jobs/j1");
const QString StatusPath = QStringLiteral("/api/media-archive/status");
const QString ContentPath = QStringLiteral("/api/recordings/r1/content");

/// The media endpoints of one workstation with answers that are right until a test breaks one.
struct MediaServer {
    ScriptedServer http;
    QHash<QString, QPair<int, QByteArray>> answers{
        {PagePath, {200, R"({"items":[{"id":"s1","capturedUtc":"2026-02-03T09:00:00Z","category":"Neutral"}],"totalCount":1})"}},
        {DaysPath, {200, R"([{"date":"2026-02-03","count":1}])"}},
        {RecordingsPath,
         {200, R"({"items":[{"id":"r1","startedUtc":"2026-02-03T09:00:00Z","durationSeconds":60,"sizeBytes":100}],"totalCount":1})"}},
        {PreviewPath, {200, R"({"count":3,"bytes":300,"bytesEstimated":false,"asOfUtc":"2026-02-03T10:00:00Z"})"}},
        {BulkPath, {200, R"({"outcome":"Queued","jobId":"j1"})"}},
        {JobPath, {200, R"({"status":"Running","scopeLabel":"all","processedItems":1,"totalItems":3,"bytesFreed":0})"}},
        {StatusPath,
         {200, R"({"pendingRecordings":1,"pendingRecordingBytes":10,"pendingScreenshotFiles":2,"intakePaused":false,"serverTotalBytes":0,"serverFreeBytes":0})"}},
        {ContentPath, {200, QByteArray("\x1A\x45\xDF\xA3", 4) + QByteArray(64, '\0')}},
    };
    QStringList asked;

    MediaServer()
    {
        http.setHandler([this](const QHttpServerRequest &request, QTcpSocket *socket) {
            const QString path = request.url().path();
            asked << path;
            const auto found = answers.constFind(path);
            if (found == answers.constEnd())
                ScriptedServer::respond(socket, 404);
            else
                ScriptedServer::respond(socket, found->first, found->second);
        });
    }
    QByteArray valid(const QString &path) const { return answers.value(path).second; }
};

struct Client {
    MediaServer server;
    ApiClient api{*ServerSettings::fromUrl(server.http.base()).settings, nullptr, nullptr};
    Client() { api.setAccessToken(QStringLiteral("token")); }
};

/// The shared unreadable bodies of a valid answer, plus the call's own rows.
void addRows(const QByteArray &valid, const QList<QPair<const char *, QByteArray>> &own)
{
    for (const auto &[name, body] : test::unreadableBodies(valid))
        QTest::newRow(name) << body;
    for (const auto &[name, body] : own)
        QTest::newRow(name) << body;
}

} // namespace

class TestMediaUnreadable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void screenshotsPage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const MediaServer defaults;
        for (const QString &path : {PagePath, DaysPath}) {
            const QString error = path == PagePath ? ScreenshotsBrowser::PageFallback : ScreenshotsBrowser::DaysFallback;
            for (const auto &[name, body] : test::unreadableBodies(defaults.valid(path)))
                QTest::addRow("%s: %s", path == PagePath ? "page" : "days", name) << path << body << error;
        }
        QTest::newRow("page: no items") << PagePath << QByteArray(R"({"totalCount":0})") << ScreenshotsBrowser::PageFallback;
        QTest::newRow("page: no total") << PagePath << QByteArray(R"({"items":[]})") << ScreenshotsBrowser::PageFallback;
        QTest::newRow("page: items not a list")
            << PagePath << QByteArray(R"({"items":"none","totalCount":0})") << ScreenshotsBrowser::PageFallback;
        QTest::newRow("page: a screenshot without id")
            << PagePath << QByteArray(R"({"items":[{"capturedUtc":"2026-02-03T09:00:00Z"}],"totalCount":1})")
            << ScreenshotsBrowser::PageFallback;
        QTest::newRow("days: a day without count")
            << DaysPath << QByteArray(R"([{"date":"2026-02-03"}])") << ScreenshotsBrowser::DaysFallback;
        QTest::newRow("page: server error with a message")
            << PagePath << QByteArray(R"({"message":"Storage offline."})") << QStringLiteral("Storage offline.");
    }
    void screenshotsPage()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Client c;
        c.server.answers[path] = {error.startsWith(QLatin1String("Storage")) ? 503 : 200, body};
        ScreenshotsBrowser browser;
        browser.setApi(&c.api);
        browser.setVmId(Vm);
        QTRY_VERIFY(!browser.loading() && !browser.errorText().isEmpty());
        QCOMPARE(browser.errorText(), error);
        // The view shows the message in place of the list: nothing reads as "No screenshots yet".
        QVERIFY(browser.items().isEmpty());
        QCOMPARE(browser.daysTotal(), 0);
    }

    void hugeScreenshotTextsAreCut()
    {
        Client c;
        const QByteArray huge = test::hugeJsonText();
        c.server.answers[PagePath] = {200, R"({"items":[{"id":"s1","capturedUtc":"2026-02-03T09:00:00Z","taskLabel":)" +
                                               huge + R"(,"windowTitle":)" + huge + R"(}],"totalCount":1})"};
        ScreenshotsBrowser browser;
        browser.setApi(&c.api);
        browser.setVmId(Vm);
        QTRY_COMPARE(browser.items().size(), 1);
        const QVariantMap item = browser.items().first().toMap();
        QVERIFY(item.value("title").toString().size() <= 1000);
        QVERIFY(item.value("windowTitle").toString().size() <= 1000);
        QCOMPARE(item.value("id").toString(), QStringLiteral("s1"));
    }

    void recordingsPage_data()
    {
        QTest::addColumn<QByteArray>("body");
        addRows(MediaServer().valid(RecordingsPath),
                {{"no items", R"({"totalCount":3})"},
                 {"total as text", R"({"items":[],"totalCount":"3"})"},
                 {"a recording without start", R"({"items":[{"id":"r1"}],"totalCount":1})"},
                 {"a recording whose id is a number", R"({"items":[{"id":7,"startedUtc":"2026-02-03T09:00:00Z"}],"totalCount":1})"}});
    }
    void recordingsPage()
    {
        QFETCH(QByteArray, body);
        Client c;
        c.server.answers[RecordingsPath] = {200, body};
        RecordingsBrowser browser;
        browser.setApi(&c.api);
        browser.setVmId(Vm);
        QTRY_VERIFY(browser.failed());
        QCOMPARE(browser.errorText(), RecordingsBrowser::Fallback);
        QVERIFY(browser.items().isEmpty());
        QCOMPARE(browser.titleSuffix(), QString());
    }

    void deletionCount_data()
    {
        QTest::addColumn<QByteArray>("body");
        addRows(MediaServer().valid(PreviewPath),
                {{"no count", R"({"bytes":0,"asOfUtc":"2026-02-03T10:00:00Z"})"},
                 {"count as text", R"({"count":"0","bytes":0,"asOfUtc":"2026-02-03T10:00:00Z"})"},
                 {"no moment", R"({"count":0,"bytes":0})"}});
    }
    void deletionCount()
    {
        QFETCH(QByteArray, body);
        Client c;
        c.server.answers[PreviewPath] = {200, body};
        MediaDeletion deletion;
        deletion.setApi(&c.api);
        deletion.setVmId(Vm);
        QSignalSpy notices(&deletion, &MediaDeletion::notice);
        QSignalSpy reloads(&deletion, &MediaDeletion::reloadRequested);
        deletion.deleteAll();
        QTRY_VERIFY(!notices.isEmpty() && !notices.last().at(0).toString().isEmpty());
        QCOMPARE(notices.last().at(0).toString(), QStringLiteral("Could not count the screenshots."));
        QCOMPARE(notices.last().at(1).toString(), QStringLiteral("error"));
        QVERIFY(!deletion.dialogOpen());
        QCOMPARE(reloads.count(), 0); // "nothing to delete" reloads; an error does not
    }

    void deletionResult_data()
    {
        QTest::addColumn<QByteArray>("body");
        addRows(MediaServer().valid(BulkPath), {{"no outcome", R"({"count":3})"}});
    }
    void deletionResult()
    {
        QFETCH(QByteArray, body);
        Client c;
        c.server.answers[BulkPath] = {200, body};
        MediaDeletion deletion;
        deletion.setApi(&c.api);
        deletion.setVmId(Vm);
        QSignalSpy notices(&deletion, &MediaDeletion::notice);
        deletion.deleteAll();
        QTRY_VERIFY(deletion.dialogOpen());
        deletion.confirm();
        QTRY_VERIFY(!deletion.busy());
        // An answer that does not say what happened stays in the dialog as a failure.
        QVERIFY(deletion.dialogOpen());
        QCOMPARE(deletion.dialogError(), QStringLiteral("The deletion did not complete."));
        for (const auto &n : notices)
            QVERIFY(n.at(1).toString() != QLatin1String("success"));
    }

    void jobReadsThatCannotBeReadDoNotFinishIt_data()
    {
        QTest::addColumn<QByteArray>("body");
        addRows(MediaServer().valid(JobPath), {{"no status", R"({"processedItems":3,"totalItems":3})"}});
    }
    void jobReadsThatCannotBeReadDoNotFinishIt()
    {
        QFETCH(QByteArray, body);
        Client c;
        c.server.answers[JobPath] = {200, body};
        MediaDeletion deletion;
        deletion.setApi(&c.api);
        deletion.setVmId(Vm);
        deletion.setJobPollInterval(10);
        QSignalSpy notices(&deletion, &MediaDeletion::notice);
        deletion.deleteAll();
        QTRY_VERIFY(deletion.dialogOpen());
        deletion.confirm();
        QTRY_VERIFY(deletion.jobActive());
        QTRY_VERIFY(c.server.asked.count(JobPath) >= 3);
        QVERIFY(deletion.jobActive());
        QCOMPARE(deletion.jobText(), QStringLiteral("Deleting in the background · … · queued"));
        // Once the job answers again, it finishes as it says.
        c.server.answers[JobPath] = {200, R"({"status":"Completed","processedItems":3,"totalItems":3,"bytesFreed":300})"};
        QTRY_VERIFY(!deletion.jobActive());
        QCOMPARE(notices.last().at(0).toString(), QStringLiteral("Deleted 3 screenshots · 300 B freed."));
    }

    void saveStatus_data()
    {
        QTest::addColumn<QByteArray>("body");
        addRows(MediaServer().valid(StatusPath),
                {{"no pending counts", R"({"intakePaused":false})"},
                 {"counts as text", R"({"pendingRecordings":"0","pendingRecordingBytes":0,"pendingScreenshotFiles":0,"intakePaused":false})"},
                 {"no intake flag", R"({"pendingRecordings":0,"pendingRecordingBytes":0,"pendingScreenshotFiles":0})"}});
    }
    void saveStatus()
    {
        QFETCH(QByteArray, body);
        Client c;
        c.server.answers[StatusPath] = {200, body};
        MediaArchiveSync engine(&c.api, nullptr);
        SavePanelModel panel;
        panel.setEngine(&engine);
        QCoro::waitFor(engine.refreshServerStatus());
        // Never green with nothing waiting: the panel says it could not read the figures.
        QCOMPARE(panel.tone(), QStringLiteral("danger"));
        QCOMPARE(panel.summaryText(), MediaArchiveSync::StatusFallback);

        // After a good read, a bad one keeps the figures and says they are not current.
        c.server.answers[StatusPath] = {200, MediaServer().valid(StatusPath)};
        QCoro::waitFor(engine.refreshServerStatus());
        QCOMPARE(panel.tone(), QStringLiteral("warning")); // files wait and no folder is chosen
        QVERIFY(panel.summaryText().startsWith(QLatin1String("Waiting to be saved: 1 recordings")));
        QVERIFY(panel.alertText().isEmpty());
        c.server.answers[StatusPath] = {200, body};
        QCoro::waitFor(engine.refreshServerStatus());
        QCOMPARE(panel.tone(), QStringLiteral("danger"));
        QVERIFY(panel.alertText().startsWith(MediaArchiveSync::StatusFallback));
        QVERIFY(panel.summaryText().startsWith(QLatin1String("Waiting to be saved: 1 recordings")));
    }

    void recordingBytesThatAreNoVideo_data()
    {
        QTest::addColumn<QByteArray>("body");
        QByteArray random(4096, Qt::Uninitialized);
        for (qsizetype i = 0; i < random.size(); ++i)
            random[i] = char((i * 131 + 7) % 251);
        QTest::newRow("random bytes") << random;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("json") << QByteArray(R"({"message":"ok"})");
        QTest::newRow("html") << QByteArray("<html>login</html>");
    }
    void recordingBytesThatAreNoVideo()
    {
        QFETCH(QByteArray, body);
        Client c;
        c.server.answers[ContentPath] = {200, body};
        RecordingPlayback playback;
        playback.setApi(&c.api);
        QSignalSpy failed(&playback, &RecordingPlayback::failed);
        playback.play({{"id", "r1"}, {"startText", "3 Feb 2026 09:00"}});
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.first().at(0).toString(), RecordingPlayback::Fallback);
        QCOMPARE(playback.playingId(), QString()); // the player closes
        QVERIFY(!playback.ready());

        // A WebM header is taken for a video.
        c.server.answers[ContentPath] = {200, MediaServer().valid(ContentPath)};
        playback.play({{"id", "r1"}});
        QTRY_VERIFY(playback.ready());
        QCOMPARE(playback.playingId(), QStringLiteral("r1"));
    }

    // Choosing another employee drops what the deletion was doing for the one before.
    void anotherEmployeeStartsTheDeletionAfresh()
    {
        Client c;
        MediaDeletion deletion;
        deletion.setApi(&c.api);
        deletion.setVmId(Vm);
        deletion.setJobPollInterval(10);
        deletion.deleteAll();
        QTRY_VERIFY(deletion.dialogOpen());
        deletion.confirm();
        QTRY_VERIFY(deletion.jobActive());

        QSignalSpy notices(&deletion, &MediaDeletion::notice);
        QSignalSpy reloads(&deletion, &MediaDeletion::reloadRequested);
        deletion.setVmId(QStringLiteral("vm-2"));
        QVERIFY(!deletion.jobActive());
        QCOMPARE(deletion.jobText(), QString());
        QCOMPARE(notices.size(), 1); // the notice line is cleared
        QCOMPARE(notices.first().at(0).toString(), QString());
        // The old job finishing now reaches nobody: no notice, no reload for the new employee.
        c.server.answers[JobPath] = {200, R"({"status":"Completed","processedItems":3,"totalItems":3,"bytesFreed":300})"};
        QTest::qWait(100); // a read already on the wire may still arrive; its answer is dropped
        const int jobReads = int(c.server.asked.count(JobPath));
        QTest::qWait(200);
        QCOMPARE(c.server.asked.count(JobPath), jobReads); // and no further reads
        QCOMPARE(notices.size(), 1);
        QCOMPARE(reloads.size(), 0);

        // A count still on its way when the employee changes never opens its dialog.
        deletion.deleteAll();
        deletion.setVmId(Vm);
        QTest::qWait(200);
        QVERIFY(!deletion.dialogOpen());
        QVERIFY(!deletion.counting());
    }
};

QTEST_GUILESS_MAIN(TestMediaUnreadable)
#include "tst_media_unreadable.moc"
