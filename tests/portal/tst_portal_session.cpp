// The portal's client against a scripted server: what goes on the wire, how answers of every shape
// end, unread polling, expiry, and sending several files when one fails.

#include "console/core/windowstore.h"
#include "console/net/apiclient.h"
#include "portal/breakstate.h"
#include "portal/employeesession.h"
#include "portal/messaging/conversation.h"
#include "portal/portalframemodel.h"
#include "portal/portalviewmodel.h"
#include "portal/worksummary.h"
#include "tests/net/scriptedserver.h"

#include <QAbstractItemModelTester>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using namespace korvane::portal;
using korvane::test::ScriptedServer;

namespace {

// A profile with an email and mustChangePassword false. Tests copy it and flip that flag to get
// the temporary-password case.
const QByteArray Profile = R"({"displayName":"Lena Hartmann","jobTitle":null,"email":"lena@example.com","phone":null,
"avatarUrl":null,"status":"Active","mustChangePassword":false,"audioConsentGrantedUtc":null,
"remoteControlConsentGrantedUtc":null,"microphoneConsentGrantedUtc":null})";

// What the server received for one request: method, path, the Authorization, client-name and
// Cookie headers, and the body.
struct Seen {
    QByteArray method;
    QString path;
    QByteArray authorization;
    QByteArray client;
    QByteArray cookie;
    QByteArray body;
};

// One scripted server, one client, one window store; answers by "METHOD /path".
struct Rig {
    ScriptedServer server;
    ApiClient api;
    WindowStore store;
    EmployeeSession session;
    QList<Seen> seen;
    // Handlers keyed by "METHOD /path". A request with no handler gets a 404 with a JSON message.
    QHash<QString, std::function<void(QTcpSocket *)>> answers;

    // The client points at the scripted server's base address. The session sends through it and
    // keeps its token in the store.
    Rig() : api(*ServerSettings::fromUrl(server.base()).settings, nullptr, nullptr)
    {
        session.setApi(&api);
        session.setStore(&store);
        server.setHandler([this](const QHttpServerRequest &request, QTcpSocket *socket) {
            // Any method other than GET, POST or PUT is recorded as DELETE.
            const QByteArray method = request.method() == QHttpServerRequest::Method::Get ? "GET"
                                      : request.method() == QHttpServerRequest::Method::Post ? "POST"
                                      : request.method() == QHttpServerRequest::Method::Put ? "PUT"
                                                                                             : "DELETE";
            // Every request is recorded before it is answered, so headers and bodies can be
            // checked even for 404s. Handlers can also read the current request through
            // seen.last().
            seen.append({method, request.url().path(), ScriptedServer::header(request, "Authorization"),
                         ScriptedServer::header(request, ApiClient::ClientHeader),
                         ScriptedServer::header(request, "Cookie"), request.body()});
            // The key uses only the path and not the query, so requests that differ only in their
            // query share one handler.
            const QString key = QString::fromLatin1(method) + QLatin1Char(' ') + request.url().path();
            if (const auto it = answers.constFind(key); it != answers.constEnd())
                (*it)(socket);
            else
                ScriptedServer::respond(socket, 404, R"({"message":"Not found."})");
        });
    }
    // Registers a handler that always answers with the same status and body. The body defaults to
    // empty.
    void answer(const QString &key, int status, const QByteArray &body = {})
    {
        answers.insert(key, [status, body](QTcpSocket *socket) { ScriptedServer::respond(socket, status, body); });
    }
    // Counts requests by path across all methods. A GET and a POST to the same path both count,
    // which the send test allows for.
    int count(const QString &path) const
    {
        return int(std::count_if(seen.begin(), seen.end(), [&](const Seen &s) { return s.path == path; }));
    }
};

} // namespace

class PortalSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An employee call must carry the bearer token and the client header but no cookie, even
    // though the jar holds refresh cookies for this host.
    void callsCarryTheTokenAndNoCookies()
    {
        Rig rig;
        // The administrators' cookie for the same server must never travel with an employee call.
        rig.api.network()->cookieJar()->insertCookie(
            QNetworkCookie("korvaneteam_refresh", "secret-cookie"));
        QNetworkCookie cookie("korvaneteam_refresh", "secret-cookie");
        cookie.setDomain(QStringLiteral("127.0.0.1"));
        cookie.setPath(QStringLiteral("/"));
        rig.api.network()->cookieJar()->insertCookie(cookie);
        rig.session.storeToken(QStringLiteral("employee-token"));
        rig.answer("GET /api/employee/me", 200, Profile);
        // QCoro::waitFor runs the event loop until the request coroutine finishes.
        const ApiResponse response =
            QCoro::waitFor(rig.session.request(QStringLiteral("GET"), QStringLiteral("/api/employee/me")));
        QVERIFY(response.ok());
        QCOMPARE(rig.seen.size(), 1);
        QCOMPARE(rig.seen[0].authorization, QByteArray("Bearer employee-token"));
        QCOMPARE(rig.seen[0].client, ApiClient::ClientName);
        // The stray cookie header is printed if the check fails.
        QVERIFY2(rig.seen[0].cookie.isEmpty(), rig.seen[0].cookie.constData());
    }

    // A 401 on any call should emit expired once, sign out, and remove the stored token.
    void anUnauthorisedAnswerEndsTheSession()
    {
        Rig rig;
        rig.session.storeToken(QStringLiteral("t1"));
        rig.answer("GET /api/employee/summary", 401, R"({"message":"expired"})");
        QSignalSpy expired(&rig.session, &EmployeeSession::expired);
        QCoro::waitFor(rig.session.request(QStringLiteral("GET"), QStringLiteral("/api/employee/summary")));
        QCOMPARE(expired.count(), 1);
        QVERIFY(!rig.session.signedIn());
        QVERIFY(!rig.store.contains(WindowStore::EmployeeTokenKey));
        // Every later call goes without a token.
        QCoro::waitFor(rig.session.request(QStringLiteral("GET"), QStringLiteral("/api/employee/summary")));
        QVERIFY(rig.seen.last().authorization.isEmpty());
    }

    // Each row gives the address, whether a token is stored, the profile answer's status and body,
    // the expected state, the number of profile reads, and whether the session stays signed in.
    void startTable_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("token");
        QTest::addColumn<int>("meStatus");
        QTest::addColumn<QByteArray>("meBody");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("meCalls");
        QTest::addColumn<bool>("tokenKept");
        // A reset link shows Reset without reading the profile, and it leaves the stored token in
        // place.
        QTest::newRow("reset link with a stored token") << "korvaneteam://app/employee?reset=abc" << true << 200
                                                        << Profile << int(PortalViewModel::Reset) << 0 << true;
        // With no token the portal is signed out at once and sends no profile read.
        QTest::newRow("no token") << "korvaneteam://app/employee/" << false << 200 << Profile
                                  << int(PortalViewModel::SignedOut) << 0 << false;
        QTest::newRow("token, profile read") << "korvaneteam://app/?view=employee" << true << 200 << Profile
                                             << int(PortalViewModel::Portal) << 1 << true;
        QByteArray mustChange = Profile;
        mustChange.replace("\"mustChangePassword\":false", "\"mustChangePassword\":true");
        // A profile with the flag set leads to ForcedChange instead of the portal.
        QTest::newRow("temporary password") << "korvaneteam://app/employee" << true << 200 << mustChange
                                            << int(PortalViewModel::ForcedChange) << 1 << true;
        // A 401, a 500 and a profile without an email all sign out and drop the token after one
        // profile read.
        QTest::newRow("token refused") << "korvaneteam://app/employee" << true << 401 << QByteArray()
                                       << int(PortalViewModel::SignedOut) << 1 << false;
        QTest::newRow("server error") << "korvaneteam://app/employee" << true << 500 << QByteArray("oops")
                                      << int(PortalViewModel::SignedOut) << 1 << false;
        QTest::newRow("profile without email") << "korvaneteam://app/employee" << true << 200
                                               << QByteArray(R"({"displayName":"x"})") << int(PortalViewModel::SignedOut)
                                               << 1 << false;
    }
    void startTable()
    {
        QFETCH(QString, address);
        QFETCH(bool, token);
        QFETCH(int, meStatus);
        QFETCH(QByteArray, meBody);
        QFETCH(int, state);
        QFETCH(int, meCalls);
        QFETCH(bool, tokenKept);
        Rig rig;
        rig.answer("GET /api/employee/me", meStatus, meBody);
        // Logout gets a handler so any sign-out request receives 204 instead of the default 404.
        rig.answer("POST /api/employee/logout", 204);
        if (token)
            rig.session.storeToken(QStringLiteral("stored"));
        WindowLocation location;
        location.navigate(address);
        PortalViewModel portal;
        portal.setSession(&rig.session);
        portal.setLocation(&location);
        // Start is called only after the session and location are attached.
        portal.start();
        QTRY_COMPARE(int(portal.state()), state);
        // The short wait lets late requests arrive, so the count proves no extra profile read was
        // sent.
        QTest::qWait(50);
        QCOMPARE(rig.count("/api/employee/me"), meCalls);
        QCOMPARE(rig.session.signedIn(), tokenKept);
    }

    // Each row gives the sign-in answer's status and body and the error text the portal should
    // show.
    void signInFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("wrong password") << 401 << QByteArray(R"({"message":"Invalid email or password."})")
                                        << "Invalid email or password.";
        // Without a message field, the error field is shown instead.
        QTest::newRow("only error") << 400 << QByteArray(R"({"error":"Bad request"})") << "Bad request";
        // A bare 429 gets a fixed rate-limit text.
        QTest::newRow("rate limited, bare") << 429 << QByteArray() << "Too many attempts. Please wait a minute and try again.";
        QTest::newRow("server error, not json") << 502 << QByteArray("<html>bad gateway</html>") << "Sign in failed.";
        // A success status with a malformed body, or with no accessToken, still fails with the
        // generic text and does not sign in.
        QTest::newRow("2xx, malformed") << 200 << QByteArray(R"({"accessToken":"x",)") << "Sign in failed.";
        QTest::newRow("2xx, no token") << 200 << QByteArray(R"({"employee":{"email":"a@b"}})") << "Sign in failed.";
    }
    void signInFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        Rig rig;
        rig.answer("POST /api/employee/auth/login", status, body);
        PortalViewModel portal;
        portal.setSession(&rig.session);
        // The email is passed with spaces around it. The final check proves it is trimmed before
        // being sent.
        portal.signIn(QStringLiteral(" lena@example.com "), QStringLiteral("pw"));
        // Polls until busy clears, meaning the sign-in attempt has ended.
        QTRY_VERIFY(!portal.busy());
        QCOMPARE(portal.errorText(), shown);
        QCOMPARE(int(portal.state()), int(PortalViewModel::SignedOut));
        QVERIFY(!rig.session.signedIn());
        QCOMPARE(QJsonDocument::fromJson(rig.seen.first().body).object().value("email").toString(),
                 QStringLiteral("lena@example.com"));
    }

    // A 401 seen by another component through the shared session also sends the portal to
    // SignedOut and shows the expiry message.
    void expiryInThePortalShowsTheSignInScreen()
    {
        Rig rig;
        rig.answer("GET /api/employee/me", 200, Profile);
        rig.answer("GET /api/employee/breaks/active", 401, R"({"message":"gone"})");
        rig.session.storeToken(QStringLiteral("stored"));
        PortalViewModel portal;
        portal.setSession(&rig.session);
        portal.start();
        QTRY_COMPARE(int(portal.state()), int(PortalViewModel::Portal));
        BreakState breakState;
        breakState.setSession(&rig.session);
        // refresh is what sends the break read that gets the 401.
        breakState.refresh();
        QTRY_COMPARE(int(portal.state()), int(PortalViewModel::SignedOut));
        QCOMPARE(portal.errorText(), QStringLiteral("Your session expired — please sign in again."));
    }

    // The length rule is checked before any request is sent. Only a valid change is posted, and it
    // leads on to the portal.
    void forcedChangeSendsOnlyAValidChange()
    {
        Rig rig;
        QByteArray mustChange = Profile;
        mustChange.replace("\"mustChangePassword\":false", "\"mustChangePassword\":true");
        rig.answer("GET /api/employee/me", 200, mustChange);
        rig.answer("POST /api/employee/change-password", 200, Profile);
        rig.session.storeToken(QStringLiteral("stored"));
        PortalViewModel portal;
        portal.setSession(&rig.session);
        portal.start();
        QTRY_COMPARE(int(portal.state()), int(PortalViewModel::ForcedChange));
        portal.changeTemporaryPassword(QStringLiteral("Temp#1"), QStringLiteral("abcdefghijk"), QStringLiteral("abcdefghijk"));
        // The error is set at once, without waiting on the network.
        QCOMPARE(portal.errorText(), QStringLiteral("Your new password must be at least 12 characters."));
        // The wait gives any wrongly sent request time to reach the server before counting.
        QTest::qWait(50);
        QCOMPARE(rig.count("/api/employee/change-password"), 0);
        portal.changeTemporaryPassword(QStringLiteral("Temp#1"), QStringLiteral("abcdefghijkl"), QStringLiteral("abcdefghijkl"));
        QTRY_COMPARE(int(portal.state()), int(PortalViewModel::Portal));
        QCOMPARE(rig.count("/api/employee/change-password"), 1);
    }

    // Covers reading the unread count, pausing while hidden, capping the badge, and clearing the
    // count on Messages.
    void unreadPolling()
    {
        Rig rig;
        rig.session.storeToken(QStringLiteral("stored"));
        int unread = 3;
        // The handler captures unread by reference, so changing it later changes the next answer.
        rig.answers.insert(QStringLiteral("GET /api/employee/messages/unread"), [&](QTcpSocket *socket) {
            ScriptedServer::respond(socket, 200, QByteArray("{\"count\":") + QByteArray::number(unread) + "}");
        });
        BreakState breakState;
        breakState.setSession(&rig.session);
        PortalFrameModel frame;
        frame.setSession(&rig.session);
        frame.setBreakState(&breakState);
        frame.start();
        QTRY_COMPARE(frame.unreadCount(), 3);
        // Three unread replies make one urgent item, which matches the single reply item in the
        // status list.
        QCOMPARE(frame.urgentCount(), 1);

        // Hidden: nothing is read; shown again: read at once.
        frame.setWindowVisible(false);
        const int before = rig.count("/api/employee/messages/unread");
        // Polling while the window is hidden sends no request.
        frame.pollUnread();
        QTest::qWait(100);
        QCOMPARE(rig.count("/api/employee/messages/unread"), before);
        unread = 120;
        // Showing the window again triggers a read at once. 120 unread shows as 99+.
        frame.setWindowVisible(true);
        QTRY_COMPARE(frame.badgeText(), QStringLiteral("99+"));

        // On Messages the badge is 0 and nothing is read.
        frame.go(QStringLiteral("messages"));
        // On Messages the count drops to 0 and the status list empties straight away, without a
        // wait.
        QCOMPARE(frame.unreadCount(), 0);
        QCOMPARE(frame.statusItems().size(), 0);
    }

    // After a 404 the unread count is never read again: one request in total, across hide, show
    // and navigation.
    void unreadPollingStopsForGoodOn404()
    {
        Rig rig;
        rig.session.storeToken(QStringLiteral("stored"));
        rig.answer("GET /api/employee/messages/unread", 404);
        PortalFrameModel frame;
        frame.setSession(&rig.session);
        frame.start();
        // The frame marks the unread count as unavailable once the 404 arrives.
        QTRY_VERIFY(!frame.unreadAvailable());
        frame.setWindowVisible(false);
        frame.setWindowVisible(true);
        frame.go(QStringLiteral("messages"));
        frame.go(QStringLiteral("overview"));
        // The wait gives any stray reads time to arrive before counting.
        QTest::qWait(150);
        QCOMPARE(rig.count("/api/employee/messages/unread"), 1);
        QCOMPARE(frame.badgeText(), QString());
    }

    // Each row gives the summary answer's status and body and the error text expected.
    void summaryAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // Missing fields or a non-JSON body give the generic error. A server message is shown as
        // it is.
        QTest::newRow("missing fields") << 200 << QByteArray(R"({"totalSeconds":10})") << "Failed to load your productivity.";
        QTest::newRow("not json") << 200 << QByteArray("nope") << "Failed to load your productivity.";
        QTest::newRow("server message") << 503 << QByteArray(R"({"message":"Analytics are paused."})") << "Analytics are paused.";
        QTest::newRow("fine") << 200
                              << QByteArray(R"({"totalSeconds":100,"productiveSeconds":50,"neutralSeconds":25,
                                 "unproductiveSeconds":25,"unknownSeconds":0,"topApplications":[]})")
                              << "";
    }
    void summaryAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Rig rig;
        rig.session.storeToken(QStringLiteral("stored"));
        rig.answer("GET /api/employee/summary", status, body);
        WorkSummary summary;
        summary.setSession(&rig.session);
        summary.reload();
        QTRY_VERIFY(!summary.loading());
        QCOMPARE(summary.errorText(), error);
        // 50 productive seconds out of 100 gives a 50% share.
        if (error.isEmpty())
            QCOMPARE(summary.productiveShare(), 50);
    }

    // A detailed summary compares against the doubled period and reads the calendar once per month
    // of a week that crosses the year end.
    void activityComparesAndReadsBothMonths()
    {
        Rig rig;
        rig.session.storeToken(QStringLiteral("stored"));
        // Every summary read returns 3600 seconds, so the doubled-period read matches the current
        // one.
        rig.answers.insert(QStringLiteral("GET /api/employee/summary"), [](QTcpSocket *socket) {
            ScriptedServer::respond(socket, 200, R"({"totalSeconds":3600,"productiveSeconds":3600,"neutralSeconds":0,
                "unproductiveSeconds":0,"unknownSeconds":0,"topApplications":[{"applicationName":"Editor","totalSeconds":3600}]})");
        });
        // One calendar answer serves both reads, because the key ignores the query. One date is a
        // plain date and one is a timestamp, and both land on their days.
        rig.answer("GET /api/employee/calendar", 200, R"({"days":[{"date":"2027-01-02","totalSeconds":7200},
            {"date":"2026-12-30T10:00:00Z","totalSeconds":3600}]})");
        WorkSummary summary;
        summary.setSession(&rig.session);
        summary.setDetailed(true);
        // Today is fixed at 3 January 2027, so the week runs from 28 December 2026 to 3 January
        // 2027. That spans two months, which is why the calendar is read twice.
        summary.setToday([] { return QDate(2027, 1, 3); });
        summary.reload();
        QTRY_VERIFY(!summary.loading());
        // The doubled period brings the same total: the previous one is 0 and no change shows.
        QCOMPARE(summary.changeText(), QString());
        QCOMPARE(rig.count("/api/employee/calendar"), 2);
        const QVariantList bars = summary.bars();
        // Seven bars, oldest first, with index 6 being today.
        QCOMPARE(bars.size(), 7);
        QCOMPARE(bars[6].toMap().value("today").toBool(), true);
        // Heights are relative to the longest day: 7200 seconds is 1.0 and 3600 is 0.5. A day with
        // nothing gets the 0.08 floor.
        QCOMPARE(bars[5].toMap().value("height").toDouble(), 1.0);  // 2 January, the longest day
        QCOMPARE(bars[2].toMap().value("height").toDouble(), 0.5);  // 30 December
        QCOMPARE(bars[0].toMap().value("height").toDouble(), 0.08); // nothing that day: the floor
    }

    // Three attachments are sent and the second fails. The text goes with the first file only, the
    // sent file leaves the composer, and a retry sends the rest.
    void sendingThreeFilesWhenTheSecondFails()
    {
        Rig rig;
        rig.session.storeToken(QStringLiteral("stored"));
        int posts = 0;
        QList<QByteArray> bodies;
        rig.answer("GET /api/employee/messages", 200, "[]");
        // The handler counts posts, records each body, and answers the second post with 413.
        rig.answers.insert(QStringLiteral("POST /api/employee/messages"), [&](QTcpSocket *socket) {
            ++posts;
            // seen.last() is the request being answered, because the rig records a request before
            // dispatching it.
            bodies.append(rig.seen.last().body);
            if (posts == 2)
                ScriptedServer::respond(socket, 413, R"({"message":"The file is larger than the server accepts."})");
            else
                ScriptedServer::respond(socket, 200, R"({"id":"m"})");
        });
        messaging::EmployeeChannel channel;
        channel.setSession(&rig.session);
        messaging::Conversation conversation;
        // The model testers check that the files and messages models stay consistent through every
        // change in the test.
        QAbstractItemModelTester filesTester(conversation.files(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        conversation.setChannel(&channel);
        QAbstractItemModelTester messagesTester(conversation.messages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(conversation.loaded());
        conversation.addBytes(QStringLiteral("one.txt"), "first file");
        conversation.addBytes(QStringLiteral("two.txt"), "second file");
        conversation.addBytes(QStringLiteral("three.txt"), "third file");
        QSignalSpy textSent(&conversation, &messaging::Conversation::textSent);
        QSignalSpy finished(&conversation, &messaging::Conversation::sendFinished);
        // The path count includes the posts, so subtracting them gives the number of conversation
        // reads so far.
        const int readsBefore = rig.count("/api/employee/messages") - posts;

        conversation.send(QStringLiteral("  hello  "));
        QTRY_COMPARE(finished.count(), 1);
        // sendFinished carries false because the send failed.
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(conversation.errorText(), QStringLiteral("The file is larger than the server accepts."));
        // textSent fires once, because the text went out with the first file.
        QCOMPARE(textSent.count(), 1);
        QVERIFY(bodies[0].contains("hello") && bodies[0].contains("one.txt") && bodies[0].contains("first file"));
        // The second post has the file but not the text, so the text is not repeated.
        QVERIFY(!bodies[1].contains("hello") && bodies[1].contains("two.txt"));
        // The sent file left the composer; the failed one and the rest wait for a retry.
        QCOMPARE(conversation.files()->rowCount(), 2);
        QCOMPARE(conversation.files()->data(conversation.files()->index(0), messaging::ChosenFilesModel::NameRole).toString(),
                 QStringLiteral("two.txt"));
        // The conversation is read again after the failure too.
        QTRY_COMPARE(rig.count("/api/employee/messages") - posts, readsBefore + 1);

        // Retrying with empty text sends only the waiting files.
        conversation.send(QString());
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished.last().at(0).toBool(), true);
        // Four posts in all: two on the first attempt and two on the retry.
        QCOMPARE(posts, 4);
        QVERIFY(bodies[2].contains("two.txt") && bodies[3].contains("three.txt"));
        QVERIFY(!bodies[2].contains("one.txt"));
        QCOMPARE(conversation.files()->rowCount(), 0);
        QCOMPARE(conversation.errorText(), QString());
    }

    // Text that is only whitespace, with no files chosen, sends nothing. Only the initial read
    // reaches the messages path.
    void nothingToSend()
    {
        Rig rig;
        rig.session.storeToken(QStringLiteral("stored"));
        rig.answer("GET /api/employee/messages", 200, "[]");
        messaging::EmployeeChannel channel;
        channel.setSession(&rig.session);
        messaging::Conversation conversation;
        conversation.setChannel(&channel);
        QTRY_VERIFY(conversation.loaded());
        conversation.send(QStringLiteral("   \n "));
        QTest::qWait(100);
        QCOMPARE(rig.count("/api/employee/messages"), 1); // the first read only
        QVERIFY(!conversation.sending());
    }
};

QTEST_MAIN(PortalSession)
#include "tst_portal_session.moc"
