/*
 * Tests CapabilitySet and SectionAccess against a local scripted HTTP server. AccessServer answers
 * the capability and section-access paths from fields that each test changes between calls; it
 * also counts calls per path and can delay answers. Client holds an ApiClient pointed at that
 * server with an Administrator token. The tests check several behaviours: repeated and concurrent
 * asks share one call; failed or unreadable answers leave nothing loaded and are retried;
 * forgetting drops late answers; and the role and the entries together decide the allowed
 * sections.
 */
#include "console/access/capabilityset.h"
#include "console/access/sectionaccess.h"
#include "tests/fixtures/unreadablebodies.h"
#include "tests/net/scriptedserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTask>

using namespace korvane;
using korvane::test::ScriptedServer;

namespace {

/// An access token whose payload carries `role`; the console reads it without verifying.
QString tokenWithRole(const QString &role)
{
    // The payload is compact JSON with sub and role, base64url-encoded without padding. It sits
    // between fixed first and last segments, so only the middle part varies.
    const QByteArray payload =
        QJsonDocument(QJsonObject{{"sub", "a1"}, {"role", role}}).toJson(QJsonDocument::Compact);
    return QStringLiteral("e30.%1.sig")
        .arg(QString::fromLatin1(
            payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

/// The two access calls, with answers the test changes as it goes. Answers can be held back to show
/// what callers see while a call is on its way.
struct AccessServer {
    ScriptedServer http;
    int capabilityCalls = 0;
    int accessCalls = 0;
    int capabilityStatus = 200;
    QJsonArray capabilities{"DeleteRecordings", "KorvaneDnsView"};
    int accessStatus = 200;
    QJsonArray access;
    int delayMs = 0;
    // When set, these bytes are sent for the capability path whatever the status, so tests can
    // feed malformed answers with status 200.
    std::optional<QByteArray> capabilityBody; // answers with these bytes instead

    AccessServer()
    {
        http.setHandler([this](const QHttpServerRequest &request, QTcpSocket *socket) {
            // The socket may be gone by the time a delayed reply fires; the QPointer then makes
            // the reply a no-op.
            QPointer<QTcpSocket> guarded(socket);
            const QString path = request.url().path();
            // Any other path gets 404 with an empty body.
            int status = 404;
            QByteArray body;
            if (path == CapabilitySet::Path) {
                ++capabilityCalls;
                status = capabilityStatus;
                // Choice order: an explicit capabilityBody first, then the capability list on 200,
                // otherwise an error body with a message member.
                body = capabilityBody ? *capabilityBody
                       : status == 200 ? QJsonDocument(QJsonObject{{"capabilities", capabilities}}).toJson()
                                       : QByteArray(R"({"message":"Not today"})");
            } else if (path == SectionAccess::Path) {
                ++accessCalls;
                status = accessStatus;
                // The access path sends the access array on 200, or non-JSON text otherwise.
                body = status == 200 ? QJsonDocument(access).toJson() : QByteArray("oops");
            }
            // Even with delayMs 0, the reply goes out later from the event loop rather than inside
            // the handler. The timer is tied to http, so it is dropped if the server goes away
            // first.
            QTimer::singleShot(delayMs, &http, [guarded, status, body] {
                if (guarded)
                    ScriptedServer::respond(guarded, status, body);
            });
        });
    }
};

struct Client {
    ApiClient api;
    explicit Client(const AccessServer &server)
        : api(*ServerSettings::fromUrl(server.http.base()).settings, nullptr, nullptr)
    {
        // Every test starts with the Administrator role until it sets another token.
        api.setAccessToken(tokenWithRole(QStringLiteral("Administrator")));
    }
};

} // namespace

class AccessServicesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An answer that cannot be read is a failed read, not an empty set kept for the window's life.
    void anUnreadableAnswerIsAFailedRead_data()
    {
        // Each row is a body that fails to parse or lacks a usable list. The last two rows are
        // valid JSON with the wrong shape.
        QTest::addColumn<QByteArray>("body");
        for (const auto &[name, body] : test::unreadableBodies(R"({"capabilities":["DeleteRecordings"]})"))
            QTest::newRow(name) << body;
        QTest::newRow("no capabilities member") << QByteArray(R"({"names":["DeleteRecordings"]})");
        QTest::newRow("capabilities not a list") << QByteArray(R"({"capabilities":"DeleteRecordings"})");
    }
    void anUnreadableAnswerIsAFailedRead()
    {
        QFETCH(QByteArray, body);
        AccessServer server;
        server.capabilityBody = body;
        Client client(server);
        CapabilitySet set(&client.api);
        // waitFor runs the event loop until the task finishes.
        const QSet<QString> failed = QCoro::waitFor(set.capabilities());
        QVERIFY(failed.isEmpty());
        QVERIFY(!set.loaded());
        // With no readable message, the error text is CapabilitySet::Fallback.
        QCOMPARE(set.errorText(), CapabilitySet::Fallback);

        // With the bad body removed, the next ask gets a good answer, showing the failure was not
        // cached: two calls in all.
        server.capabilityBody.reset();
        QVERIFY(QCoro::waitFor(set.capabilities()).contains("DeleteRecordings"));
        QCOMPARE(server.capabilityCalls, 2);
    }

    void capabilitiesAreFalseUntilTheyArrive()
    {
        AccessServer server;
        // The 100 ms delay keeps the answer away long enough to observe the loading state.
        server.delayMs = 100;
        Client client(server);
        CapabilitySet set(&client.api);
        QSignalSpy changed(&set, &CapabilitySet::changed);

        QVERIFY(!set.loaded());
        QVERIFY(!set.has("DeleteRecordings"));
        // Two request() calls while one is pending still make a single server call, as checked by
        // capabilityCalls == 1 at the end.
        set.request();
        set.request();
        QVERIFY(set.loading());
        QVERIFY(!set.has("DeleteRecordings"));
        QVERIFY(changed.wait(3000));
        QVERIFY(set.loaded());
        QVERIFY(set.has("DeleteRecordings"));
        QVERIFY(set.has("KorvaneDnsView"));
        QVERIFY(!set.has("DeleteScreenshots"));
        QCOMPARE(set.names(), (QStringList{"DeleteRecordings", "KorvaneDnsView"}));

        // Later views share the result: no further call.
        set.request();
        const QSet<QString> shared = QCoro::waitFor(set.capabilities());
        QCOMPARE(shared.size(), 2);
        QCOMPARE(server.capabilityCalls, 1);
    }

    void concurrentAskersShareOneCall()
    {
        AccessServer server;
        server.delayMs = 100;
        Client client(server);
        CapabilitySet set(&client.api);
        QSet<QString> first, second;
        bool firstDone = false, secondDone = false;
        // Both coroutines start before the delayed answer arrives. They must receive equal sets
        // from one call.
        auto a = [&]() -> QCoro::Task<> {
            first = co_await set.capabilities();
            firstDone = true;
        };
        auto b = [&]() -> QCoro::Task<> {
            second = co_await set.capabilities();
            secondDone = true;
        };
        a();
        b();
        // QTRY_VERIFY keeps the event loop turning so both tasks can finish.
        QTRY_VERIFY(firstDone && secondDone);
        QCOMPARE(server.capabilityCalls, 1);
        QCOMPARE(first, second);
        QVERIFY(first.contains("DeleteRecordings"));
    }

    void aFailedReadGivesNothingAndIsRetriedByTheNextAsker()
    {
        AccessServer server;
        server.capabilityStatus = 500;
        Client client(server);
        CapabilitySet set(&client.api);

        const QSet<QString> failed = QCoro::waitFor(set.capabilities());
        QVERIFY(failed.isEmpty());
        QVERIFY(!set.loaded());
        QVERIFY(!set.has("DeleteRecordings"));
        // The error text is the message member of the 500 body.
        QCOMPARE(set.errorText(), QStringLiteral("Not today"));

        server.capabilityStatus = 200;
        const QSet<QString> second = QCoro::waitFor(set.capabilities());
        QCOMPARE(server.capabilityCalls, 2);
        QVERIFY(second.contains("DeleteRecordings"));
        QVERIFY(set.loaded());
        // A later success clears the earlier error text.
        QVERIFY(set.errorText().isEmpty());
    }

    void forgettingReadsTheNewSetNextTime()
    {
        AccessServer server;
        Client client(server);
        CapabilitySet set(&client.api);
        QCoro::waitFor(set.capabilities());
        QVERIFY(set.has("DeleteRecordings"));

        // The server now holds a different set. forgetCapabilities must clear the cached one at
        // once without making a call.
        server.capabilities = QJsonArray{"DeleteScreenshots"};
        set.forgetCapabilities();
        QVERIFY(!set.loaded());
        QVERIFY(!set.has("DeleteRecordings"));
        QCOMPARE(server.capabilityCalls, 1);

        QCoro::waitFor(set.capabilities());
        QCOMPARE(server.capabilityCalls, 2);
        QVERIFY(set.has("DeleteScreenshots"));
        QVERIFY(!set.has("DeleteRecordings"));
    }

    void anAnswerForAForgottenSetIsDropped()
    {
        AccessServer server;
        // The test waits until the call reaches the server and forgets the set while the 150 ms
        // reply is on its way. It then waits 400 ms, well past the reply, to check the late answer
        // did not fill the set.
        server.delayMs = 150;
        Client client(server);
        CapabilitySet set(&client.api);
        set.request();
        QTRY_COMPARE(server.capabilityCalls, 1);
        set.forgetCapabilities();
        QTest::qWait(400);
        QVERIFY(!set.loaded());
        QVERIFY(!set.has("DeleteRecordings"));
    }

    void sectionAccessFollowsRoleAndEntries()
    {
        AccessServer server;
        server.access = QJsonArray{QJsonObject{{"tab", "Employees"}, {"level", "None"}},
                                   QJsonObject{{"tab", "Logs"}, {"level", "ReadOnly"}}};
        Client client(server);
        SectionAccess access;
        access.setApi(&client.api);

        // Before the entries arrive the role alone decides.
        QCOMPARE(access.role(), QStringLiteral("Administrator"));
        QVERIFY(access.managing());
        QVERIFY(!access.superAdministrator());
        // Nine is the Administrator's list from the role alone.
        QCOMPARE(access.allowedSections().size(), 9);

        QSignalSpy changed(&access, &SectionAccess::accessChanged);
        access.reload();
        QVERIFY(changed.wait(3000));
        QVERIFY(access.entriesKnown());
        // Employees at None drops employees from the nine, while Logs at ReadOnly keeps logs:
        // eight remain.
        QCOMPARE(access.allowedSections(), (QStringList{"dashboard", "live", "recordings", "screenshots",
                                                        "logs", "analytics", "policies", "korvanedns"}));
        // A section that is not allowed is swapped for the first allowed one, here the dashboard.
        QCOMPARE(access.sectionToShow("employees"), QStringLiteral("dashboard"));
        QCOMPARE(access.sectionToShow("logs"), QStringLiteral("logs"));
        QCOMPARE(access.sections().first().toMap().value("label").toString(), QStringLiteral("Dashboard"));

        // A refresh that brings another role takes effect at once.
        QSignalSpy roleChanged(&access, &SectionAccess::roleChanged);
        // Changing the token on the shared ApiClient alone emits roleChanged exactly once.
        client.api.setAccessToken(tokenWithRole(QStringLiteral("ReadOnlyMonitor")));
        QCOMPARE(roleChanged.count(), 1);
        // These are the read-only monitor's five sections minus employees, which the loaded
        // entries still set to None: four remain.
        QCOMPARE(access.allowedSections(), (QStringList{"recordings", "screenshots", "logs", "analytics"}));
        QCOMPARE(access.roleLabel(), QStringLiteral("Read-Only Monitor"));

        // Signing out forgets the entries; without a token nothing is allowed and nothing is switched.
        access.clear();
        client.api.setAccessToken(std::nullopt);
        QVERIFY(access.allowedSections().isEmpty());
        // With nothing allowed there is no section to switch to, so the requested id comes back
        // unchanged.
        QCOMPARE(access.sectionToShow("vms"), QStringLiteral("vms"));
    }

    void aFailedEntryReadEqualsAnEmptyList()
    {
        AccessServer server;
        // A 500 answer still marks the entries as known. A second SectionAccess loading a real
        // empty list must then give the same nine Administrator sections.
        server.accessStatus = 500;
        Client client(server);
        SectionAccess failed;
        failed.setApi(&client.api);
        QSignalSpy changed(&failed, &SectionAccess::accessChanged);
        failed.reload();
        QVERIFY(changed.wait(3000));
        QVERIFY(failed.entriesKnown());

        server.accessStatus = 200;
        server.access = QJsonArray{};
        SectionAccess empty;
        empty.setApi(&client.api);
        QSignalSpy emptyChanged(&empty, &SectionAccess::accessChanged);
        empty.reload();
        QVERIFY(emptyChanged.wait(3000));
        QCOMPARE(failed.allowedSections(), empty.allowedSections());
        QCOMPARE(failed.allowedSections().size(), 9);
    }
};

// Only an event loop is needed for the sockets and timers, so no GUI application is created.
QTEST_GUILESS_MAIN(AccessServicesTest)
#include "tst_accessservices.moc"
