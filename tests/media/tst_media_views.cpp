// The panel, Save & Clear and deletion view-models against the demo server.

#include "console/media/mediadeletion.h"
#include "console/media/saveandclearmodel.h"
#include "console/media/savepanelmodel.h"
#include "console/ui/formats.h"
#include "demo/media/mediastore.h"
#include "tests/integration/demofixture.h"
#include "tests/media/archivetestbridge.h"

#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using namespace korvane::media;
using korvane::demo::MediaItem;

namespace {
// Fixed clock for every test. Panels receive it through setClock, so ages such as "waited more
// than 24 hours" are measured against it rather than the wall clock. Blobs are also timestamped
// relative to it.
const QDateTime Now = QDateTime(QDate(2026, 2, 3), QTime(12, 0), QTimeZone::utc());

// Fails every autostart command, as a desktop without a start-at-login facility would.
class NoAutostartBridge final : public Bridge {
public:
    // Every call that is not an autostart command is forwarded here, so choosing a folder and
    // saving behave as with the normal test bridge. panelErrors also calls chooseFolder on it
    // directly.
    test::ArchiveTestBridge inner;
    QCoro::Task<BridgeReply> invoke(BridgeCall call) override
    {
        // Matching on the prefix makes every command whose name begins with "autostart" fail, so
        // both reading and toggling the state fail.
        if (call.command.startsWith(QLatin1String("autostart")))
            co_return BridgeReply::failure(QStringLiteral("no registration"));
        co_return co_await inner.invoke(std::move(call));
    }
};
} // namespace

// Each test function runs against a fresh demo fixture built in init and destroyed in cleanup, so
// no state carries over between test functions or data rows.
class TestMediaViews : public QObject {
    Q_OBJECT

    std::unique_ptr<test::DemoFixture> demo;
    // Signed in as the super administrator in init. Engines and deletion models reach the demo
    // server through this client.
    std::unique_ptr<ApiClient> api;
    // Default bridge for the panel and Save & Clear tests. cleanup resets it before the client and
    // the fixture.
    std::unique_ptr<test::ArchiveTestBridge> bridge;
    // Id of the first workstation in the demo estate. Every blob the tests add belongs to it.
    QString vm;

    demo::MediaStore &store() { return demo->server->media(); }

    // Builds the engine on the shared client. The caller must keep the returned engine alive for
    // as long as a model has it set.
    std::unique_ptr<MediaArchiveSync> engine(Bridge *b)
    {
        auto e = std::make_unique<MediaArchiveSync>(api.get(), b);
        return e;
    }

    // Adds n screenshots of 1000 bytes each, one second apart, starting at first (by default one
    // day before Now). It returns their ids in insertion order. The fixed size lets bulkThresholds
    // expect 1000 × count bytes freed.
    QStringList screenshots(int n, const QDateTime &first = Now.addDays(-1))
    {
        QStringList ids;
        for (int i = 0; i < n; ++i)
            ids << store().addBlob(MediaItem::Kind::Screenshot, vm, first.addSecs(i), QByteArray(1000, 'j')).id;
        return ids;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fixes the default locale to US English so that grouped numbers such as "1,200" and long
        // day names can be compared as literal strings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void init()
    {
        // init runs before each test function and each data row, so every row starts with a new
        // server.
        demo = std::make_unique<test::DemoFixture>();
        // The store is cleared so each test counts only the blobs it adds itself.
        store().clear();
        // A fast job tick lets background deletions finish within the default QTRY timeout.
        // jobProgressIsRead slows it to see partial progress.
        store().jobTickMs = 5;
        api = demo->client();
        // QVERIFY in init aborts the current test if signing in fails.
        QVERIFY(test::DemoFixture::signIn(*api, demo->settings.superAdministrator));
        bridge = std::make_unique<test::ArchiveTestBridge>();
        vm = demo->server->estate().at(0).id;
    }

    // Teardown runs in reverse order of creation: bridge, then client, then the fixture that owns
    // the server.
    void cleanup()
    {
        bridge.reset();
        api.reset();
        demo.reset();
    }

    // Each row sets whether intake is paused, the age in hours of one waiting screenshot, and
    // whether a folder is chosen. It also gives the expected tone and the start of the alert,
    // where an empty string means no alert.
    void panelTone_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("oldestHours"); // 0: nothing waiting
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("alertStart");
        QTest::newRow("nothing waiting, no folder") << false << 0 << false << "success" << "";
        QTest::newRow("waiting, no folder") << false << 2 << false << "warning" << "";
        QTest::newRow("waiting, folder") << false << 2 << true << "success" << "";
        // At 25 hours the screenshot is past the 24-hour limit, so the tone is danger even with a
        // folder chosen. The 23-hour row below stays at warning.
        QTest::newRow("stale even with a folder") << false << 25 << true << "danger" << "Some recordings or screenshots have waited more than 24 hours";
        QTest::newRow("just under a day") << false << 23 << false << "warning" << "";
        QTest::newRow("intake paused") << true << 0 << true << "danger" << "The server is low on space (1.0 GB free)";
        // With intake paused, the low-space alert is the one shown even though a 30-hour-old
        // screenshot is waiting.
        QTest::newRow("paused hides the stale alert") << true << 30 << false << "danger" << "The server is low on space";
    }

