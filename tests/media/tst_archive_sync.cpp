// The archive sync engine against the demo server, writing into a real archive folder through the
// desktop app's archive commands.

#include "console/media/archivepath.h"
#include "console/media/mediaarchivesync.h"
#include "demo/media/mediastore.h"
#include "tests/integration/demofixture.h"
#include "tests/media/archivetestbridge.h"

#include <QDirIterator>
#include <QTest>

using namespace korvane;
using namespace korvane::media;
using korvane::demo::MediaItem;

namespace {

// A clock the test moves by hand: it records every armed delay and fires only when told.
class ManualClock final : public TimerClock {
public:
    QList<int> armed;
    std::function<void()> pending;
    QDateTime now = QDateTime::currentDateTimeUtc();
    QDateTime nowUtc() const override { return now; }
    void arm(int delayMs, std::function<void()> fire) override
    {
        armed.append(delayMs);
        pending = std::move(fire);
    }
    void cancel() override { pending = nullptr; }
    void fire()
    {
        auto f = std::exchange(pending, nullptr);
        if (f)
            f();
    }
};

int filesUnder(const QString &folder)
{
    int n = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.fileName().endsWith(QLatin1String(".part")))
            ++n;
    }
    return n;
}

} // namespace

class TestArchiveSync : public QObject {
    Q_OBJECT

    std::unique_ptr<test::DemoFixture> demo;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<test::ArchiveTestBridge> bridge;
    ManualClock *clock = nullptr;
    std::unique_ptr<MediaArchiveSync> engine;
    QString vmA, vmB;

    demo::MediaStore &store() { return demo->server->media(); }

    void addScreenshots(const QString &vm, int n, const QDateTime &first)
    {
        for (int i = 0; i < n; ++i)
            store().addScreenshot(vm, first.addSecs(i));
    }

    Result<qint64> pass(const QString &vm = {})
    {
        return QCoro::waitFor(engine->runPass(vm));
    }

private Q_SLOTS:
    void init()
    {
        demo = std::make_unique<test::DemoFixture>();
        store().clear();
        api = demo->client();
        QVERIFY(test::DemoFixture::signIn(*api, demo->settings.superAdministrator));
        bridge = std::make_unique<test::ArchiveTestBridge>();
        auto manual = std::make_unique<ManualClock>();
        clock = manual.get();
        engine = std::make_unique<MediaArchiveSync>(api.get(), bridge.get(), std::move(manual));
        vmA = demo->server->estate().at(0).id;
        vmB = demo->server->estate().at(1).id;
    }

    void cleanup()
    {
        engine.reset();
        bridge.reset();
        api.reset();
        demo.reset();
    }

    void pagesOfAHundredAndReceiptsOfTwentyFive()
    {
        addScreenshots(vmA, 900, QDateTime::currentDateTimeUtc().addSecs(-3600));
        QVERIFY(bridge->chooseFolder());
        engine->start();
        QTRY_COMPARE(clock->armed, QList<int>{0});
        test::CallLog log(*api);
        clock->fire();
        QTRY_VERIFY_WITH_TIMEOUT(clock->armed.size() == 2, 180000);

        QCOMPARE(engine->status().savedThisSession, 900);
        QVERIFY(!engine->status().lastError);
        // One page of recordings (empty) and nine of screenshots.
        QCOMPARE(log.count(QStringLiteral("/api/media-archive/pending")), 10);
        QCOMPARE(log.count(QStringLiteral("/api/media-archive/receipts")), 36);
        QCOMPARE(filesUnder(bridge->folder()), 900);
        QCOMPARE(store().pending(MediaItem::Kind::Screenshot).size(), 0);
        QCOMPARE(clock->armed.last(), MediaArchiveSync::InitialBackoffMs);
        QVERIFY(engine->status().server);
        QCOMPARE(engine->status().server->pendingScreenshotFiles, 0);
        QCOMPARE(engine->status().server->lastSavedDevice, QStringLiteral("test-pc"));
    }

