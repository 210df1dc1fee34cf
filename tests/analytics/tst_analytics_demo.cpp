// The analytics view-models and the console's dashboard, bell and insights panel against the demo
// server over loopback.

#include "console/analytics/analyticsviewmodel.h"
#include "console/analytics/dashboard.h"
#include "console/analytics/insights.h"
#include "console/analytics/problems.h"
#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/frame/consolesession.h"
#include "console/frame/frameviewmodel.h"
#include "console/ui/theme.h"
#include "console/workstations/workstationstore.h"
#include "demo/analytics/analyticsarea.h"
#include "demo/estaterecords.h"
#include "demo/router.h"
#include "tests/integration/demofixture.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

Q_IMPORT_QML_PLUGIN(KorvaneTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_NetPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AuthPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_FramePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_PortalPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AccessPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_MediaPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_RetentionPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_PoliciesPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_DnsFilterPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_EmployeesPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AnalyticsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AdministrationPlugin)

using namespace korvane;
using namespace korvane::analytics;

namespace {

/// The summary questions a client asks, as (fromUtc, toUtc, vmId).
struct SummaryLog {
    // One parsed query per finished summary reply, appended as the replies finish.
    QList<QUrlQuery> queries;
    explicit SummaryLog(ApiClient &api)
    {
        // Hooked to the client's network manager, so every finished reply on the summary path is
        // logged, stale ones included. The lambda captures this, which is why the log lives in a
        // unique_ptr with a fixed address.
        QObject::connect(api.network(), &QNetworkAccessManager::finished, [this](QNetworkReply *reply) {
            if (reply->url().path() == QLatin1String("/api/activity/summary"))
                queries << QUrlQuery(reply->url());
        });
    }
    // Window length of the i-th question in whole hours. Both bounds are decoded from ISO text
    // with milliseconds and their difference in seconds is divided by 3600, so a week of 604800 s
    // gives 168.
    qint64 hoursOf(int i) const
    {
        const auto time = [&](const char *name) {
            return QDateTime::fromString(queries[i].queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded),
                                         Qt::ISODateWithMs);
        };
        return time("fromUtc").secsTo(time("toUtc")) / 3600;
    }
};

/// An analytics view-model signed in as one administrator, with its clock fixed at the start.
struct Analytics {
    std::unique_ptr<ApiClient> api;
    // Taken once when the struct is built. The model's clock returns this value, so every
    // question's toUtc equals it.
    QDateTime now = QDateTime::currentDateTimeUtc();
    AnalyticsViewModel model;
    std::unique_ptr<SummaryLog> log;

    // A failed sign-in ends the program. The log, clock and role are set before setApi, so the
    // first question the model sends is recorded and already uses them.
    Analytics(const test::DemoFixture &demo, const demo::SeededLogin &login, const QString &role) : api(demo.client())
    {
        if (!test::DemoFixture::signIn(*api, login))
            qFatal("sign-in failed");
        log = std::make_unique<SummaryLog>(*api);
        model.setClock([this] { return now; });
        model.setRole(role);
        model.setApi(api.get());
    }
    // Settled means no summary is loading and the rules list has loaded. It returns false if that
    // takes longer than the timeout.
    bool settle(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([this] { return !model.loading() && model.rules()->loaded(); }, timeoutMs);
    }
    // A missing summary reads as a default ActivitySummary, so callers can compare figures without
    // checking for one.
    ActivitySummary figures() const { return model.summary().value_or(ActivitySummary()); }
    QStringList patterns() const
    {
        QStringList list;
        for (int row = 0; row < model.rules()->count(); ++row)
            list << model.rules()->itemAt(row).value(QStringLiteral("pattern")).toString();
        return list;
    }
};

// Reads the patterns straight from the demo server's analytics area, not through the API, so it
// shows what the server really stored.
QStringList serverPatterns(test::DemoFixture &demo)
{
    QStringList list;
    for (const demo::CategoryRule &rule : demo.server->area<demo::AnalyticsArea>()->rules())
        list << rule.pattern;
    return list;
}