    void panelTone()
    {
        QFETCH(bool, paused);
        QFETCH(int, oldestHours);
        QFETCH(bool, folder);
        QFETCH(QString, tone);
        QFETCH(QString, alertStart);
        store().intakePaused = paused;
        // 1 << 30 is 1,073,741,824 bytes, which the paused rows expect to read as "1.0 GB free".
        store().serverFreeBytes = 1LL << 30;
        if (oldestHours > 0)
            store().addScreenshot(vm, Now.addSecs(-3600LL * oldestHours));
        // The folder is chosen on the bridge before the engine starts. The test then waits for
        // hasFolder to match the row.
        if (folder)
            QVERIFY(bridge->chooseFolder());
        auto e = engine(bridge.get());
        e->start();
        e->stop();
        SavePanelModel panel;
        panel.setClock([] { return Now; });
        panel.setEngine(e.get());
        // Until shown() is called the panel shows the placeholder, because the first load only
        // starts on shown().
        QCOMPARE(panel.summaryText(), QStringLiteral("Loading…"));
        QSignalSpy changed(&panel, &SavePanelModel::changed);
        panel.shown();
        // QTRY polls while running the event loop, since the panel loads its data asynchronously.
        QTRY_VERIFY(panel.summaryText() != QStringLiteral("Loading…"));
        QTRY_COMPARE(e->hasFolder(), folder);
        QCOMPARE(panel.tone(), tone);
        if (alertStart.isEmpty())
            QCOMPARE(panel.alertText(), QString());
        else
            QVERIFY2(panel.alertText().startsWith(alertStart), qPrintable(panel.alertText()));
        // Paused rows also check the fixed ending of the alert.
        if (paused)
            QVERIFY(panel.alertText().endsWith(QLatin1String("paused on the employee computers. Save and clear to resume.")));
    }