    void aFailedFileEndsThePassAndKeepsTheUnreceiptedPending()
    {
        addScreenshots(vmA, 60, QDateTime::currentDateTimeUtc().addSecs(-3600));
        QVERIFY(bridge->chooseFolder());
        QVERIFY(QCoro::waitFor(engine->archive().getFolder()).ok());
        engine->start();
        QTRY_COMPARE(clock->armed.size(), 1);
        clock->cancel();
        store().setFaults({.truncateDownloadAt = 30});

        const Result<qint64> failed = pass();
        QVERIFY(!failed.ok());
        QVERIFY2(failed.error.startsWith(QLatin1String("A screenshot downloaded incompletely (")), qPrintable(failed.error));
        QVERIFY(failed.error.endsWith(QLatin1String(" bytes); it will be retried.")));
        QCOMPARE(engine->status().lastError, failed.error);
        // 25 receipted; 26 to 29 written but not receipted; the 30th never written.
        QCOMPARE(store().pending(MediaItem::Kind::Screenshot).size(), 35);
        QCOMPARE(filesUnder(bridge->folder()), 29);
        QCOMPARE(engine->backoffMs(), 2 * MediaArchiveSync::InitialBackoffMs);

        // The next pass saves the rest, writing the unreceipted four to the same paths again.
        store().setFaults({});
        const Result<qint64> again = pass();
        QVERIFY2(again.ok(), qPrintable(again.error));
        QCOMPARE(*again.value, 35);
        QCOMPARE(filesUnder(bridge->folder()), 60);
        QCOMPARE(store().pending(MediaItem::Kind::Screenshot).size(), 0);
        QVERIFY(!engine->status().lastError);
        QCOMPARE(engine->backoffMs(), MediaArchiveSync::InitialBackoffMs);
    }

    void recordingsComeFirst()
    {
        const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(-600);
        addScreenshots(vmA, 3, t);
        store().addRecording(vmA, t);
        store().addRecording(vmB, t.addSecs(1));
        QVERIFY(bridge->chooseFolder());
        engine->start();
        QTRY_COMPARE(clock->armed.size(), 1);
        clock->cancel();

        // A failing recording means no screenshot is tried in that pass.
        store().setFaults({.truncateDownloadAt = 1});
        test::CallLog log(*api);
        const Result<qint64> failed = pass();
        QVERIFY(!failed.ok());
        QVERIFY2(failed.error.startsWith(QLatin1String("A recording downloaded incompletely")), qPrintable(failed.error));
        QCOMPARE(log.count(QStringLiteral("/api/media-archive/pending")), 1);

        store().setFaults({});
        test::CallLog order(*api);
        QCOMPARE(*pass().value, 5);
        QStringList kinds;
        for (const QString &path : order.paths) {
            if (path.startsWith(QLatin1String("/api/media-archive/download/")))
                kinds << store().find(path.section(u'/', -1))->kindName();
        }
        QCOMPARE(kinds, (QStringList{QStringLiteral("Recording"), QStringLiteral("Recording"), QStringLiteral("Screenshot"),
                                      QStringLiteral("Screenshot"), QStringLiteral("Screenshot")}));
        // Recordings land in their own folder, named by the item.
        const QDir root(bridge->folder());
        QVERIFY(QDir(root.filePath(QStringLiteral("%1 (%2)").arg(demo->server->estate().at(0).employeeName,
                                                                 demo->server->estate().at(0).name)))
                    .exists());
    }

    void backoffDoublesToTenMinutesAndResets()
    {
        addScreenshots(vmA, 2, QDateTime::currentDateTimeUtc().addSecs(-60));
        QVERIFY(bridge->chooseFolder());
        store().setFaults({.unreachableRequests = 1000});
        engine->start();
        QTRY_COMPARE(clock->armed.size(), 1);
        for (int i = 0; i < 5; ++i) {
            clock->fire();
            QTRY_COMPARE(clock->armed.size(), i + 2);
        }
        QCOMPARE(engine->status().lastError, MediaArchiveSync::PendingFallback);
        store().setFaults({});
        clock->fire();
        QTRY_COMPARE(clock->armed.size(), 7);
        QCOMPARE(clock->armed, (QList<int>{0, 120000, 240000, 480000, 600000, 600000, 60000}));
        QVERIFY(!engine->status().lastError);
        QCOMPARE(engine->status().savedThisSession, 2);
    }

    void withoutAFolderOnlyTheStatusIsRead()
    {
        addScreenshots(vmA, 3, QDateTime::currentDateTimeUtc().addSecs(-60));
        engine->start();
        QTRY_COMPARE(clock->armed.size(), 1);
        test::CallLog log(*api);
        clock->fire();
        QTRY_COMPARE(clock->armed.size(), 2);
        QCOMPARE(clock->armed.last(), MediaArchiveSync::InitialBackoffMs);
        QCOMPARE(log.paths, QStringList{QStringLiteral("/api/media-archive/status")});
        QCOMPARE(engine->status().savedThisSession, 0);
        QVERIFY(!engine->status().lastError);
        QVERIFY(!engine->status().folder);
        QCOMPARE(engine->status().server->pendingScreenshotFiles, 3);
        QCOMPARE(QCoro::waitFor(engine->saveAndClear(vmA)).error, MediaArchiveSync::NoFolder);
    }

    void saveAndClearWaitsAndClearsAsOfTheClick()
    {
        const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-3600);
        addScreenshots(vmA, 4, t0);
        addScreenshots(vmB, 3, t0);
        QVERIFY(bridge->chooseFolder());
        engine->start();
        QTRY_COMPARE(clock->armed.size(), 1);
        clock->cancel();
        clock->now = t0.addSecs(600);
        // Captured after the click, saved by the pass in flight: it must not be cleared.
        store().addScreenshot(vmB, t0.addSecs(900));
        store().setFaults({.slowDownloadMs = 50});

