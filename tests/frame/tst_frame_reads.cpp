// The frame's own reads against a scripted server: the polled lists, the posture figure, the DNS
// filtering status and the administrator's record, with answers that arrive but cannot be read; and a
// sign-out that cannot reach the server.

#include "console/frame/consolesession.h"
#include "console/frame/frameviewmodel.h"
#include "tests/fixtures/unreadablebodies.h"
#include "tests/net/scriptedserver.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using korvane::test::ScriptedServer;

namespace {

// Endpoint paths shared by `FrameServer`'s default answers and by the tests that replace them.
const QString Violations = QStringLiteral("/api/security-violations");
const QString Maintenance = QStringLiteral("/api/monitoring-policies/maintenance");
const QString Posture = QStringLiteral("/api/security/posture");
const QString Dns = QStringLiteral("/api/korvanedns/status");
const QString Me = QStringLiteral("/api/administrators/me");
const QString Logout = QStringLiteral("/api/auth/logout");

// Builds a three-part dotted token: a fixed first part, then compact JSON with sub "a1" and the
// given role, base64url-encoded without padding, then a fixed last part.
QString tokenWithRole(const QString &role)
{
    const QByteArray payload = QJsonDocument(QJsonObject{{"sub", "a1"}, {"role", role}}).toJson(QJsonDocument::Compact);
    return QStringLiteral("e30.%1.sig")
        .arg(QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

/// The frame's endpoints, right until a test breaks one. Everything else is an empty estate.
struct FrameServer {
    ScriptedServer http;
    // Maps a request path to its status and body. The handler looks the path up at each request,
    // so a test may replace an entry at any time and the next request sees it.
    QHash<QString, QPair<int, QByteArray>> answers{
        {Violations, {200, R"([{"virtualMachineId":"vm-1","employeeName":"Dana Lee","lockoutInEffect":true}])"}},
        {Maintenance, {200, R"([{"virtualMachineId":"vm-2","employeeName":"Sam Roe"}])"}},
        {QStringLiteral("/api/install-requests/pending"), {200, "[]"}},
        {QStringLiteral("/api/file-transfer-requests/pending"), {200, "[]"}},
        {Posture, {200, R"({"enforcedCount":3,"totalCount":4})"}},
        {Dns, {200, R"({"enabled":true})"}},
        {QStringLiteral("/api/vms"), {200, R"({"items":[],"totalCount":0,"pageSize":200})"}},
        {QStringLiteral("/api/tab-permissions/me"), {200, "[]"}},
        {QStringLiteral("/api/breaks/summary"), {200, "[]"}},
        {Me, {200, R"({"id":"a1","displayName":"Dana Lee","avatarUrl":"/api/administrators/a1/avatar"})"}},
    };
    // When true, the logout request's socket is aborted with no reply, so the client sees an
    // unreachable server.
    bool dropLogout = false;

    FrameServer()
    {
        // The handler captures `this`, so it reads the current `answers` and `dropLogout` on each
        // request.
        http.setHandler([this](const QHttpServerRequest &request, QTcpSocket *socket) {
            const QString path = request.url().path();
            if (path == Logout && dropLogout) {
                socket->abort();
                return;
            }
            // Any path not in `answers` gets a 404.
            const auto found = answers.constFind(path);
            if (found == answers.constEnd())
                ScriptedServer::respond(socket, 404);
            else
                ScriptedServer::respond(socket, found->first, found->second);
        });
    }
};

// Members are built in declaration order, so `server` exists before `api` reads its base URL.
struct SignedInFrame {
    FrameServer server;
    ApiClient api{*ServerSettings::fromUrl(server.http.base()).settings, nullptr, nullptr};
    WindowLocation location{QUrl(QStringLiteral("korvaneteam://app/"))};
    FrameViewModel frame;

    // The token and api come first and `setSignedIn` last, so the frame's first reads go out with
    // a role and a location in place. Answers changed before `start` therefore reach those first
    // reads.
    void start()
    {
        api.setAccessToken(tokenWithRole(QStringLiteral("SuperAdministrator")));
        frame.setApi(&api);
        frame.setLocation(&location);
        frame.setSignedIn(true);
    }
    // Reduces the sidebar entries to their "id" strings.
    QStringList visibleIds() const
    {
        QStringList ids;
        for (const QVariant &section : frame.visibleSections())
            ids << section.toMap().value(QStringLiteral("id")).toString();
        return ids;
    }
};

// Rows come from the fixture's unreadable variants of the `valid` body, then from the test's own
// cases, all filling the single "body" column.
void addRows(const QByteArray &valid, const QList<QPair<const char *, QByteArray>> &own)
{
    for (const auto &[name, body] : test::unreadableBodies(valid))
        QTest::newRow(name) << body;
    for (const auto &[name, body] : own)
        QTest::newRow(name) << body;
}

} // namespace

class TestFrameReads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An unreadable poll keeps the lists it had: never "nobody is locked out" on a broken answer.
    void unreadablePollsKeepTheLists_data()
    {
        QTest::addColumn<QByteArray>("body");
        addRows(FrameServer().answers.value(Violations).second,
                {{"an entry without its workstation", R"([{"employeeName":"Dana Lee","lockoutInEffect":true}])"},
                 {"a huge name", R"([{"virtualMachineId":"vm-9","employeeName":)" + test::hugeJsonText() + "}]"}});
    }
    void unreadablePollsKeepTheLists()
    {
        QFETCH(QByteArray, body);
        SignedInFrame f;
        f.start();
        // `QTRY` waits until the first poll has filled both lists from the default answers.
        QTRY_COMPARE(f.frame.lockedOutIds(), QStringList{"vm-1"});
        QTRY_COMPARE(f.frame.maintenanceIds(), QStringList{"vm-2"});
        // Both polled endpoints get the same broken body.
        f.server.answers[Violations] = {200, body};
        f.server.answers[Maintenance] = {200, body};
        f.frame.poll();
        // Only the "a huge name" row contains vm-9. It has no lockoutInEffect, so the locked-out
        // list empties while maintenance accepts it.
        if (body.contains("vm-9")) {
            // Readable after all: the name arrives cut to a sane length.
            QTRY_COMPARE(f.frame.lockedOutIds(), QStringList{});
            QTRY_COMPARE(f.frame.maintenanceIds(), QStringList{"vm-9"});
            // The incoming name is cut to at most 1000 characters.
            QVERIFY(f.frame.maintenance().first().toMap().value("employeeName").toString().size() <= 1000);
            return;
        }
        // A fixed wait lets the poll's answer arrive. `QTRY` would pass at once on the unchanged
        // lists.
        QTest::qWait(300);
        QCOMPARE(f.frame.lockedOutIds(), QStringList{"vm-1"});
        QCOMPARE(f.frame.maintenanceIds(), QStringList{"vm-2"});
    }

    void unreadablePostureIsNotShown_data()
    {
        QTest::addColumn<QByteArray>("body");
        addRows(FrameServer().answers.value(Posture).second,
                {{"no total", R"({"enforcedCount":3})"}, {"counts as text", R"({"enforcedCount":"3","totalCount":"4"})"}});
    }
    void unreadablePostureIsNotShown()
    {
        QFETCH(QByteArray, body);
        SignedInFrame f;
        // Set before `start`, so the very first posture read gets the broken body.
        f.server.answers[Posture] = {200, body};
        f.start();
        // The locked-out list filling shows the other reads have returned, and the extra 100 ms
        // covers posture.
        QTRY_COMPARE(f.frame.lockedOutIds(), QStringList{"vm-1"}); // the frame's reads have come back
        QTest::qWait(100);
        QVERIFY(!f.frame.postureKnown());
    }

    // The DNS status: a refused call hides the section; an answer that cannot be read keeps it, with
    // the reason, since it does not say the module is off.
    void dnsStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("error");
        // The message expected whenever the DNS answer arrives but cannot be read.
        const QString fallback = FrameViewModel::DnsStatusFallback;
        QTest::newRow("enabled") << 200 << QByteArray(R"({"enabled":true})") << true << true << QString();
        QTest::newRow("disabled") << 200 << QByteArray(R"({"enabled":false})") << false << false << QString();
        // A refused call or a server error hides the section without any error text.
        QTest::newRow("refused") << 403 << QByteArray(R"({"message":"No."})") << false << false << QString();
        QTest::newRow("server error") << 500 << QByteArray() << false << false << QString();
        for (const auto &[name, body] : test::unreadableBodies(R"({"enabled":true})"))
            QTest::newRow(name) << 200 << body << true << false << fallback;
        QTest::newRow("no enabled member") << 200 << QByteArray(R"({"mode":"on"})") << true << false << fallback;
        // "false" as text is not a boolean, so it counts as unreadable, not as disabled.
        QTest::newRow("enabled as text") << 200 << QByteArray(R"({"enabled":"false"})") << true << false << fallback;
    }
    void dnsStatus()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, listed);
        QFETCH(bool, enabled);
        QFETCH(QString, error);
        SignedInFrame f;
        f.server.answers[Dns] = {status, body};
        f.start();
        QTRY_COMPARE(f.frame.lockedOutIds(), QStringList{"vm-1"});
        QTest::qWait(100);
        QCOMPARE(f.frame.dnsFilteringEnabled(), enabled);
        QCOMPARE(f.frame.dnsStatusError(), error);
        QCOMPARE(f.visibleIds().contains(QStringLiteral("korvanedns")), listed);
        // Only rows with an error try again, checking that a readable retry enables DNS filtering
        // and clears the message.
        if (!error.isEmpty()) {
            f.server.answers[Dns] = {200, R"({"enabled":true})"};
            f.frame.retryDnsStatus();
            QTRY_VERIFY(f.frame.dnsFilteringEnabled());
            QCOMPARE(f.frame.dnsStatusError(), QString());
        }
    }

    void theWindowsVisibilityReachesTheStore()
    {
        SignedInFrame f;
        // Visibility is set before `start`, and the store made later must still pick it up as
        // hidden.
        f.frame.setWindowVisible(false);
        f.start();
        QVERIFY(f.frame.store());
        QVERIFY(!f.frame.store()->windowVisible());
        f.frame.setWindowVisible(true);
        QVERIFY(f.frame.store()->windowVisible());
    }

    void theAdministratorsPictureAndName_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("avatar");
        // A relative avatar path is resolved against the server's base URL. "{base}" is replaced
        // in the check below.
        QTest::newRow("server path") << QByteArray(R"({"displayName":"Dana Lee","avatarUrl":"/api/administrators/a1/avatar"})")
                                     << "Dana Lee" << "{base}/api/administrators/a1/avatar";
        QTest::newRow("no picture") << QByteArray(R"({"displayName":"Dana Lee","avatarUrl":null})") << "Dana Lee" << "";
        // Left to the engine's network rule, which refuses every origin but the server's.
        QTest::newRow("elsewhere") << QByteArray("{\"displayName\":\"Dana Lee\",\"avatarUrl\":\"https://elsewhere.example/a.png\"}")
                                   << "Dana Lee" << "https://elsewhere.example/a.png";
        // A non-JSON record leaves the name empty and the avatar unset.
        QTest::newRow("unreadable record") << QByteArray("<html>") << "" << "";
    }
    void theAdministratorsPictureAndName()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        QFETCH(QString, avatar);
        FrameServer server;
        server.answers[Me] = {200, body};
        ApiClient api(*ServerSettings::fromUrl(server.http.base()).settings, nullptr, nullptr);
        api.setAccessToken(tokenWithRole(QStringLiteral("Administrator")));
        // The session is driven on its own, without a `FrameViewModel`.
        ConsoleSession session;
        session.setApi(&api);
        QSignalSpy changed(&session, &ConsoleSession::administratorChanged);
        session.adminSignedIn();
        // When a name is expected, the test waits for the change signal. Otherwise it waits a
        // fixed time and then checks that nothing was filled in.
        if (!name.isEmpty())
            QVERIFY(changed.wait(3000));
        else
            QTest::qWait(300);
        QCOMPARE(session.displayName(), name);
        // "Dana Lee" gives "DL"; with no name the initials are "?".
        QCOMPARE(session.initials(), name.isEmpty() ? QStringLiteral("?") : QStringLiteral("DL"));
        QCOMPARE(session.avatarSource().toString(),
                 QString(avatar).replace(QStringLiteral("{base}"), server.http.base().toString()));
    }

    void aSignOutThatCannotReachTheServerSaysSo()
    {
        FrameServer server;
        // The logout request will be aborted, so the sign-out cannot reach the server.
        server.dropLogout = true;
        ApiClient api(*ServerSettings::fromUrl(server.http.base()).settings, nullptr, nullptr);
        api.setAccessToken(tokenWithRole(QStringLiteral("Administrator")));
        ConsoleSession session;
        session.setApi(&api);
        session.adminSignedIn();
        session.signOut();
        // `signingOut` is already true before any reply arrives.
        QVERIFY(session.signingOut());
        QTRY_VERIFY(!session.signingOut());
        // After the failed sign-out the session stays signed in, keeps its access token and
        // reports `SignOutUnreachable`.
        QVERIFY(session.signedIn());
        QCOMPARE(session.signOutError(), ConsoleSession::SignOutUnreachable);
        QVERIFY(api.accessToken());

        // Once the server answers, the sign-out goes through and the message goes with it.
        server.dropLogout = false;
        // A 204 with an empty body is the successful logout answer.
        server.answers[Logout] = {204, {}};
        session.signOut();
        // The sign-out completes and the earlier error message is cleared.
        QTRY_VERIFY(!session.signedIn());
        QCOMPARE(session.signOutError(), QString());
    }
};

QTEST_GUILESS_MAIN(TestFrameReads)
#include "tst_frame_reads.moc"