    void panelTexts()
    {
        // Two recordings of 1536 bytes add up to 3072 bytes, which the summary shows as "3.0 KB".
        for (int i = 0; i < 2; ++i)
            store().addBlob(MediaItem::Kind::Recording, vm, Now.addSecs(-60 - i), QByteArray(1536, 'v'));
        // 1200 screenshots one second apart check that the count is shown grouped as "1,200".
        for (int i = 0; i < 1200; ++i)
            store().addScreenshot(vm, Now.addSecs(-i));
        store().lastSavedUtc = QDateTime(QDate(2026, 2, 3), QTime(9, 5), QTimeZone::utc());
        store().lastSavedDevice = QStringLiteral("ADMIN-PC");
        // 10 << 30 and 100 << 30 bytes are shown as "10 GB of 100 GB".
        store().serverFreeBytes = 10LL << 30;
        store().serverTotalBytes = 100LL << 30;

        auto inside = engine(bridge.get());
        SavePanelModel panel;
        panel.setClock([] { return Now; });
        panel.setEngine(inside.get());
        panel.shown();
        // The summary is compared only after both the autostart answer and the server status have
        // arrived.
        QTRY_VERIFY(panel.autostartKnown());
        QTRY_VERIFY(inside->status().server.has_value());
        QCOMPARE(panel.summaryText(),
                 QStringLiteral("Waiting to be saved: 2 recordings (3.0 KB) and 1,200 screenshots. Last saved: "
                                "%1 on ADMIN-PC. Server space free: 10 GB of 100 GB. Saved files are removed from the "
                                "server 24 hours after they were captured.")
                     .arg(QLocale().toString(store().lastSavedUtc.toLocalTime(), QStringLiteral("MMM d, HH:mm"))));
        // With no folder chosen, the Save now button is hidden and there is no session line.
        QCOMPARE(panel.folderText(), QStringLiteral("Choose a folder to start saving."));
        QCOMPARE(panel.folderButtonLabel(), QStringLiteral("Choose folder"));
        QVERIFY(!panel.showSaveNow());
        QCOMPARE(panel.sessionText(), QString());
        QVERIFY(!panel.autostartEnabled());
        // The toggle goes through the bridge. bridge->autostart confirms that the bridge recorded
        // the change.
        panel.toggleAutostart();
        QTRY_VERIFY(panel.autostartEnabled());
        QVERIFY(bridge->autostart);

        // Choosing a folder shows it and saves the backlog; the session line counts what was saved.
        panel.chooseFolder();
        // The folder line then shows the path the bridge returned.
        QTRY_COMPARE(panel.folderText(), bridge->folder());
        QCOMPARE(panel.folderButtonLabel(), QStringLiteral("Change folder"));
        QVERIFY(panel.showSaveNow());
        inside->start();
        // 2 recordings plus 1200 screenshots make 1202 files. Saving them can outlast the default
        // QTRY timeout, so the timeout is raised to 120 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(inside->savedThisSession() == 1202 && !inside->running(), 120000);
        // The byte total is formatted with the same helper the panel uses, so the test does not
        // hard-code the sum.
        QCOMPARE(panel.sessionText(), QStringLiteral("1,202 saved (%1) since the app started")
                                          .arg(format::byteSize(double(inside->savedBytesThisSession()))));
        // After the pass the summary refreshes to nothing waiting. QTRY is used because the status
        // is reloaded asynchronously.
        QTRY_VERIFY(panel.summaryText().startsWith(QLatin1String("Waiting to be saved: 0 recordings (0 B) and 0 screenshots. Last saved: ")));
        inside->stop();

        // Without the desktop app: only the explanation, and the status read every minute.
        store().serverTotalBytes = 0;
        // A null bridge gives an engine without the desktop app. Its panel shows only OutsideText
        // and no autostart state.
        MediaArchiveSync outsideEngine(api.get(), nullptr);
        SavePanelModel outside;
        outside.setEngine(&outsideEngine);
        // A 20 ms refresh makes several status reads happen quickly. CallLog counts requests made
        // after it is created.
        outside.setRefreshInterval(20);
        test::CallLog log(*api);
        outside.shown();
        QCOMPARE(outside.folderText(), SavePanelModel::OutsideText);
        QVERIFY(!outside.showSaveNow());
        QVERIFY(!outside.autostartKnown());
        // At least three reads of the status path show that the panel keeps refreshing while it is
        // shown.
        QTRY_VERIFY(log.count(QStringLiteral("/api/media-archive/status")) >= 3);
        QVERIFY(!outside.summaryText().contains(QLatin1String("Server space free")));
        // hidden() is called to pair with the earlier shown() before the panel goes out of scope.
        outside.hidden();
    }

