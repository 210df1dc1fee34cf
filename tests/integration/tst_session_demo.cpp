// Access tokens and the refresh cookie against the demo server: refresh after expiry, the shared
// refresh, a sign-in surviving a restart through the credential store, and the end of a session.
#include "console/frame/consolesession.h"
#include "demofixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {
// A blocking call for the current administrator's profile through apiRequest, the path that these
// tests show refreshing after a 401.
ApiResponse me(ApiClient &api)
{
    return QCoro::waitFor(api.apiRequest(QStringLiteral("/api/administrators/me")));
}
} // namespace

class TestSessionDemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anExpiredTokenIsRefreshedOnceForParallelCalls()
    {
        // A one-second token lifetime, so expiry can be reached by waiting.
        DemoFixture demo(1);
        auto api = demo.client();
        QVERIFY(DemoFixture::signIn(*api, demo.settings.superAdministrator));
        const QString first = *api->accessToken();
        // Waiting 2100 ms against the one-second lifetime leaves the token surely expired.
        QTest::qWait(2100); // the access token expires

        // The log starts after sign-in, so only the calls below are counted.
        CallLog log(*api);
        // All five requests start before any is awaited, so they overlap and must share a single
        // refresh.
        std::vector<QCoro::Task<ApiResponse>> calls;
        for (int i = 0; i < 5; ++i)
            calls.push_back(api->apiRequest(QStringLiteral("/api/administrators/me")));
        for (auto &call : calls)
            QCOMPARE(QCoro::waitFor(std::move(call)).status, 200);
        QCOMPARE(log.count(QStringLiteral("/api/auth/refresh")), 1);
        // Each call first gets a 401 and is repeated after the shared refresh: 5 + 5 = 10.
        QCOMPARE(log.count(QStringLiteral("/api/administrators/me")), 10); // five 401s, five repeats
        QVERIFY(*api->accessToken() != first);
    }

    void aSignInSurvivesARestartThroughTheCredentialStore()
    {
        DemoFixture demo(1);
        MemorySecretStore keychain;
        {
            auto api = demo.client(&keychain);
            QVERIFY(DemoFixture::signIn(*api, demo.settings.administrator));
            QCOMPARE(me(*api).status, 200);
        }
        // 1100 ms is past the one-second lifetime, so the stored cookie must drive a refresh.
        QTest::qWait(1100);
        // A new process: no access token, the refresh cookie comes back from the credential store.
        auto restarted = demo.client(&keychain);
        QVERIFY(!restarted->accessToken());
        // Restoring must finish before the first request, or that request goes out without the
        // refresh cookie.
        QCoro::waitFor(restarted->restoreCookies());
        CallLog log(*restarted);
        const ApiResponse answer = me(*restarted);
        QCOMPARE(answer.status, 200);
        QCOMPARE(log.count(QStringLiteral("/api/auth/refresh")), 1);
        QCOMPARE(QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("email")).toString(),
                 demo.settings.administrator.email);

        // Without the stored cookie there is nothing to refresh from.
        MemorySecretStore empty;
        // An empty store holds no cookie, so the call below ends in 401.
        auto stranger = demo.client(&empty);
        QCoro::waitFor(stranger->restoreCookies());
        QCOMPARE(me(*stranger).status, 401);
    }

    void aRefusedRefreshEndsTheSession()
    {
        DemoFixture demo(1);
        auto api = demo.client();
        ConsoleSession session;
        session.setApi(api.get());
        QVERIFY(DemoFixture::signIn(*api, demo.settings.superAdministrator));
        // Marked so the test can later see the refused refresh clear it.
        api->markHadSession();
        session.adminSignedIn();
        QVERIFY(session.signedIn());

        // Another window signs the same cookie out; the next expiry cannot be refreshed.
        auto other = demo.client();
        RequestOptions logout;
        logout.method = QByteArrayLiteral("POST");
        // Only cookies scoped to the refresh URL are copied, so the other client's logout revokes
        // the same refresh cookie this client holds.
        const auto cookies = api->network()->cookieJar()->cookiesForUrl(QUrl(demo.server->baseUrl() + QStringLiteral("/api/auth/refresh")));
        for (const QNetworkCookie &cookie : cookies)
            other->network()->cookieJar()->insertCookie(cookie);
        // Dividing by 100 accepts any 2xx status.
        QCOMPARE(QCoro::waitFor(other->send(QStringLiteral("/api/auth/logout"), logout, false)).status / 100, 2);
        QTest::qWait(2100); // the access token expires

        CallLog log(*api);
        // One refresh is tried and refused, so the call ends in 401 and the session is reported as
        // expired rather than merely signed out.
        QCOMPARE(me(*api).status, 401);
        QCOMPARE(log.count(QStringLiteral("/api/auth/refresh")), 1);
        QVERIFY(!session.signedIn());
        QVERIFY(session.sessionExpired());
        QVERIFY(!api->accessToken());
        QVERIFY(!api->hadSession());

        // The refresh's own 401 never refreshes again, and a call without retry never refreshes.
        log.paths.clear();
        RequestOptions post;
        post.method = QByteArrayLiteral("POST");
        // The refresh endpoint's own 401 must not start another refresh, even with retry set to
        // true.
        QCOMPARE(QCoro::waitFor(api->apiRequest(QStringLiteral("/api/auth/refresh"), post, true)).status, 401);
        QCOMPARE(QCoro::waitFor(api->apiRequest(QStringLiteral("/api/administrators/me"), {}, false)).status, 401);
        // Still one: the direct refresh POST itself, with no refresh added by either call.
        QCOMPARE(log.count(QStringLiteral("/api/auth/refresh")), 1);
    }

    void signingOutByHandIsNotAnExpiry()
    {
        DemoFixture demo;
        auto api = demo.client();
        ConsoleSession session;
        session.setApi(api.get());
        QVERIFY(DemoFixture::signIn(*api, demo.settings.superAdministrator));
        session.adminSignedIn();
        // The display name arrives asynchronously after sign-in, so it is polled.
        QTRY_COMPARE(session.displayName().isEmpty(), false);
        QCOMPARE(session.initials().size(), 2);
        session.signOut();
        QTRY_VERIFY(!session.signedIn());
        // A manual sign-out leaves the session unexpired, unlike the refused refresh above.
        QVERIFY(!session.sessionExpired());
        QVERIFY(!api->accessToken());
    }

    // Rows expect the first letters of the first two words, uppercased, with extra whitespace
    // ignored and "?" when there is no word.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "ana lopez" << "AL";
        // Only the first two of three words count.
        QTest::newRow("three words") << "Mary Ann Smith" << "MA";
        QTest::newRow("one word") << "Priya" << "P";
        QTest::newRow("extra spaces") << "  jo   ng " << "JN";
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("spaces only") << "   " << "?";
    }

    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(ConsoleSession::initialsOf(name), initials);
    }
};

QTEST_GUILESS_MAIN(TestSessionDemo)
#include "tst_session_demo.moc"
