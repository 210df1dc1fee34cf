/*
 * Exercises the console's access and workstation layers end to end against a demo server started
 * inside the test process. Each test starts its own server and signs in with a seeded account,
 * which stores the access token on the ApiClient. It then loads section access from that client.
 * The first test drives a WorkstationStore until it is live with the full estate. It checks that a
 * simulated state change signals one row, refreshes, and deletes a workstation through
 * VirtualMachinesViewModel. The second test checks that a restricted administrator is redirected
 * away from a forbidden section.
 */
#include "console/access/capabilityset.h"
#include "console/access/sectionaccess.h"
#include "console/workstations/virtualmachinesviewmodel.h"
#include "console/workstations/workstationstore.h"
#include "demo/demoserver.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace korvane;

namespace {

/// The demo server in this process, with a larger estate than the seeded dozen (so it pages) and
/// agents that change their state often.
std::unique_ptr<demo::DemoServer> startDemo()
{
    demo::DemoSettings settings;
    settings.quiet = true;
    // This count, not the seeded default, is what the store is expected to reach below and what
    // drops to 449 after the delete.
    settings.workstationCount = 450;
    settings.simulateIntervalMs = 50;
    auto server = std::make_unique<demo::DemoServer>(settings);
    QString error;
    if (!server->start(&error))
        qFatal("demo server did not start: %s", qPrintable(error));
    return server;
}

bool signIn(ApiClient &api, const demo::SeededLogin &login)
{
    RequestOptions options;
    options.method = "POST";
    options.body = QJsonDocument(QJsonObject{{"email", login.email}, {"password", login.password}})
                       .toJson(QJsonDocument::Compact);
    const ApiResponse answer = QCoro::waitFor(api.send(QStringLiteral("/api/auth/login"), options, false));
    const QString token = QJsonDocument::fromJson(answer.body).object().value("accessToken").toString();
    // A failed response or an empty token both count as a failed sign-in, and the client keeps no
    // token.
    if (!answer.ok() || token.isEmpty())
        return false;
    api.setAccessToken(token);
    return true;
}

} // namespace

class WorkstationsDemoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSuperAdministratorWatchesTheWholeEstateLive()
    {
        const auto demo = startDemo();
        ApiClient api(*ServerSettings::fromUrl(demo->baseUrl()).settings, nullptr, nullptr);
        QVERIFY(signIn(api, demo::DemoSettings().superAdministrator));

        SectionAccess access;
        access.setApi(&api);
        QSignalSpy accessChanged(&access, &SectionAccess::accessChanged);
        access.reload();
        QVERIFY(accessChanged.wait(5000));
        QCOMPARE(access.allowedSections().size(), 14);
        CapabilitySet capabilities(&api);
        QCoro::waitFor(capabilities.capabilities());
        QVERIFY(capabilities.loaded());

        WorkstationStore store(&api);
        // The tester checks the model's consistency on every change the store makes and fails the
        // running test through QtTest.
        QAbstractItemModelTester tester(&store, QAbstractItemModelTester::FailureReportingMode::QtTest);
        store.start();
        // The store is live before it is expected to hold all 450 rows; both wait up to ten
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(store.liveStatusText(), QStringLiteral("live"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(store.count(), 450, 10000);
        QVERIFY(store.errorText().isEmpty());

        // The simulated agents change state; events reach single rows.
        QSignalSpy dataChanged(&store, &QAbstractItemModel::dataChanged);
        QVERIFY(dataChanged.wait(10000));
        const QModelIndex changed = dataChanged.first().at(0).toModelIndex();
        // Equal first and last indexes mean the change covered one cell rather than a range.
        QCOMPARE(dataChanged.first().at(1).toModelIndex(), changed);

        // A refresh brings the store to exactly what the server lists.
        QSignalSpy applied(&store, &WorkstationStore::estateApplied);
        store.refresh();
        QVERIFY(applied.wait(10000));
        // The refresh happens before the delete, so the count is still the full 450.
        QCOMPARE(store.count(), 450);

        VirtualMachinesViewModel section;
        section.setStore(&store);
        section.setRole(access.role());
        const QString victim = store.recordAt(0)->id;
        QSignalSpy deleted(&section, &VirtualMachinesViewModel::deleteSucceeded);
        section.deleteWorkstation(victim);
        QVERIFY(deleted.wait(5000));
        // The row may disappear only after deleteSucceeded fires, so the count is polled rather
        // than checked at once.
        QTRY_COMPARE_WITH_TIMEOUT(store.count(), 449, 10000);
        QCOMPARE(store.rowOf(victim), -1);
        store.clear();
    }

    void aRestrictedAdministratorSeesFewerSections()
    {
        const auto demo = startDemo();
        ApiClient api(*ServerSettings::fromUrl(demo->baseUrl()).settings, nullptr, nullptr);
        QVERIFY(signIn(api, demo::DemoSettings().restricted));
        SectionAccess access;
        access.setApi(&api);
        QSignalSpy accessChanged(&access, &SectionAccess::accessChanged);
        access.reload();
        QVERIFY(accessChanged.wait(5000));
        QCOMPARE(access.role(), QStringLiteral("Administrator"));
        QVERIFY(!access.isAllowed("live"));
        // A forbidden section is replaced by the dashboard as the section to show.
        QCOMPARE(access.sectionToShow("live"), QStringLiteral("dashboard"));
    }
};

QTEST_GUILESS_MAIN(WorkstationsDemoTest)
#include "tst_workstations_demo.moc"