    void panelErrors()
    {
        NoAutostartBridge failing;
        auto e = engine(&failing);
        SavePanelModel panel;
        panel.setEngine(e.get());
        panel.shown();
        // The test waits for the server status. qWait(0) then processes pending events so the
        // failed autostart reply is handled before the check below.
        QTRY_VERIFY(e->status().server.has_value());
        QTest::qWait(0);
        // A failed autostart query leaves the state unknown rather than reported as off.
        QVERIFY(!panel.autostartKnown());

        // "Save now" shows its own error and clears it when started again.
        QVERIFY(failing.inner.chooseFolder());
        panel.chooseFolder();
        QTRY_VERIFY(e->hasFolder());
        store().addScreenshot(vm, Now);
        // One unreachable request makes the first save pass fail. passEnded marks when that pass
        // is over.
        store().setFaults({.unreachableRequests = 1});
        QSignalSpy ended(e.get(), &MediaArchiveSync::passEnded);
        panel.saveNow();
        QTRY_COMPARE(ended.size(), 1);
        // After the failed pass, the panel shows the engine's PendingFallback text.
        QCOMPARE(panel.errorText(), MediaArchiveSync::PendingFallback);
        panel.saveNow();
        QCOMPARE(panel.errorText(), MediaArchiveSync::PendingFallback); // the engine's lastError still shows
        // The fault was used up by the first pass, so the second pass succeeds. The panel's error
        // clears only once the engine's lastErrorText is empty.
        QTRY_VERIFY(!e->running() && e->lastErrorText().isEmpty());
        QCOMPARE(panel.errorText(), QString());
    }

    void saveAndClearButton()
    {
        // Without a bridge the button stays disabled and its tooltip explains why.
        MediaArchiveSync outsideEngine(api.get(), nullptr);
        SaveAndClearModel outside;
        outside.setEngine(&outsideEngine);
        QVERIFY(!outside.enabled());
        QCOMPARE(outside.tooltip(), SaveAndClearModel::OutsideTip);

        auto e = engine(bridge.get());
        SaveAndClearModel button;
        button.setEngine(e.get());
        // With a bridge but no folder yet, the button is disabled with the NoFolderTip.
        QVERIFY(!button.enabled());
        QCOMPARE(button.tooltip(), SaveAndClearModel::NoFolderTip);
        QVERIFY(bridge->chooseFolder());
        // Starting the engine lets it pick up the chosen folder. The button then becomes enabled
        // and its tooltip clears.
        e->start();
        QTRY_VERIFY(button.enabled());
        e->stop();
        QCOMPARE(button.tooltip(), QString());

        // confirmation takes the display name for the title. Its facts list holds the destination
        // folder first and what gets removed second.
        const QVariantMap dialog = button.confirmation(QStringLiteral("Dana Lee"));
        QCOMPARE(dialog.value("title").toString(), QStringLiteral("Save & clear Dana Lee"));
        QCOMPARE(dialog.value("facts").toList().at(0).toMap().value("value").toString(), bridge->folder());
        QCOMPARE(dialog.value("facts").toList().at(1).toMap().value("value").toString(),
                 QStringLiteral("Only what was saved, from the server"));

        // 2048 + 1024 = 3072 bytes, which matches the "3.0 KB freed" in the expected notice.
        store().addBlob(MediaItem::Kind::Recording, vm, Now.addSecs(-100), QByteArray(2048, 'v'));
        store().addBlob(MediaItem::Kind::Screenshot, vm, Now.addSecs(-50), QByteArray(1024, 'j'));
        QSignalSpy succeeded(&button, &SaveAndClearModel::succeeded);
        button.run(vm);
        QTRY_COMPARE(succeeded.size(), 1);
        // succeeded carries the notice text first and its tone second.
        QCOMPARE(succeeded.at(0).at(0).toString(),
                 QStringLiteral("Saved 2 file(s) to %1. Removed 1 recording(s) and 1 screenshot(s) from the server (3.0 KB freed).")
                     .arg(bridge->folder()));
        QCOMPARE(succeeded.at(0).at(1).toString(), QStringLiteral("success"));

        // noticeOf is static and is fed a hand-built result: 1 saved, with 2 recordings and 1
        // screenshot file not saved, so 3 stay on the server. No freed bytes are set, so the text
        // reads "0 B freed" and the tone drops to information.
        ClearResult partial;
        partial.saved = 1;
        partial.recordingsNotSaved = 2;
        partial.screenshotFilesNotSaved = 1;
        const auto [text, tone] = SaveAndClearModel::noticeOf(partial, QStringLiteral("/f"));
        QVERIFY(text.endsWith(QLatin1String("(0 B freed). 3 could not be saved yet and stay on the server.")));
        QCOMPARE(tone, QStringLiteral("information"));

        // A failed save clears nothing and reports why.
        store().addBlob(MediaItem::Kind::Screenshot, vm, Now.addSecs(-40), QByteArray(1024, 'j'));
        // truncateDownloadAt = 1 cuts the first download short. The button emits failed and
        // removes nothing.
        store().setFaults({.truncateDownloadAt = 1});
        QSignalSpy failed(&button, &SaveAndClearModel::failed);
        button.run(vm);
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(failed.at(0).at(0).toString().startsWith(QLatin1String("A screenshot downloaded incompletely")));
        // Exactly one screenshot remains, because the successful run above already cleared the two
        // earlier blobs.
        QCOMPARE(store().ofWorkstation(MediaItem::Kind::Screenshot, vm).size(), 1);
    }

