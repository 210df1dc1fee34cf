/*
 * Drives ApiClient against ScriptedServer on loopback and checks what crosses the wire: headers,
 * bearer tokens, refresh calls and cookies. TokenServer scripts the auth endpoints and counts and
 * logs each call, so a test can assert how many refreshes and data calls a scenario caused and
 * what they carried. Each test builds its own server and client and runs the client's coroutines
 * to completion with QCoro::waitFor, which runs the event loop so the server's handlers answer in
 * the same thread. Other tests send raw or cut-off bytes to tell network errors from statuses, and
 * use MemorySecretStore or LocalSettings to check what outlives a client.
 */
#include "console/core/localsettings.h"
#include "console/net/apiclient.h"
#include "console/net/secretstore.h"
#include "scriptedserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <memory>

using namespace korvane;
using korvane::test::ScriptedServer;

namespace {

// Builds a three-part dotted token whose middle part is the JSON as unpadded base64url, with fixed
// single letters around it, so only the payload carries meaning.
QString tokenWithPayload(const QByteArray &json)
{
    return QString::fromLatin1(
        "h." + json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + ".s");
}

/// A tiny server: `/api/data` wants the bearer `fresh`; `/api/auth/refresh` hands it out when the
/// refresh cookie is presented (or always, with `refreshNeedsCookie` off).
struct TokenServer {
    ScriptedServer http;
    int refreshCalls = 0;
    int dataCalls = 0;
    // Status for refresh once the cookie check passes; a failed cookie check always answers 401.
    int refreshStatus = 200;
    int refreshDelayMs = 0;
    // When on, refresh succeeds only if the Cookie header contains refresh=r1, the cookie login
    // sets.
    bool refreshNeedsCookie = false;
    QByteArray refreshBody = R"({"accessToken":"fresh"})";
    // Authorization header of each /api/data call in order, empty when none was sent.
    QList<QByteArray> bearers;
    QList<QByteArray> refreshCookies;
    QList<QByteArray> refreshAuthorization;

    TokenServer()
    {
        http.setHandler([this](const QHttpServerRequest &request, QTcpSocket *socket) {
            const QString path = request.url().path();
            if (path == QLatin1String("/api/auth/refresh")) {
                ++refreshCalls;
                refreshCookies.append(ScriptedServer::header(request, "Cookie"));
                refreshAuthorization.append(ScriptedServer::header(request, "Authorization"));
                const bool cookieOk =
                    !refreshNeedsCookie || ScriptedServer::header(request, "Cookie").contains("refresh=r1");
                // The refresh answer waits refreshDelayMs on a timer; the QPointer skips answering
                // if the socket is gone by then.
                QPointer<QTcpSocket> s(socket);
                const int status = cookieOk ? refreshStatus : 401;
                const QByteArray body = cookieOk ? refreshBody : QByteArray(R"({"message":"no cookie"})");
                QTimer::singleShot(refreshDelayMs, socket, [s, status, body] {
                    if (s)
                        ScriptedServer::respond(s, status, body);
                });
                return;
            }
            if (path == QLatin1String("/api/auth/login")) {
                // Login sets two cookies: refresh has a Max-Age and so outlives the session, sid
                // has none and is a session cookie; the credential-store tests rely on that
                // difference.
                ScriptedServer::respond(
                    socket, 200, R"({"accessToken":"first"})",
                    {{"Set-Cookie", "refresh=r1; Path=/api/auth; Max-Age=86400; HttpOnly"},
                     {"Set-Cookie", "sid=s1; Path=/"}});
                return;
            }
            if (path == QLatin1String("/api/data")) {
                ++dataCalls;
                const QByteArray bearer = ScriptedServer::header(request, "Authorization");
                bearers.append(bearer);
                // Only the token refresh hands out by default passes; any other bearer, or none,
                // gets 401 with an "expired" message.
                if (bearer == "Bearer fresh")
                    ScriptedServer::respond(socket, 200, R"({"value":1})");
                else
                    ScriptedServer::respond(socket, 401, R"({"message":"expired"})");
                return;
            }
            ScriptedServer::respond(socket, 404);
        });
    }

    ServerSettings settings() const { return *ServerSettings::fromUrl(http.base()).settings; }
};

} // namespace

class ApiClientTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendsClientHeaderBearerAndJsonType()
    {
        ScriptedServer server;
        QList<QPair<QByteArray, QByteArray>> seen;
        QByteArray seenBody;
        // `seen` and seenBody are overwritten on each request, so the header lambda below always
        // reads the latest request.
        server.setHandler([&](const QHttpServerRequest &request, QTcpSocket *socket) {
            seen = request.headers();
            seenBody = request.body();
            ScriptedServer::respond(socket, 201, R"({"id":9})");
        });
        ApiClient client(*ServerSettings::fromUrl(server.base()).settings, nullptr, nullptr);
        client.setAccessToken(QStringLiteral("abc"));

        RequestOptions options;
        options.method = "POST";
        options.body = R"({"name":"x"})";
        options.headers = {{"X-Extra", "1"}};
        const ApiResponse response =
            QCoro::waitFor(client.apiRequest(QStringLiteral("/api/things?x=1"), options));
        QCOMPARE(response.status, 201);
        QCOMPARE(response.body, QByteArray(R"({"id":9})"));
        QVERIFY(response.reached());

        auto header = [&](const QByteArray &name) {
            for (const auto &[k, v] : seen)
                if (k.compare(name, Qt::CaseInsensitive) == 0)
                    return v;
            return QByteArray();
        };
        QCOMPARE(header("X-KorvaneTeam-Client"), QByteArray("admin-web (web)"));
        QCOMPARE(header("Authorization"), QByteArray("Bearer abc"));
        QCOMPARE(header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(header("X-Extra"), QByteArray("1"));
        QCOMPARE(seenBody, QByteArray(R"({"name":"x"})"));

        // A caller's own type (multipart) is kept; without a token there is no Authorization.
        client.setAccessToken(std::nullopt);
        // options still carries POST and the JSON body from the first call; only its headers
        // change.
        options.headers = {{"Content-Type", "multipart/form-data; boundary=b"}};
        QCoro::waitFor(client.apiRequest(QStringLiteral("/api/upload"), options));
        QCOMPARE(header("Content-Type"), QByteArray("multipart/form-data; boundary=b"));
        QCOMPARE(header("Authorization"), QByteArray());

        // The few calls the server wants without the client header.
        RequestOptions bare;
        bare.clientHeader = false;
        // With clientHeader off the client header is left out; the header lambda now reads this
        // third request.
        QCoro::waitFor(client.send(QStringLiteral("/api/auth/sso/connections"), bare, false));
        QCOMPARE(header("X-KorvaneTeam-Client"), QByteArray());
    }

    void fiveParallel401sShareOneRefresh()
    {
        TokenServer server;
        server.refreshDelayMs = 300; // every 401 arrives while the refresh is still out
        ApiClient client(server.settings(), nullptr, nullptr);
        client.setAccessToken(QStringLiteral("stale"));
        int signOuts = 0;
        client.setSignOutCallback([&] { ++signOuts; });

        // All five tasks exist before the first is awaited, so their 401s can meet the one pending
        // refresh.
        std::vector<QCoro::Task<ApiResponse>> calls;
        for (int i = 0; i < 5; ++i)
            calls.push_back(client.apiRequest(QStringLiteral("/api/data")));
        for (auto &call : calls)
            QCOMPARE(QCoro::waitFor(std::move(call)).status, 200);

        // Counts traced: 5 first tries with stale get 401, the one delayed refresh serves them
        // all, and 5 retries with fresh get 200, so dataCalls is 5 + 5 = 10.
        QCOMPARE(server.refreshCalls, 1);
        QCOMPARE(server.dataCalls, 10);
        QCOMPARE(server.bearers.count("Bearer stale"), 5);
        QCOMPARE(server.bearers.count("Bearer fresh"), 5);
        QCOMPARE(client.accessToken(), std::optional<QString>(QStringLiteral("fresh")));
        QCOMPARE(signOuts, 0);
        // The refresh presents the cookie only, never the stale bearer.
        QCOMPARE(server.refreshAuthorization, QList<QByteArray>{QByteArray()});
    }

    void aRefusedRefreshEndsTheSignIn()
    {
        TokenServer server;
        server.refreshStatus = 401;
        server.refreshBody = R"({"message":"refresh expired"})";
        ApiClient client(server.settings(), nullptr, nullptr);
        client.setAccessToken(QStringLiteral("stale"));
        int signOuts = 0;
        client.setSignOutCallback([&] { ++signOuts; });

        // The call's original 401 comes back rather than the refresh's answer, the client signs
        // out once and forgets the token, and no retry is made, so dataCalls stays 1.
        const ApiResponse response = QCoro::waitFor(client.apiRequest(QStringLiteral("/api/data")));
        QCOMPARE(response.status, 401);
        QCOMPARE(response.body, QByteArray(R"({"message":"expired"})")); // the call's own answer
        QCOMPARE(server.refreshCalls, 1);
        QCOMPARE(server.dataCalls, 1);
        QCOMPARE(signOuts, 1);
        QVERIFY(!client.accessToken());
    }

    void neverRefreshesForTheRefreshCallOrWithoutRetry()
    {
        TokenServer server;
        server.refreshStatus = 401;
        ApiClient client(server.settings(), nullptr, nullptr);
        client.setAccessToken(QStringLiteral("stale"));

        RequestOptions post;
        post.method = "POST";
        // Calling the refresh path itself gets its 401 back with no refresh on top, so the one
        // refresh counted is this call.
        QCOMPARE(QCoro::waitFor(client.apiRequest(ApiClient::RefreshPath, post)).status, 401);
        QCOMPARE(server.refreshCalls, 1); // the call itself, no second one

        // With false as the third argument the 401 comes back unretried and no refresh follows.
        QCOMPARE(QCoro::waitFor(client.apiRequest(QStringLiteral("/api/data"), {}, false)).status, 401);
        QCOMPARE(server.refreshCalls, 1);
        QCOMPARE(server.dataCalls, 1);
    }

    void aRepeated401IsReturnedAsItIs()
    {
        TokenServer server;
        // The refresh succeeds but hands out a token the server still rejects, so the retry also
        // gets 401.
        server.refreshBody = R"({"accessToken":"also-wrong"})";
        ApiClient client(server.settings(), nullptr, nullptr);
        client.setAccessToken(QStringLiteral("stale"));
        int signOuts = 0;
        client.setSignOutCallback([&] { ++signOuts; });

        // One first try plus one retry gives dataCalls 2; the second 401 is returned as is, with
        // no second refresh and no sign-out.
        QCOMPARE(QCoro::waitFor(client.apiRequest(QStringLiteral("/api/data"))).status, 401);
        QCOMPARE(server.refreshCalls, 1);
        QCOMPARE(server.dataCalls, 2);
        QCOMPARE(signOuts, 0);
    }

    void garbageTokensHaveNoRoleButAreStillSent()
    {
        TokenServer server;
        ApiClient client(server.settings(), nullptr, nullptr);
        // The middle part is not base64url JSON, so role and subject stay empty, yet the bearer is
        // still sent unchanged.
        client.setAccessToken(QStringLiteral("not.a-jwt!.at all"));
        QVERIFY(!client.currentRole());
        QVERIFY(!client.currentSubject());
        QCoro::waitFor(client.apiRequest(QStringLiteral("/api/data"), {}, false));
        QCOMPARE(server.bearers, QList<QByteArray>{"Bearer not.a-jwt!.at all"});

        // The role claim is an array here, and the test expects its first entry as the role.
        client.setAccessToken(tokenWithPayload(R"({"role":["Administrator","ReadOnlyMonitor"],"sub":"u1"})"));
        QCOMPARE(client.currentRole(), std::optional<QString>(QStringLiteral("Administrator")));
        QCOMPARE(client.currentSubject(), std::optional<QString>(QStringLiteral("u1")));
        // Clearing the token clears the role derived from it.
        client.setAccessToken(std::nullopt);
        QVERIFY(!client.currentRole());
    }

    void refreshAnswersThatAreNotTokensCountAsRefused_data()
    {
        // Every row is answered with status 200, so only the body's content makes the refresh
        // count as refused.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not json") << QByteArray("<html>ok</html>");
        QTest::newRow("truncated json") << QByteArray("{\"accessToken\":\"fre");
        QTest::newRow("token not text") << QByteArray(R"({"accessToken":12})");
        QTest::newRow("empty token") << QByteArray(R"({"accessToken":""})");
    }

    void refreshAnswersThatAreNotTokensCountAsRefused()
    {
        QFETCH(QByteArray, body);
        TokenServer server;
        server.refreshBody = body;
        ApiClient client(server.settings(), nullptr, nullptr);
        client.setAccessToken(QStringLiteral("stale"));
        // A refused refresh reports no token and drops the stale one, unlike a refresh that never
        // reaches the server.
        QVERIFY(!QCoro::waitFor(client.refreshAccessToken()));
        QVERIFY(!client.accessToken());
    }

    void anUnreachableServerIsANetworkErrorNotAStatus()
    {
        // The server is destroyed at the end of this scope and stops listening, so connecting to
        // the port fails.
        quint16 port;
        {
            ScriptedServer closed;
            port = closed.port();
        }
        ApiClient client(
            *ServerSettings::fromUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port))).settings, nullptr,
            nullptr);
        client.setAccessToken(QStringLiteral("kept"));
        // No answer arrives, so the response is not reached and carries a network error instead of
        // a status; the token is kept.
        const ApiResponse response = QCoro::waitFor(client.apiRequest(QStringLiteral("/api/data")));
        QVERIFY(!response.reached());
        QVERIFY(!response.ok());
        QVERIFY(!response.networkError.isEmpty());
        QCOMPARE(client.accessToken(), std::optional<QString>(QStringLiteral("kept")));
    }

    // However the refresh's connection ends without an answer, it is a network error: the waiting calls
    // fail with it, the token stays and nobody is signed out.
    void aRefreshThatCannotReachTheServerFailsTheWaitingCalls_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("abort");
        QTest::newRow("connection reset") << QByteArray() << true;
        QTest::newRow("closed without a byte") << QByteArray() << false;
        QTest::newRow("closed inside the status line") << QByteArray("HTTP/1.1 2") << false;
        QTest::newRow("closed inside the headers") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << false;
        QTest::newRow("closed inside the body")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 40\r\n\r\n{\"acc") << false;
    }
    void aRefreshThatCannotReachTheServerFailsTheWaitingCalls()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, abort);
        ScriptedServer server;
        int refreshes = 0;
        // Every other path answers 401, so both calls lead to a refresh, which then breaks off as
        // the row describes.
        server.setHandler([&](const QHttpServerRequest &request, QTcpSocket *socket) {
            if (request.url().path() != QLatin1String("/api/auth/refresh")) {
                ScriptedServer::respond(socket, 401);
                return;
            }
            ++refreshes;
            if (abort) {
                socket->abort(); // the server vanishes mid-call
                return;
            }
            // raw is written, flushed and the socket closed, so the client sees at most part of an
            // HTTP answer, then end of stream.
            socket->write(raw);
            socket->flush();
            socket->disconnectFromHost();
        });
        ApiClient client(*ServerSettings::fromUrl(server.base()).settings, nullptr, nullptr);
        client.setAccessToken(QStringLiteral("kept"));
        int signOuts = 0;
        client.setSignOutCallback([&] { ++signOuts; });
        auto first = client.apiRequest(QStringLiteral("/api/a"));
        auto second = client.apiRequest(QStringLiteral("/api/b"));
        // Both calls were started before either is awaited and may share a refresh, so the test
        // asks only for at least one.
        for (auto *call : {&first, &second}) {
            const ApiResponse response = QCoro::waitFor(std::move(*call));
            QVERIFY2(!response.reached(),
                     qPrintable(QString::number(response.status) + response.networkError));
            QVERIFY(!response.networkError.isEmpty());
        }
        QVERIFY(refreshes >= 1);
        QCOMPARE(signOuts, 0);
        QCOMPARE(client.accessToken(), std::optional<QString>(QStringLiteral("kept")));
        // refreshAccessToken itself reports no new token, and still keeps the old one.
        QVERIFY(!QCoro::waitFor(client.refreshAccessToken()));
        QCOMPARE(client.accessToken(), std::optional<QString>(QStringLiteral("kept")));
        QCOMPARE(signOuts, 0);
    }

    void answersThatBreakOffAreNetworkErrors_data()
    {
        QTest::addColumn<QByteArray>("raw");
        // Each row ends the connection before a complete answer, or sends bytes that are not HTTP
        // at all.
        QTest::newRow("body shorter than announced")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\":");
        QTest::newRow("headers cut") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("not http") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n");
    }

    void answersThatBreakOffAreNetworkErrors()
    {
        QFETCH(QByteArray, raw);
        ScriptedServer server;
        server.setHandler([&](const QHttpServerRequest &, QTcpSocket *socket) {
            socket->write(raw);
            socket->flush();
            socket->disconnectFromHost();
        });
        ApiClient client(*ServerSettings::fromUrl(server.base()).settings, nullptr, nullptr);
        const ApiResponse response = QCoro::waitFor(client.apiRequest(QStringLiteral("/api/data")));
        // Even with a full status line, as in the first row, a cut answer must not count as
        // reached; the status is printed on failure.
        QVERIFY2(!response.reached(), qPrintable(QString::number(response.status)));
    }

    void keepsTheSessionHint()
    {
        QTemporaryDir dir;
        // The settings file lives in a temporary directory removed when dir is destroyed.
        LocalSettings settings(dir.filePath(QStringLiteral("s.ini")));
        ApiClient client(*ServerSettings::fromUrl(QUrl(QStringLiteral("https://s.example"))).settings,
                         &settings, nullptr);
        QVERIFY(!client.hadSession());
        client.markHadSession();
        QVERIFY(client.hadSession());
        // The hint is kept in LocalSettings as the text "1" under HadSession.
        QCOMPARE(settings.value(LocalSettings::HadSession), QStringLiteral("1"));
        client.clearHadSession();
        QVERIFY(!client.hadSession());
    }

    void aSignInSurvivesARestartThroughTheCredentialStore()
    {
        TokenServer server;
        // Refresh now needs the refresh=r1 cookie, so it succeeds only if that cookie reaches the
        // second client through the store.
        server.refreshNeedsCookie = true;
        MemorySecretStore secrets;
        {
            // The first client lives only in this scope, so whatever the second client knows must
            // come from secrets.
            ApiClient first(server.settings(), nullptr, &secrets);
            RequestOptions login;
            login.method = "POST";
            login.body = R"({"email":"a@b","password":"pw"})";
            const ApiResponse response =
                QCoro::waitFor(first.send(QStringLiteral("/api/auth/login"), login, false));
            QCOMPARE(response.status, 200);
            first.setAccessToken(QStringLiteral("first"));
        }
        // Only the persistent refresh cookie went to the store; the session cookie did not.
        const QString key = QStringLiteral("server-cookies ") + server.http.base().toString();
        QVERIFY(secrets.contains(key));
        QVERIFY(secrets.value(key).contains("refresh=r1"));
        QVERIFY(!secrets.value(key).contains("sid="));

        ApiClient second(server.settings(), nullptr, &secrets);
        QCoro::waitFor(second.restoreCookies());
        // The server rejects this bearer, so the call takes a 401, refreshes with the restored
        // cookie and retries with fresh to get 200.
        second.setAccessToken(QStringLiteral("expired")); // as if it had been held across the restart
        const ApiResponse response = QCoro::waitFor(second.apiRequest(QStringLiteral("/api/data")));
        QCOMPARE(response.status, 200);
        QCOMPARE(server.refreshCalls, 1);
        QVERIFY(server.refreshCookies.first().contains("refresh=r1"));

        // Without the store the same restart cannot refresh.
        ApiClient forgetful(server.settings(), nullptr, nullptr);
        // Without a store no cookie is sent, so the cookie-checking refresh answers 401.
        QVERIFY(!QCoro::waitFor(forgetful.refreshAccessToken()));
    }

    void restoresOnlyCookiesThatAreStillValid()
    {
        TokenServer server;
        server.refreshNeedsCookie = true;
        MemorySecretStore secrets;
        const QString key = QStringLiteral("server-cookies ") + server.http.base().toString();
        const QByteArray host = server.http.base().host().toLatin1();
        // The store holds a cookie that expired long ago, a line that is not a cookie and a line
        // of raw bytes; none of them may be restored.
        QCoro::waitFor(secrets.write(key, "refresh=old; expires=Thu, 01-Jan-2015 00:00:00 GMT; domain=" + host +
                                              "; path=/\nnot a cookie line\n\x01\x02"));
        ApiClient client(server.settings(), nullptr, &secrets);
        QCoro::waitFor(client.restoreCookies());
        QVERIFY(!QCoro::waitFor(client.refreshAccessToken()));
        // The single refresh carried no Cookie header at all, so none of the stored lines was
        // restored.
        QCOMPARE(server.refreshCookies, QList<QByteArray>{QByteArray()});
    }

    void aCookieTheServerExpiresLeavesTheStore()
    {
        ScriptedServer server;
        server.setHandler([&](const QHttpServerRequest &request, QTcpSocket *socket) {
            // Login sets a refresh cookie for an hour; every other path answers 204 with that
            // cookie emptied and expired.
            if (request.url().path() == QLatin1String("/api/auth/login"))
                ScriptedServer::respond(socket, 200, "{}",
                                        {{"Set-Cookie", "refresh=r1; Path=/; Max-Age=3600"}});
            else
                ScriptedServer::respond(
                    socket, 204, {},
                    {{"Set-Cookie", "refresh=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT"}});
        });
        MemorySecretStore secrets;
        ApiClient client(*ServerSettings::fromUrl(server.base()).settings, nullptr, &secrets);
        const QString key = QStringLiteral("server-cookies ") + server.base().toString();
        QCoro::waitFor(client.send(QStringLiteral("/api/auth/login"), {}, false));
        QVERIFY(secrets.contains(key));
        // Logout's expired cookie removes refresh, the only stored cookie, so the whole key leaves
        // the store.
        QCoro::waitFor(client.apiRequest(QStringLiteral("/api/auth/logout")));
        QVERIFY(!secrets.contains(key));
    }
};

// Runs the tests in a QCoreApplication, which is enough for sockets and timers without a GUI.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_apiclient.moc"
