// The Screenshots and Screen Recordings sections offscreen against the demo server, with the browsers
// behind them. Any QML warning fails.

#include "console/access/capabilityset.h"
#include "console/core/windowcontext.h"
#include "console/media/employeelistmodel.h"
#include "console/media/mediaarchivesync.h"
#include "console/media/recordingplayback.h"
#include "console/media/recordingsbrowser.h"
#include "console/media/screenshotsbrowser.h"
#include "console/ui/theme.h"
#include "console/workstations/workstationstore.h"
#include "demo/media/mediastore.h"
#include "tests/integration/demofixture.h"
#include "tests/media/archivetestbridge.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AccessPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_MediaPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_RetentionPlugin)

using namespace korvane;
using namespace korvane::media;
using korvane::demo::MediaItem;

namespace {

struct Page {
    test::DemoFixture demo;
    QTemporaryDir dir;
    LocalSettings settings{dir.filePath(QStringLiteral("settings.ini"))};
    Theme theme{&settings, false};
    WindowLocation location;
    WindowStore windowStore;
    test::ArchiveTestBridge bridge;
    WindowContext context{&location, &windowStore, &settings, &bridge};
    std::unique_ptr<ApiClient> api = demo.client();
    std::unique_ptr<WorkstationStore> store;
    CapabilitySet capabilities{api.get()}; // the window's one set, as the frame hands it
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    Page() { Theme::setInstance(&theme); }

    demo::MediaStore &media() { return demo.server->media(); }
    QString vm(int i) { return demo.server->estate().at(i).id; }

    bool open(const QString &file)
    {
        if (!test::DemoFixture::signIn(*api, demo.settings.superAdministrator))
            return false;
        store = std::make_unique<WorkstationStore>(api.get());
        QSignalSpy applied(store.get(), &WorkstationStore::estateApplied);
        store->reload();
        if (!applied.wait(10000))
            return false;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/KorvaneTeam/Media/%1").arg(file)));
        QObject *created = component.createWithInitialProperties({{"api", QVariant::fromValue(api.get())},
                                                                  {"store", QVariant::fromValue(store.get())},
                                                                  {"context", QVariant::fromValue(&context)},
                                                                  {"capabilities", QVariant::fromValue(&capabilities)},
                                                                  {"width", 1400},
                                                                  {"height", 900}});
        if (!created) {
            for (const QQmlError &error : component.errors())
                qWarning().noquote() << error.toString();
            return false;
        }
        root.reset(qobject_cast<QQuickItem *>(created));
        root->setParentItem(window.contentItem());
        window.resize(1400, 900);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    template <typename T = QObject> T *find(const QString &name) const { return root->findChild<T *>(name); }
};

// Walks the visual tree: delegates of repeaters are not always QObject children of the page.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> out;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (child->objectName() == name)
            out.append(child);
        out += itemsNamed(child, name);
    }
    return out;
}

} // namespace