    // Rows sit at the limits. 24 needs no typed confirmation. From 25 to 200 the count must be
    // typed. 201 runs as a background job.
    void bulkThresholds_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("background");
        QTest::newRow("24") << 24 << "" << false;
        QTest::newRow("25") << 25 << "25" << false;
        QTest::newRow("200") << 200 << "200" << false;
        QTest::newRow("201") << 201 << "201" << true;
    }

    void bulkThresholds()
    {
        QFETCH(int, count);
        QFETCH(QString, typed);
        QFETCH(bool, background);
        const QStringList ids = screenshots(count);
        MediaDeletion deletion;
        deletion.setApi(api.get());
        // The workstation and employee are given as dynamic Qt properties rather than through
        // setters.
        deletion.setProperty("vmId", vm);
        deletion.setProperty("employee", QStringLiteral("Dana Lee"));
        // Polling the job every 10 ms lets background progress be read soon after each server
        // tick.
        deletion.setJobPollInterval(10);
        QSignalSpy notices(&deletion, &MediaDeletion::notice);
        deletion.deleteSelected(ids);
        QTRY_VERIFY(deletion.dialogOpen());
        QCOMPARE(deletion.title(), QStringLiteral("Delete %1 selected screenshots").arg(count));
        QCOMPARE(deletion.confirmValue(), typed);
        QCOMPARE(deletion.confirmLabel(), QStringLiteral("Delete %1 screenshots").arg(count));
        QCOMPARE(deletion.explanation().endsWith(QLatin1String(" This many are deleted in the background with progress shown here.")),
                 background);
        const QVariantList facts = deletion.facts();
        QCOMPARE(facts.at(0).toMap().value("label").toString(), QStringLiteral("Scope"));
        QCOMPARE(facts.at(0).toMap().value("value").toString(), QStringLiteral("%1 selected").arg(count));
        QCOMPARE(facts.at(2).toMap().value("value").toString(), QString::number(count));
        // Each screenshot is 1000 bytes, so the size fact is 1000 × count. For example, the 25 row
        // expects 25,000 bytes.
        QCOMPARE(facts.at(3).toMap().value("value").toString(), format::byteSize(1000.0 * count));

        QSignalSpy reloads(&deletion, &MediaDeletion::reloadRequested);
        QStringList jobTexts;
        // Every job report is captured so the first background status can be checked after the job
        // ends.
        connect(&deletion, &MediaDeletion::jobChanged, this, [&] { jobTexts << deletion.jobText(); });
        deletion.confirm();
        // The model is busy immediately after confirm, before any server reply arrives.
        QVERIFY(deletion.busy());
        QTRY_VERIFY(!deletion.dialogOpen());
        if (background) {
            QTRY_VERIFY(!deletion.jobActive());
            // The first report, before the server answers, shows "…" in place of the scope and
            // says queued.
            QCOMPARE(jobTexts.value(0), QStringLiteral("Deleting in the background · … · queued"));
            QCOMPARE(notices.last().at(0).toString(),
                     QStringLiteral("Deleted 201 screenshots · %1 freed.").arg(format::byteSize(201000.0)));
        } else {
            QCOMPARE(notices.last().at(0).toString(),
                     QStringLiteral("Deleted %1 screenshots · %2 freed.").arg(count).arg(format::byteSize(1000.0 * count)));
        }
        QCOMPARE(notices.last().at(1).toString(), QStringLiteral("success"));
        QTRY_VERIFY(!reloads.isEmpty());
        // Whether direct or background, every screenshot of the workstation is gone.
        QCOMPARE(store().ofWorkstation(MediaItem::Kind::Screenshot, vm).size(), 0);
    }

    void jobProgressIsRead()
    {
        const QStringList ids = screenshots(400);
        // With 400 screenshots, a 100 ms tick and batches of 100, the job needs about four ticks.
        // Polling every 15 ms should therefore see percentages strictly between 0 and 100.
        store().jobTickMs = 100;
        store().jobBatch = 100;
        MediaDeletion deletion;
        deletion.setApi(api.get());
        deletion.setProperty("vmId", vm);
        deletion.setJobPollInterval(15);
        deletion.deleteAll();
        QTRY_VERIFY(deletion.dialogOpen());
        // The title ends right after "for " because no employee property is set in this test.
        QCOMPARE(deletion.title(), QStringLiteral("Delete all screenshots for "));
        // For 400 items the value to type is the full count.
        QCOMPARE(deletion.confirmValue(), QStringLiteral("400"));
        QStringList texts;
        QList<int> percents;
        connect(&deletion, &MediaDeletion::jobChanged, this, [&] {
            texts << deletion.jobText();
            percents << deletion.jobPercent();
        });
        deletion.confirm();
        QTRY_VERIFY(!texts.isEmpty());
        QTRY_VERIFY(!deletion.jobActive());
        QCOMPARE(texts.first(), QStringLiteral("Deleting in the background · … · queued"));
        // Somewhere along the way a partial answer showed with its scope label and freed bytes.
        bool partial = false;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // The double space after "for" comes from the empty employee name.
            if (texts[i].startsWith(QStringLiteral("Deleting in the background · all screenshots for  · ")) &&
                texts[i].contains(QStringLiteral(" of 400 · ")) && percents[i] > 0 && percents[i] < 100)
                partial = true;
        }
        // On failure, all the collected job texts are printed to show what was seen.
        QVERIFY2(partial, qPrintable(texts.join(u'\n')));
    }

    void aFailedJobSaysWhereItStopped_data()
    {
        QTest::addColumn<bool>("recordings");
        QTest::addColumn<QString>("expected");
        QTest::newRow("screenshots") << false
                                     << "The background deletion stopped after 100 screenshots: the storage did not answer. "
                                        "You can run it again.";
        // The recordings message adds that nothing else was changed. The screenshots message does
        // not.
        QTest::newRow("recordings") << true
                                    << "The background deletion stopped after 100 recordings: the storage did not answer. "
                                       "Nothing else was changed; you can run it again.";
    }

    void aFailedJobSaysWhereItStopped()
    {
        QFETCH(bool, recordings);
        QFETCH(QString, expected);
        // 250 blobs of 100 bytes each are added. With batches of 50 and failJobsAfter = 100, the
        // job stops after two batches, which is the 100 in the expected text.
        for (int i = 0; i < 250; ++i)
            store().addBlob(recordings ? MediaItem::Kind::Recording : MediaItem::Kind::Screenshot, vm,
                            Now.addSecs(-i), QByteArray(100, 'x'));
        store().jobBatch = 50;
        store().setFaults({.failJobsAfter = 100});
        MediaDeletion deletion;
        deletion.setApi(api.get());
        deletion.setRecordings(recordings);
        deletion.setProperty("vmId", vm);
        deletion.setJobPollInterval(10);
        QSignalSpy notices(&deletion, &MediaDeletion::notice);
        QSignalSpy removed(&deletion, &MediaDeletion::removed);
        QSignalSpy reloads(&deletion, &MediaDeletion::reloadRequested);
        deletion.deleteAll();
        QTRY_VERIFY(deletion.dialogOpen());
        // The spy is created after the dialog opens, so it counts only job changes caused by
        // confirm.
        QSignalSpy jobChanges(&deletion, &MediaDeletion::jobChanged);
        deletion.confirm();
        QTRY_VERIFY(!jobChanges.isEmpty() && !deletion.jobActive());
        QCOMPARE(notices.last().at(0).toString(), expected);
        QCOMPARE(notices.last().at(1).toString(), QStringLiteral("error"));
        // The finish is reported once, and the list follows.
        QTest::qWait(50);
        int finishes = 0;
        for (const auto &n : notices)
            finishes += n.at(0).toString().startsWith(QLatin1String("The background deletion stopped")) ? 1 : 0;
        QCOMPARE(finishes, 1);
        // A failed recordings job reports through removed once. A failed screenshots job requests
        // a list reload instead.
        if (recordings)
            QCOMPARE(removed.size(), 1);
        else
            QVERIFY(!reloads.isEmpty());
    }

    void selectionChangedKeepsTheDialogOpen()
    {
        const QStringList ids = screenshots(5);
        MediaDeletion deletion;
        deletion.setApi(api.get());
        deletion.setProperty("vmId", vm);
        // A range of a single day, the day before Now, covers all five screenshots, which start
        // one day before Now and are one second apart.
        deletion.deleteRange(Now.addDays(-1).date().toString(Qt::ISODate), Now.addDays(-1).date().toString(Qt::ISODate));
        QTRY_VERIFY(deletion.dialogOpen());
        QCOMPARE(deletion.facts().at(2).toMap().value("value").toString(), QStringLiteral("5"));
        // After this removal the dialog's count of 5 no longer matches the 4 left on the server.
        store().remove(ids.first()); // someone else deleted one meanwhile
        QSignalSpy reloads(&deletion, &MediaDeletion::reloadRequested);
        deletion.confirm();
        // The mismatch keeps the dialog open with an error, requests one reload and deletes
        // nothing, so 4 screenshots remain.
        QTRY_VERIFY(!deletion.busy());
        QVERIFY(deletion.dialogOpen());
        QCOMPARE(reloads.size(), 1);
        QVERIFY2(deletion.dialogError().startsWith(QLatin1String("The selection changed")), qPrintable(deletion.dialogError()));
        QCOMPARE(store().ofWorkstation(MediaItem::Kind::Screenshot, vm).size(), 4);
        deletion.cancel();
        QVERIFY(!deletion.dialogOpen());
    }

    void nothingToCountOpensNoDialog()
    {
        MediaDeletion deletion;
        deletion.setApi(api.get());
        deletion.setProperty("vmId", vm);
        QSignalSpy notices(&deletion, &MediaDeletion::notice);
        QSignalSpy reloads(&deletion, &MediaDeletion::reloadRequested);
        // With nothing stored, no dialog opens. Instead a reload is requested and an information
        // notice is sent. The wording differs for screenshots and for recordings.
        deletion.deleteAll();
        QTRY_COMPARE(reloads.size(), 1);
        QVERIFY(!deletion.dialogOpen());
        QCOMPARE(notices.last().at(0).toString(), QStringLiteral("There are no screenshots to delete there."));
        deletion.setRecordings(true);
        deletion.deleteAll();
        QTRY_COMPARE(reloads.size(), 2);
        QCOMPARE(notices.last().at(0).toString(), QStringLiteral("There is nothing to delete."));
        QCOMPARE(notices.last().at(1).toString(), QStringLiteral("information"));
        // A failed count is an error notice, never a dialog.
        deletion.setProperty("vmId", QStringLiteral("no-such-vm"));
        deletion.deleteAll();
        QTRY_COMPARE(notices.last().at(1).toString(), QStringLiteral("error"));
        QVERIFY(!deletion.dialogOpen());
    }

    void aDayIsLocalMidnightToMidnight()
    {
        // QTimeZone(19800) is a fixed offset of 19,800 seconds from UTC, that is +05:30.
        const QTimeZone kolkata(19800);
        // 23:30 and 00:30 local on either side of midnight of 3 February.
        store().addBlob(MediaItem::Kind::Screenshot, vm, QDateTime(QDate(2026, 2, 2), QTime(23, 30), kolkata), "a");
        store().addBlob(MediaItem::Kind::Screenshot, vm, QDateTime(QDate(2026, 2, 3), QTime(0, 30), kolkata), "b");
        store().addBlob(MediaItem::Kind::Screenshot, vm, QDateTime(QDate(2026, 2, 3), QTime(23, 59), kolkata), "c");
        MediaDeletion deletion;
        deletion.setApi(api.get());
        // The time zone decides which local midnights bound the day. Measured in UTC, b (19:00 UTC
        // the day before) would fall outside, and the count would be 1 instead of 2.
        deletion.setTimeZone(kolkata);
        deletion.setProperty("vmId", vm);
        deletion.deleteDay(QStringLiteral("2026-02-03"));
        QTRY_VERIFY(deletion.dialogOpen());
        QCOMPARE(deletion.title(), QStringLiteral("Delete all screenshots from Tuesday, February 3, 2026"));
        QCOMPARE(deletion.facts().at(0).toMap().value("value").toString(), QStringLiteral("Tuesday, February 3, 2026"));
        QCOMPARE(deletion.facts().at(2).toMap().value("value").toString(), QStringLiteral("2"));
        QCOMPARE(deletion.confirmLabel(), QStringLiteral("Delete 2 screenshots"));
    }

    void singleRecordingDeletion()
    {
        const QString id = store().addBlob(MediaItem::Kind::Recording, vm, Now, QByteArray(3072, 'v')).id;
        MediaDeletion deletion;
        deletion.setApi(api.get());
        deletion.setRecordings(true);
        deletion.setProperty("vmId", vm);
        deletion.setProperty("employee", QStringLiteral("Dana Lee"));
        // deleteOne takes the row's own map, so the dialog opens at once without waiting. 3725
        // seconds is 1h 2m 5s, shown as "1h 2m" without the seconds.
        deletion.deleteOne({{"id", id}, {"startedUtc", "2026-02-03T09:05:03Z"}, {"durationSeconds", 3725}, {"sizeBytes", 3072}});
        QVERIFY(deletion.dialogOpen());
        QCOMPARE(deletion.facts().at(2).toMap().value("value").toString(), QStringLiteral("1h 2m"));
        // A single item needs no typed confirmation.
        QCOMPARE(deletion.confirmValue(), QString());
        QSignalSpy removed(&deletion, &MediaDeletion::removed);
        QSignalSpy notices(&deletion, &MediaDeletion::notice);
        deletion.confirm();
        QTRY_COMPARE(removed.size(), 1);
        // removed carries the list of deleted ids and a flag, which is false for this deletion.
        QCOMPARE(removed.at(0).at(0).toStringList(), QStringList{id});
        QCOMPARE(removed.at(0).at(1).toBool(), false);
        // 3072 bytes are reported as "3.0 KB freed".
        QCOMPARE(notices.last().at(0).toString(), QStringLiteral("Recording deleted · 3.0 KB freed."));
        QVERIFY(!store().find(id));
    }
};

// Uses QTEST_GUILESS_MAIN, so the tests run without a display.
QTEST_GUILESS_MAIN(TestMediaViews)
#include "tst_media_views.moc"