        auto running = engine->runPass();
        QTRY_VERIFY(engine->running());
        std::optional<Result<ClearResult>> cleared;
        [](MediaArchiveSync *e, QString vm, std::optional<Result<ClearResult>> *out) -> QCoro::Task<> {
            *out = co_await e->saveAndClear(vm);
        }(engine.get(), vmB, &cleared);
        clock->now = t0.addSecs(7200); // time moves on while Save & Clear waits
        QVERIFY(QCoro::waitFor(std::move(running)).ok());
        QTRY_VERIFY(cleared.has_value());
        QVERIFY2(cleared->ok(), qPrintable(cleared->error));
        QCOMPARE(cleared->value->saved, 0); // the pass in flight had saved everything already
        QCOMPARE(cleared->value->screenshotsCleared, 3);
        QCOMPARE(cleared->value->screenshotFilesNotSaved, 0);
        QCOMPARE(store().ofWorkstation(MediaItem::Kind::Screenshot, vmB).size(), 1);
        QCOMPARE(store().ofWorkstation(MediaItem::Kind::Screenshot, vmA).size(), 4);
    }

    void saveAndClearSavesOnlyItsWorkstation()
    {
        const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-3600);
        addScreenshots(vmA, 2, t0);
        addScreenshots(vmB, 2, t0);
        store().addRecording(vmB, t0);
        QVERIFY(bridge->chooseFolder());
        engine->start();
        QTRY_COMPARE(clock->armed.size(), 1);
        clock->cancel();
        const auto result = QCoro::waitFor(engine->saveAndClear(vmB));
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.value->saved, 3);
        QCOMPARE(result.value->recordingsCleared, 1);
        QCOMPARE(result.value->screenshotsCleared, 2);
        QVERIFY(result.value->recordingBytes > 0);
        QCOMPARE(store().pending(MediaItem::Kind::Screenshot).size(), 2);
        // A limited pass leaves the timer alone.
        QCOMPARE(clock->armed.size(), 1);
    }

    void aRejectedReceiptLosesNothing()
    {
        addScreenshots(vmA, 30, QDateTime::currentDateTimeUtc().addSecs(-600));
        QVERIFY(bridge->chooseFolder());
        engine->start();
        QTRY_COMPARE(clock->armed.size(), 1);
        clock->cancel();
        store().setFaults({.rejectReceiptsAt = 1});
        const auto failed = pass();
        QVERIFY(!failed.ok());
        QVERIFY2(failed.error.startsWith(QLatin1String("The server refused 25 saved file(s): ")), qPrintable(failed.error));
        QCOMPARE(store().pending(MediaItem::Kind::Screenshot).size(), 30);

        store().setFaults({});
        QCOMPARE(*pass().value, 30);
        QCOMPARE(filesUnder(bridge->folder()), 30);
        QCOMPARE(store().pending(MediaItem::Kind::Screenshot).size(), 0);
    }

    void progressFollowsThePage()
    {
        addScreenshots(vmA, 5, QDateTime::currentDateTimeUtc().addSecs(-600));
        QVERIFY(bridge->chooseFolder());
        engine->start();
        QTRY_COMPARE(clock->armed.size(), 1);
        clock->cancel();
        QList<PassProgress> seen;
        connect(engine.get(), &MediaArchiveSync::statusChanged, this, [&] {
            if (engine->running())
                seen.append(engine->status().progress);
        });
        QCOMPARE(*pass().value, 5);
        QVERIFY(!seen.isEmpty());
        const PassProgress last = seen.last();
        QCOMPARE(last.files, 5);
        QCOMPARE(last.filesDone, 5);
        QCOMPARE(last.bytesDone, last.bytes);
        QVERIFY(last.bytes > 0);
        // It moved one file at a time.
        QList<qint64> done;
        for (const PassProgress &p : seen) {
            if (p.files == 5 && (done.isEmpty() || done.last() != p.filesDone))
                done.append(p.filesDone);
        }
        QCOMPARE(done, (QList<qint64>{0, 1, 2, 3, 4, 5}));
        QCOMPARE(engine->status().progress, PassProgress{});
    }

    void withoutTheDesktopAppNothingIsCalled()
    {
        MediaArchiveSync outside(api.get(), nullptr);
        const auto chosen = QCoro::waitFor(outside.chooseFolder());
        QCOMPARE(chosen.error, ArchiveBridge::NeedsDesktopApp);
        QCOMPARE(QCoro::waitFor(outside.archive().writeFile(QStringLiteral("a/b"), "x")).error, ArchiveBridge::NeedsDesktopApp);
    }
};

QTEST_GUILESS_MAIN(TestArchiveSync)
#include "tst_archive_sync.moc"