class TestMediaSections : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    // Every warning fails, except those of a test machine without a sound server.
    void init()
    {
        QTest::failOnWarning(QRegularExpression(
            QStringLiteral("^(?!.*(PulseAudio|Failed to connect: Connection refused|ALCplayback|audio)).*")));
    }

    void screenshotsShowThroughTheClientAndThePanelFollowsTheEngine()
    {
        Page page;
        page.media().clear();
        for (int i = 0; i < 150; ++i)
            page.media().addScreenshot(page.vm(0), QDateTime::currentDateTimeUtc().addSecs(-60 - i * 30));
        QVERIFY(page.open(QStringLiteral("ScreenshotsSection.qml")));

        auto *browser = page.find<ScreenshotsBrowser>(QStringLiteral("screenshotsBrowser"));
        QVERIFY(browser);
        QTRY_COMPARE(browser->items().size(), 100);
        QCOMPARE(browser->totalCount(), 150);
        QCOMPARE(browser->titleText(), QStringLiteral("TASK SCREENSHOTS · 150"));
        // The images arrive through the signed-in client.
        QTRY_VERIFY_WITH_TIMEOUT(!itemsNamed(page.root.get(), QStringLiteral("tileImage")).isEmpty(), 10000);
        QQuickItem *image = itemsNamed(page.root.get(), QStringLiteral("tileImage")).first();
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1 /* Image.Ready */, 10000);

        // The panel: amber while things wait and no folder is chosen, green once one is.
        QObject *panel = page.find(QStringLiteral("savePanel"));
        QTRY_COMPARE(panel->property("toneColor").value<QColor>(), page.theme.warning());
        QVERIFY(page.bridge.chooseFolder());
        MediaArchiveSync *engine = page.root->property("engine").value<MediaArchiveSync *>();
        QVERIFY(engine);
        QVERIFY(QCoro::waitFor(engine->chooseFolder()).ok());
        QTRY_COMPARE(panel->property("toneColor").value<QColor>(), page.theme.success());

        // The viewer crosses pages: the 100th, then the 101st, then back.
        browser->openViewer(99);
        QTRY_VERIFY(page.find(QStringLiteral("viewer"))->property("visible").toBool());
        browser->next();
        QTRY_COMPARE(browser->page(), 2);
        QTRY_COMPARE(browser->viewerIndex(), 0);
        QVERIFY(browser->viewerCaption().endsWith(QStringLiteral(" · 101 of 150")));
        browser->previous();
        QTRY_COMPARE(browser->page(), 1);
        QTRY_COMPARE(browser->viewerIndex(), 99);
        QVERIFY(!browser->canPrevious() || browser->viewerIndex() > 0);
        browser->closeViewer();

        // Deleting the last page's screenshots lands on the new last page.
        browser->goToPage(2);
        QTRY_COMPARE(browser->items().size(), 50);
        const auto all = page.media().ofWorkstation(MediaItem::Kind::Screenshot, page.vm(0));
        for (qsizetype i = 100; i < all.size(); ++i)
            page.media().remove(all[i]->id);
        browser->reload();
        QTRY_COMPARE(browser->page(), 1);
        QTRY_COMPARE(browser->items().size(), 100);

        // "Delete all for employee" counts first, then asks for the typed count.
        QObject *deleteAll = page.find(QStringLiteral("deleteAll"));
        QVERIFY(deleteAll && deleteAll->property("visible").toBool());
        QMetaObject::invokeMethod(deleteAll, "clicked");
        QObject *dialog = page.root->findChild<QObject *>(QStringLiteral("deletionDialog"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("confirmValue").toString(), QStringLiteral("100"));
        QVERIFY(!dialog->property("canConfirm").toBool());
        QMetaObject::invokeMethod(dialog, "reject");
    }

    void theDayAndRangeQueriesUseTheLocalZone_data()
    {
        QTest::addColumn<int>("offsetSeconds");
        QTest::addColumn<int>("minutes");
        QTest::newRow("east by 5:30") << 19800 << 330;
        QTest::newRow("west by 5:00") << -18000 << -300;
        QTest::newRow("UTC") << 0 << 0;
    }

    void theDayAndRangeQueriesUseTheLocalZone()
    {
        QFETCH(int, offsetSeconds);
        QFETCH(int, minutes);
        ScreenshotsBrowser browser;
        browser.setTimeZone(QTimeZone(offsetSeconds));
        QCOMPARE(browser.utcOffsetMinutes(), minutes);
        browser.setVmId(QStringLiteral("vm 1"));
        browser.setFrom(QStringLiteral("2026-02-03"));
        QVERIFY(!browser.rangeApplied());
        browser.setTo(QStringLiteral("2026-02-03"));
        QVERIFY(browser.rangeApplied());
        const QDateTime from = QDateTime(QDate(2026, 2, 3), QTime(0, 0), QTimeZone(offsetSeconds)).toUTC();
        const QString expected = QStringLiteral("/api/vms/vm%201/screenshots/page?page=1&pageSize=100&fromUtc=") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(from.toString(Qt::ISODateWithMs))) +
                                 QStringLiteral("&toUtc=") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(from.addDays(1).toString(Qt::ISODateWithMs)));
        QCOMPARE(browser.pagePath(), expected);
        // To never goes before From.
        browser.setTo(QStringLiteral("2026-02-01"));
        QCOMPARE(browser.toDate(), QStringLiteral("2026-02-03"));
    }

    void recordingsPlayFromMemory()
    {
        Page page;
        page.media().clear();
        for (int i = 0; i < 3; ++i)
            page.media().addRecording(page.vm(0), QDateTime::currentDateTimeUtc().addSecs(-600 * (i + 1)), i == 1);
        QVERIFY(page.open(QStringLiteral("RecordingsSection.qml")));
        auto *recordings = page.find<RecordingsBrowser>(QStringLiteral("recordingsBrowser"));
        QTRY_COMPARE(recordings->items().size(), 3);
        QVERIFY(recordings->titleSuffix().startsWith(QStringLiteral(" · 3 · ")));
        QVERIFY(!recordings->titleSuffix().endsWith(QStringLiteral("on this page")));

        auto *playback = page.find<RecordingPlayback>(QStringLiteral("playback"));
        playback->play(recordings->items().at(1).toMap());
        QTRY_VERIFY(playback->ready());
        QVERIFY(playback->heldBytes() > 0);
        QVERIFY(playback->detailText().endsWith(QStringLiteral(" · On-demand")));
        QTRY_VERIFY(page.root->findChild<QObject *>(QStringLiteral("player"))->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(playback->durationMs() > 0, 10000);

        // Deleting the recording that plays closes the player.
        auto *deletion = page.root->findChild<QObject *>(QStringLiteral("recordingDeletion"));
        QMetaObject::invokeMethod(deletion, "deleteOne", Q_ARG(QVariantMap, recordings->items().at(1).toMap()));
        QMetaObject::invokeMethod(deletion, "confirm");
        QTRY_COMPARE(playback->playingId(), QString());
        QCOMPARE(playback->heldBytes(), 0);
        QTRY_COMPARE(recordings->items().size(), 2);
    }

    void theEmployeeListFollowsTheSearch()
    {
        Page page;
        QVERIFY(page.open(QStringLiteral("RecordingsSection.qml")));
        EmployeeListModel employees;
        QAbstractItemModelTester tester(&employees, QAbstractItemModelTester::FailureReportingMode::QtTest);
        employees.setStore(page.store.get());
        QCOMPARE(employees.count(), page.store->count());
        const auto first = page.store->recordAt(0);
        QCOMPARE(employees.chosenVmId(), first->id);
        const auto third = page.store->recordAt(2);
        employees.choose(third->id);
        QCOMPARE(employees.chosenVmId(), third->id);
        // A search by department keeps the chosen one while it matches.
        employees.setSearchText(third->dept.toUpper());
        QVERIFY(employees.count() >= 1);
        QCOMPARE(employees.chosenVmId(), third->id);
        employees.setSearchText(third->vm.toLower());
        QCOMPARE(employees.chosenVmId(), third->id);
        employees.setSearchText(QStringLiteral("no such person anywhere"));
        QCOMPARE(employees.count(), 0);
        QCOMPARE(employees.chosenVmId(), QString());
        employees.setSearchText(QString());
        QCOMPARE(employees.chosenVmId(), third->id);
    }
};

QTEST_MAIN(TestMediaSections)
#include "tst_media_sections.moc"