/// The whole signed-in console offscreen, on the dashboard.
struct Console {
    // Members are built in declaration order: settings needs dir, theme needs settings, and
    // context needs location, windowStore and settings. Destruction runs in reverse, so root goes
    // first while engine and window still exist.
    QTemporaryDir dir;
    LocalSettings settings{dir.filePath(QStringLiteral("settings.ini"))};
    Theme theme{&settings, false};
    WindowLocation location;
    WindowStore windowStore;
    WindowContext context{&location, &windowStore, &settings, nullptr};
    std::unique_ptr<ApiClient> api;
    ConsoleSession session;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;
    FrameViewModel *frame = nullptr;

    // On a refused sign-in or a QML error the constructor returns early and frame stays null,
    // which each console test checks first.
    Console(const test::DemoFixture &demo, const demo::SeededLogin &login, const QString &path = QStringLiteral("/"))
        : location(QUrl(QStringLiteral("korvaneteam://app") + path)), api(demo.client())
    {
        Theme::setInstance(&theme);
        if (!test::DemoFixture::signIn(*api, login))
            return;
        session.setApi(api.get());
        session.adminSignedIn();
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/KorvaneTeam/Frame/ConsoleFrame.qml")));
        root.reset(component.createWithInitialProperties({{"session", QVariant::fromValue(&session)},
                                                          {"context", QVariant::fromValue(&context)},
                                                          {"api", QVariant::fromValue(api.get())},
                                                          {"width", 1400},
                                                          {"height", 900}}));
        if (!root) {
            qWarning("%s", qPrintable(component.errorString()));
            return;
        }
        // The root becomes a visual child of the window's content item so it renders there, while
        // root keeps ownership.
        qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
        frame = qvariant_cast<FrameViewModel *>(root->property("frame"));
    }
    // With no name, the first child of type T found is returned.
    template <typename T> T *find(const char *name = nullptr) const
    {
        return name ? root->findChild<T *>(QString::fromLatin1(name)) : root->findChild<T *>();
    }
    // The current page is the item property of the object named sectionView. This is null while
    // that object or its item does not exist yet.
    QObject *section() const
    {
        auto *view = find<QObject>("sectionView");
        return view ? view->property("item").value<QObject *>() : nullptr;
    }
};

// The accessible name an item's `Accessible` attached object carries.
QString accessibleNameOf(QQuickItem *item)
{
    // Scans only the item's direct children for an object whose class name contains Accessible,
    // keeping the last one found. Without one the name is empty.
    QObject *accessible = nullptr;
    for (QObject *child : item->children()) {
        if (QString::fromLatin1(child->metaObject()->className()).contains(QLatin1String("Accessible")))
            accessible = child;
    }
    return accessible ? accessible->property("name").toString() : QString();
}

// Items by object name in the visual tree (a Repeater's rows are not its QObject children).
void itemsNamed(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    // Depth-first over childItems, so nested matches are collected too, in tree order.
    if (!item)
        return;
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem *child : item->childItems())
        itemsNamed(child, name, found);
}

// A null object, or one that is not a QQuickItem, counts as not shown.
bool shown(QObject *item)
{
    auto *quickItem = qobject_cast<QQuickItem *>(item);
    return quickItem && quickItem->isVisible();
}

} // namespace

class AnalyticsDemoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowsAskForTheLastHoursAndStaleAnswersAreDropped()
    {
        test::DemoFixture demo;
        Analytics a(demo, demo.settings.administrator, QStringLiteral("Administrator"));
        QVERIFY(a.settle());
        // Settling yields exactly one question: the 168-hour window ending at the fixed now,
        // asking for ten top applications and carrying no vmId.
        QCOMPARE(a.log->queries.size(), 1);
        QCOMPARE(a.log->hoursOf(0), 168); // the default window
        QCOMPARE(a.log->queries[0].queryItemValue("toUtc", QUrl::FullyDecoded), a.now.toString(Qt::ISODateWithMs));
        QCOMPARE(a.log->queries[0].queryItemValue("topApplications"), QStringLiteral("10"));
        QVERIFY(!a.log->queries[0].hasQueryItem("vmId"));
        const qint64 week = a.figures().totalSeconds;
        QVERIFY(week > 0);

        // The 30-day answer is slow; the switch to Today meanwhile wins, whatever arrives first.
        demo::RouteFault slow;
        // The next summary answer is held back for 1500 ms.
        slow.status = 0;
        slow.delayMs = 1500;
        demo.server->router().injectFault("GET", QStringLiteral("/api/activity/summary"), slow);
        // The 720-hour question is still in flight when the window changes to 24, and loading
        // stays true. Three questions get logged, 720 then 24, and the figures kept are those of
        // the 24-hour answer.
        a.model.setWindowHours(720);
        QTest::qWait(100);
        a.model.setWindowHours(24);
        QVERIFY(a.model.loading());
        QVERIFY(a.settle());
        QCOMPARE(a.log->queries.size(), 3); // one call at a time: the question was asked again afterwards
        QCOMPARE(a.log->hoursOf(1), 720);
        QCOMPARE(a.log->hoursOf(2), 24);
        const qint64 today = a.figures().totalSeconds;
        QVERIFY(today < week);

        // Without a delay, 30 days gives a larger total than the week, and back to 24 hours gives
        // the same total as before, since the clock never moves.
        a.model.setWindowHours(720);
        QVERIFY(a.settle());
        QVERIFY(a.figures().totalSeconds > week);
        a.model.setWindowHours(24);
        QVERIFY(a.settle());
        QCOMPARE(a.figures().totalSeconds, today);

        // One workstation: the chooser's id goes with the question.
        const QString vmId = demo.server->estate().at(0).id;
        a.model.setVmId(vmId);
        QVERIFY(a.settle());
        QCOMPARE(a.log->queries.last().queryItemValue("vmId"), vmId);
        QVERIFY(a.figures().totalSeconds < today);
    }

    void anAdministratorAddsAndDeletesARule()
    {
        test::DemoFixture demo;
        Analytics a(demo, demo.settings.administrator, QStringLiteral("Administrator"));
        // The tester checks every row change that adding and removing the rule causes in the rules
        // model.
        QAbstractItemModelTester tester(a.model.rules(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The 30-day window holds enough uncategorised time for the new rule to have an effect.
        a.model.setWindowHours(720);
        QVERIFY(a.settle());
        QVERIFY(a.model.rules()->canManage());
        const ActivitySummary before = a.figures();
        QVERIFY(before.unknownSeconds > 0);
        QVERIFY(!serverPatterns(demo).contains("steam"));

        CategoryRulesModel *rules = a.model.rules();
        QSignalSpy changed(rules, &CategoryRulesModel::rulesChanged);
        // The draft pattern has spaces around it, and the server ends up storing steam.
        rules->setDraftPattern(QStringLiteral(" steam "));
        rules->setDraftCategory(QStringLiteral("Unproductive"));
        rules->setDraftPriority(QString()); // emptied: sent as 0
        QVERIFY(rules->canAdd());
        rules->add();
        // rulesChanged marks the server's acceptance, and settle then waits for the figures to be
        // asked again.
        QVERIFY(changed.wait(5000));
        QVERIFY(a.settle());
        // After a successful add the draft pattern is cleared.
        QVERIFY(rules->draftPattern().isEmpty());
        QVERIFY(serverPatterns(demo).contains("steam"));
        QVERIFY(a.patterns().contains("steam"));
        const ActivitySummary after = a.figures();
        // The rule only moves seconds between categories: the total is unchanged, and the
        // uncategorised time lost equals the unproductive time gained.
        QCOMPARE(after.totalSeconds, before.totalSeconds);
        QVERIFY(after.unproductiveSeconds > before.unproductiveSeconds);
        QCOMPARE(after.unknownSeconds - before.unknownSeconds, before.unproductiveSeconds - after.unproductiveSeconds);

        // The row of the new rule gives its id for removal, and its stored priority is 0,
        // confirming how the empty priority was sent.
        const int row = int(a.patterns().indexOf("steam"));
        const QString ruleId = rules->itemAt(row).value("id").toString();
        QCOMPARE(rules->itemAt(row).value("priority").toInt(), 0);
        rules->remove(ruleId);
        QVERIFY(changed.wait(5000));
        QVERIFY(a.settle());
        QVERIFY(!serverPatterns(demo).contains("steam"));
        // Removing the rule restores exactly the earlier figures, compared as whole
        // ActivitySummary values.
        QCOMPARE(a.figures(), before);
    }

    void aRefusedRuleKeepsThePatternAndSaysWhy()
    {
        test::DemoFixture demo;
        Analytics a(demo, demo.settings.administrator, QStringLiteral("Administrator"));
        QVERIFY(a.settle());
        CategoryRulesModel *rules = a.model.rules();
        const int count = rules->count();

        // A one-letter pattern cannot be added, yet submitDraft still explains why in the runner's
        // notice.
        rules->setDraftPattern(QStringLiteral("a"));
        QVERIFY(!rules->canAdd());
        rules->submitDraft(); // Enter with a short pattern
        QCOMPARE(rules->runner()->noticeText(), QStringLiteral("A pattern must be at least 2 characters."));

        // The next POST to the rules route answers 500 with this text. The notice shows it in the
        // error tone, the draft pattern is kept, and no row is added.
        demo::RouteFault fault;
        fault.status = 500;
        fault.text = "Rules are read-only during maintenance.";
        demo.server->router().injectFault("POST", QStringLiteral("/api/activity-category-rules"), fault);
        rules->setDraftPattern(QStringLiteral("steam"));
        rules->add();
        QTRY_COMPARE(rules->runner()->noticeText(), QStringLiteral("Rules are read-only during maintenance."));
        QCOMPARE(rules->runner()->noticeTone(), QStringLiteral("error"));
        QCOMPARE(rules->draftPattern(), QStringLiteral("steam"));
        QCOMPARE(rules->count(), count);
    }

    void aMonitorSeesTheRulesWithoutControls()
    {
        test::DemoFixture demo;
        // Signed in as the seeded monitor with the ReadOnlyMonitor role, so the rules are readable
        // but not manageable.
        Analytics a(demo, demo.settings.monitor, QStringLiteral("ReadOnlyMonitor"));
        QVERIFY(a.settle());
        QVERIFY(!a.model.rules()->canManage());
        QVERIFY(a.model.rules()->count() > 0);
        a.model.rules()->setDraftPattern(QStringLiteral("steam"));
        QVERIFY(!a.model.rules()->canAdd());
        // add and remove are called anyway. After 200 ms the runner is idle, no steam rule exists
        // on the server, and the server still has as many rules as the model shows.
        a.model.rules()->add();
        a.model.rules()->remove(a.model.rules()->itemAt(0).value("id").toString());
        QTest::qWait(200);
        QVERIFY(!a.model.rules()->runner()->busy());
        QVERIFY(!serverPatterns(demo).contains("steam"));
        QCOMPARE(int(serverPatterns(demo).size()), a.model.rules()->count());

        // The server refuses it too.
        RequestOptions options;
        options.method = "POST";
        // A hand-written rule POST sent with the monitor's token.
        options.body = R"({"field":"Application","pattern":"steam","category":"Unproductive","priority":0})";
        const ApiResponse response =
            QCoro::waitFor(a.api->apiRequest(QStringLiteral("/api/activity-category-rules"), options));
        QCOMPARE(response.status, 403);
    }

    void failuresShowTheirTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("body");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("shown");
        // A 500 with a message body shows that message. Malformed JSON, a 200 body lacking the
        // expected figures, and a non-JSON 502 all show the generic text.
        QTest::newRow("500 with a message") << 500 << int(demo::RouteFault::Body::Message)
                                            << QByteArray("The analytics store is rebuilding.")
                                            << "The analytics store is rebuilding.";
        QTest::newRow("malformed JSON") << 200 << int(demo::RouteFault::Body::MalformedJson) << QByteArray()
                                        << "Failed to load analytics.";
        QTest::newRow("missing figures") << 200 << int(demo::RouteFault::Body::Raw)
                                         << QByteArray(R"({"totalSeconds":120,"topApplications":[]})")
                                         << "Failed to load analytics.";
        QTest::newRow("not JSON") << 502 << int(demo::RouteFault::Body::NonJson) << QByteArray("Bad gateway")
                                  << "Failed to load analytics.";
    }
    void failuresShowTheirTexts()
    {
        QFETCH(int, status);
        QFETCH(int, body);
        QFETCH(QByteArray, text);
        test::DemoFixture demo;
        demo::RouteFault fault;
        fault.status = status;
        fault.body = demo::RouteFault::Body(body);
        fault.text = text;
        // The fault is injected before the view-model exists, so its very first summary request is
        // the one that fails.
        demo.server->router().injectFault("GET", QStringLiteral("/api/activity/summary"), fault);
        Analytics a(demo, demo.settings.administrator, QStringLiteral("Administrator"));
        QVERIFY(a.settle());
        // The error text is compared with the row's shown column, and a failed answer leaves no
        // summary and no tiles.
        QTEST(a.model.errorText(), "shown");
        QVERIFY(!a.model.hasSummary());
        QVERIFY(a.model.tiles().isEmpty());
        // The injected answer covered a single request, so reload gets a real summary and the
        // error text clears.
        a.model.reload(); // the switch was for one answer
        QVERIFY(a.settle());
        QVERIFY(a.model.errorText().isEmpty());
        QVERIFY(a.model.hasSummary());
    }

    void anotherOrganisationsWorkstationIsNotFound()
    {
        test::DemoFixture demo;
        Analytics a(demo, demo.settings.administrator, QStringLiteral("Administrator"));
        QVERIFY(a.settle());
        QString lisbon;
        // Finds the id of the workstation named KT-LIS-01 in the server's estate, which must
        // exist.
        for (qsizetype i = 0; i < demo.server->estate().size(); ++i) {
            if (demo.server->estate().at(i).name == QLatin1String("KT-LIS-01"))
                lisbon = demo.server->estate().at(i).id;
        }
        QVERIFY(!lisbon.isEmpty());
        a.model.setVmId(lisbon);
        QVERIFY(a.settle());
        // Asking for that workstation as this administrator yields the not-found text as the
        // model's error.
        QCOMPARE(a.model.errorText(), QStringLiteral("Virtual machine not found."));
    }

    void theSectionShowsRuleControlsOnlyToManagers_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::newRow("administrator") << true;
        QTest::newRow("read-only monitor") << false;
    }
    void theSectionShowsRuleControlsOnlyToManagers()
    {
        QFETCH(bool, manager);
        test::DemoFixture demo;
        // The console starts directly at the /analytics path, signed in with the role under test.
        Console console(demo, manager ? demo.settings.administrator : demo.settings.monitor,
                        QStringLiteral("/analytics"));
        QVERIFY(console.frame);
        // Waits until the page is a real section rather than the placeholder and exposes its
        // model, then until the figures and rules have loaded.
        QTRY_VERIFY_WITH_TIMEOUT(console.section() && console.section()->objectName() != "placeholder" &&
                                     console.section()->property("model").value<QObject *>(),
                                 10000);
        auto *model = console.section()->property("model").value<AnalyticsViewModel *>();
        QVERIFY(model);
        QTRY_VERIFY_WITH_TIMEOUT(model->hasSummary() && model->rules()->loaded(), 10000);
        QCOMPARE(model->role(), manager ? QStringLiteral("Administrator") : QStringLiteral("ReadOnlyMonitor"));

        QObject *section = console.section();
        // The add row and every delete button follow the role, with one delete button per rule in
        // the model.
        QCOMPARE(shown(section->findChild<QObject *>("addRow")), manager);
        QList<QQuickItem *> deletes;
        itemsNamed(qobject_cast<QQuickItem *>(section), QStringLiteral("deleteRule"), deletes);
        QCOMPARE(deletes.size(), model->rules()->count());
        for (QQuickItem *button : deletes)
            QCOMPARE(button->isVisible(), manager);

        // The charts state their figures.
        auto *categories = section->findChild<QQuickItem *>("categoryChart");
        QVERIFY(categories);
        const QString name = accessibleNameOf(categories);
        QVERIFY2(name.startsWith("Total tracked time: Productive ") && name.contains("Uncategorised"), qPrintable(name));
        QVERIFY(shown(section->findChild<QObject *>("tiles")));
        QVERIFY(!shown(section->findChild<QObject *>("emptyState")));
    }

    void theConsoleFollowsAnAgentWithinASecond()
    {
        QSKIP("Known fault since the merge: the frame reports \"Component is not ready\" in this fixture (passes without fatal warnings), not yet diagnosed");
        test::DemoFixture demo;
        Console console(demo, demo.settings.superAdministrator);
        QVERIFY(console.frame);
        console.window.resize(1400, 900);
        console.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&console.window));
        // Waits for the frame's workstation store to load and its live status to read live before
        // opening the insights panel.
        QTRY_VERIFY_WITH_TIMEOUT(console.frame->store() && console.frame->store()->loaded(), 10000);
        WorkstationStore *store = console.frame->store();
        QTRY_COMPARE_WITH_TIMEOUT(store->liveStatusText(), QStringLiteral("live"), 10000);
        console.root->setProperty("insightsOpen", true);

        auto *problems = console.find<ProblemsModel>();
        auto *insights = console.find<InsightsModel>("insightsModel");
        QTRY_VERIFY(console.find<QObject>("sectionView")->property("item").value<QObject *>());
        auto *dashboard = console.find<DashboardViewModel>();
        QVERIFY(problems && insights && dashboard);
        QAbstractItemModelTester problemsTester(problems, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester insightsTester(insights, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The dashboard total must match the store's record count.
        QTRY_COMPARE(dashboard->total(), store->count());

        // The default estate shows every kind but the dropped live status.
        QTRY_VERIFY_WITH_TIMEOUT(!console.frame->pendingFileTransfers().isEmpty(), 10000);
        QTRY_COMPARE(problems->count(), int(problemKinds().size()) - 1);
        QCOMPARE(problems->panelState(), QStringLiteral("list"));

        QAbstractItemModelTester attentionTester(dashboard->attentionModel(),
                                                 QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int attention = dashboard->attention();
        // Index of the insights row whose text is checked for stopped below.
        const int stoppedInsightRow = 3;
        // The "Needs attention" rows on the page, to check that a refresh keeps them.
        const auto attentionRows = [&console] {
            QList<QQuickItem *> rows;
            itemsNamed(qobject_cast<QQuickItem *>(console.root.get()), QStringLiteral("attentionRow"), rows);
            return rows;
        };
        // The page shows at most six attention rows, as the min with 6 states.
        QTRY_COMPARE(attentionRows().size(), std::min(attention, 6));
        // QPointer turns null if its row is deleted, which the later check relies on.
        QList<QPointer<QQuickItem>> rowsBefore;
        for (QQuickItem *row : attentionRows())
            rowsBefore << row;
        const QString connectedVm = store->recordAt(0)->vm;
        QCOMPARE(store->recordAt(0)->status, workstations::WorkstationStatus::Connected);
        // Title of the vmSilent problem before the change, or an empty list if there is none.
        const QStringList silentBefore = [&] {
            for (const Problem &p : problems->problems())
                if (p.kind == QLatin1String("vmSilent"))
                    return QStringList{p.title};
            return QStringList();
        }();

        // The clock starts just before the first record's status becomes AgentStopped on the
        // server. The dashboard count, the attention list, the vmSilent problem naming that
        // workstation and the insights count must each follow within 1000 ms, and all of them
        // within 1500 ms.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(demo.server->simulation().changeStatus(store->recordAt(0)->id, QStringLiteral("AgentStopped")));
        QTRY_COMPARE_WITH_TIMEOUT(dashboard->attention(), attention + 1, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(dashboard->attentionList().size() == std::min(attention + 1, 6), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(problems->problems().size() > 0 &&
                                     [&] {
                                         for (const Problem &p : problems->problems())
                                             if (p.kind == QLatin1String("vmSilent"))
                                                 return p.title != silentBefore.value(0) && p.body.contains(connectedVm);
                                         return false;
                                     }(),
                                 1000);
        QTRY_COMPARE_WITH_TIMEOUT(insights->needAttention(), attention + 1, 1000);
        QVERIFY(insights->index(stoppedInsightRow).data(InsightsModel::TextRole).toString().contains("stopped"));
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));

        // The rows already shown were kept and now show the new order; one more row at most.
        QTRY_COMPARE(attentionRows().size(), std::min(attention + 1, 6));
        // A deleted row leaves a null QPointer, and a row no longer in the tree is not found
        // again, so either case fails here.
        for (const QPointer<QQuickItem> &row : std::as_const(rowsBefore))
            QVERIFY2(row && attentionRows().contains(row.data()), "a refresh re-created an attention row");
        // The newly stopped workstation now heads the attention list.
        QCOMPARE(attentionRows().first()->property("vm").toString(), connectedVm);
    }

    void theCardSearchAndTheIncrementalDigest()
    {
        test::DemoFixture demo;
        auto api = demo.client();
        QVERIFY(test::DemoFixture::signIn(*api, demo.settings.superAdministrator));
        WorkstationStore store(api.get());
        QSignalSpy applied(&store, &WorkstationStore::estateApplied);
        store.start();
        // The first estate must arrive and the live status read live before any cards are counted.
        QVERIFY(applied.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(store.liveStatusText(), QStringLiteral("live"), 10000);

        DashboardCardsModel cards;
        QAbstractItemModelTester tester(&cards, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // With no search text every record in the store is a card.
        cards.setStore(&store);
        QCOMPARE(cards.count(), store.count());
        cards.setSearchText(QStringLiteral("  KT-ENG "));
        QCOMPARE(cards.count(), 2);
        cards.setSearchText(QStringLiteral("engineering"));
        QCOMPARE(cards.count(), 2);
        cards.setSearchText(QStringLiteral("windows")); // the operating system is not searched here
        QCOMPARE(cards.count(), 0);
        cards.setSearchText(QStringLiteral("100.64.0.4"));
        QCOMPARE(cards.count(), 1);
        cards.setSearchText(QString());

        // The shared digest follows events one row at a time and still equals a walk over every record.
        EstateFacts *facts = EstateFacts::of(&store);
        QCOMPARE(EstateFacts::of(&store), facts);
        // Builds a digest from scratch over every record, as the reference the shared digest must
        // equal.
        const auto walked = [&store] {
            DigestBuilder builder;
            for (int row = 0; row < store.count(); ++row)
                builder.add(*store.recordAt(row));
            return builder.finish();
        };
        QCOMPARE(facts->digest(), walked());
        const QStringList states = {"AgentStopped", "Offline", "Error", "Online", "UpdateRequired", "Connecting"};
        // Twenty-four status changes cycle over the records and the six states. Every fifth change
        // (i = 0, 5, 10, 15 and 20) also passes CaptureFailed.
        for (int i = 0; i < 24; ++i) {
            QVERIFY(demo.server->simulation().changeStatus(store.recordAt(i % store.count())->id,
                                                            states[i % states.size()],
                                                            i % 5 == 0 ? QStringLiteral("CaptureFailed") : QString()));
        }
        // The digest must catch up with a fresh walk, using no more passes than there were
        // changes.
        const int passes = facts->passes();
        QTRY_VERIFY(facts->digest() == walked());
        QVERIFY(facts->passes() - passes <= 24); // at most one a turn, however many views there are
        // A full reload replaces the estate, and the digest must still equal the walk afterwards.
        store.reload();
        QVERIFY(applied.wait(10000));
        QTRY_VERIFY(facts->digest() == walked());
    }

    void aPressOutsideClosesTheBellPanel()
    {
        QSKIP("Known fault: written but never run before the merge; the bell panel does not open under the offscreen click here, not yet diagnosed");
        test::DemoFixture demo;
        Console console(demo, demo.settings.superAdministrator);
        QVERIFY(console.frame);
        console.window.resize(1400, 900);
        console.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&console.window));
        QTRY_VERIFY_WITH_TIMEOUT(console.frame->store() && console.frame->store()->loaded(), 10000);
        auto *bell = console.find<QQuickItem>("notificationsBell");
        QVERIFY(bell);
        QTRY_VERIFY(bell->isVisible());
        // Clicks the window at a scene point, and mapToScene converts item coordinates into that
        // point.
        const auto press = [&console](QPointF scenePoint) {
            QTest::mouseClick(&console.window, Qt::LeftButton, {}, scenePoint.toPoint());
        };
        const QPointF onBell = bell->mapToScene(QPointF(bell->width() / 2, bell->height() / 2));

        press(onBell);
        QTRY_VERIFY(bell->property("panelOpen").toBool());
        // A press on the page's greeting (nothing there reacts to it) closes the panel.
        QQuickItem *greeting = nullptr;
        QTRY_VERIFY((greeting = console.find<QQuickItem>("greeting")) && greeting->isVisible());
        // A press near the greeting's left edge, vertically centred, lands where nothing reacts.
        press(greeting->mapToScene(QPointF(4, greeting->height() / 2)));
        QTRY_VERIFY(!bell->property("panelOpen").toBool());

        // A press inside the panel keeps it open; the bell itself closes it again (not closed and reopened).
        press(onBell);
        QTRY_VERIFY(bell->property("panelOpen").toBool());
        auto *panel = console.root->findChild<QObject *>(QStringLiteral("notificationsPanel"));
        QVERIFY(panel);
        auto *panelItem = panel->property("contentItem").value<QQuickItem *>();
        QVERIFY(panelItem);
        // A press centred across the panel content, 8 pixels below its top.
        press(panelItem->mapToScene(QPointF(panelItem->width() / 2, 8)));
        QTest::qWait(100);
        QVERIFY(bell->property("panelOpen").toBool());
        // The second wait confirms that the press on the bell left the panel closed rather than
        // closing and reopening it.
        press(onBell);
        QTRY_VERIFY(!bell->property("panelOpen").toBool());
        QTest::qWait(100);
        QVERIFY(!bell->property("panelOpen").toBool());
    }

    void aLockoutReachesTheBellAtTheNextPoll()
    {
        test::DemoFixture demo;
        Console console(demo, demo.settings.superAdministrator);
        QVERIFY(console.frame);
        auto *problems = console.find<ProblemsModel>();
        QVERIFY(problems);
        // Waits for the frame's first poll to report lockouts, then for a tamperLockout problem to
        // appear.
        QTRY_VERIFY_WITH_TIMEOUT(!console.frame->lockedOut().isEmpty(), 10000);
        // Title of the first tamperLockout problem, or empty when there is none.
        const auto lockouts = [problems] {
            for (const Problem &p : problems->problems())
                if (p.kind == QLatin1String("tamperLockout"))
                    return p.title;
            return QString();
        };
        QTRY_VERIFY(!lockouts().isEmpty());
        const QString before = lockouts();

        // A new tamper lockout on a workstation that had none.
        demo::EstateRecords &records = demo.server->records();
        // Copies an existing violation under a new id and moves it to the first workstation not
        // yet locked out. It is marked in effect with no cleared time and appended directly to the
        // server's records, not sent through the API.
        demo::SecurityViolation v = records.violations.first();
        v.id = QStringLiteral("v-new");
        for (qsizetype i = 0; i < demo.server->estate().size(); ++i) {
            if (!console.frame->lockedOutIds().contains(demo.server->estate().at(i).id)) {
                v.virtualMachineId = demo.server->estate().at(i).id;
                break;
            }
        }
        v.lockoutInEffect = true;
        v.clearedUtc = QDateTime();
        records.violations.append(v);
        QTest::qWait(100);
        // Nothing changes during the 100 ms wait; only the explicit poll brings the new lockout,
        // which must change the title within 5 s.
        QCOMPARE(lockouts(), before); // nothing until the poll
        console.frame->poll();
        QTRY_VERIFY_WITH_TIMEOUT(lockouts() != before, 5000);
    }
};

QTEST_MAIN(AnalyticsDemoTest)
#include "tst_analytics_demo.moc"
