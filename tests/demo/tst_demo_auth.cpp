// Sign-in, second factor, refresh cookie, rate limit and the own account over real loopback HTTP.

#include "democlient.h"

#include "demo/totp.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

using namespace korvane::demo;
using namespace korvane::demo::test;

namespace {
// Request header that a few calls send to name the calling client; sign-in must succeed with or
// without it, as the last row of signsInEachRole shows.
const QByteArray ClientHeader = "X-KorvaneTeam-Client";

// Reads a token's payload without checking its signature: the middle of three dot-separated parts
// is decoded as base64url and parsed as JSON. Any other part count gives an empty object, so claim
// lookups then yield empty values and the comparisons fail rather than crash.
QJsonObject claimsOf(const QString &token)
{
    const QList<QString> parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding))
        .object();
}

// Returns an empty array when the answer has no accessToken field, so callers can test for absence
// with isEmpty().
QByteArray tokenOf(const Answer &answer)
{
    return answer.json().value(QStringLiteral("accessToken")).toString().toLatin1();
}
} // namespace

// Each test gets a fresh server from init() and loses it in cleanup(), so cookies, failure counts
// and revoked tokens never leak from one test into the next.
class DemoAuthTest : public QObject {
    Q_OBJECT
private:
    // Default settings; the seeded accounts, passwords, second-factor secret and recovery code all
    // come from here, so the tests hold no credentials of their own.
    DemoSettings m_settings;
    std::unique_ptr<DemoServer> m_server;
    QString base() const { return m_server->baseUrl(); }

private Q_SLOTS:
    void init() { m_server = startServer(m_settings); }
    void cleanup() { m_server.reset(); }

    // One row per administrator role, plus a row that sends the address in upper case and leaves
    // out the client header, to show that the address is matched without case and the header is
    // optional.
    void signsInEachRole_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("clientHeader");
        QTest::newRow("super administrator")
            << m_settings.superAdministrator.email << m_settings.superAdministrator.password
            << "SuperAdministrator" << true;
        QTest::newRow("administrator")
            << m_settings.administrator.email << m_settings.administrator.password << "Administrator" << true;
        QTest::newRow("read-only monitor")
            << m_settings.monitor.email << m_settings.monitor.password << "ReadOnlyMonitor" << true;
        QTest::newRow("e-mail in other case, no client header")
            << m_settings.monitor.email.toUpper() << m_settings.monitor.password << "ReadOnlyMonitor"
            << false;
    }
    void signsInEachRole()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, role);
        QFETCH(bool, clientHeader);
        DemoClient client(base());
        // Extra headers start empty; the client header is added only for rows that ask for it.
        QList<QPair<QByteArray, QByteArray>> headers;
        if (clientHeader)
            headers.append({ClientHeader, "admin-web (web)"});
        // totpCode is sent as JSON null, which must be accepted as "no code" for accounts without
        // a second factor.
        const Answer answer = client.post(QStringLiteral("/api/auth/login"),
                                          {{QStringLiteral("email"), email},
                                           {QStringLiteral("password"), password},
                                           {QStringLiteral("totpCode"), QJsonValue()}},
                                          headers);
        QCOMPARE(answer.status, 200);
        QVERIFY(!answer.json().value(QStringLiteral("mfaRequired")).toBool());

        // The role and subject are read straight from the token payload and then checked against
        // what the account endpoint reports.
        const QJsonObject claims = claimsOf(QString::fromLatin1(tokenOf(answer)));
        QCOMPARE(claims.value(QStringLiteral("role")).toString(), role);
        QVERIFY(!claims.value(QStringLiteral("sub")).toString().isEmpty());
        // Requires more than 800 seconds of validity left, so a token with a very short lifetime
        // fails here.
        QVERIFY(claims.value(QStringLiteral("exp")).toInteger() > QDateTime::currentSecsSinceEpoch() + 800);

        const QByteArray cookie = answer.header("Set-Cookie");
        // The refresh cookie must be HttpOnly, SameSite=Strict, limited to the auth path and
        // persistent (it has an expiry); the raw header is printed when this fails.
        QVERIFY2(cookie.contains("HttpOnly") && cookie.contains("SameSite=Strict") &&
                     cookie.contains("path=/api/auth") && cookie.contains("expires="),
                 cookie.constData());
        // The client must have stored the cookie from Set-Cookie, since later refresh calls depend
        // on it.
        QVERIFY(!client.refreshCookie().isEmpty());

        const Answer me = client.getWithToken(QStringLiteral("/api/administrators/me"), tokenOf(answer));
        QCOMPARE(me.status, 200);
        QCOMPARE(me.json().value(QStringLiteral("role")).toString(), role);
        // Compared in lower case because the upper-case row signs in with a different spelling of
        // the same address.
        QCOMPARE(me.json().value(QStringLiteral("email")).toString().toLower(), email.toLower());
        // The token's subject and the account id must agree, which ties the token to exactly this
        // account.
        QCOMPARE(me.json().value(QStringLiteral("id")).toString(),
                 claims.value(QStringLiteral("sub")).toString());
        QVERIFY(me.json().contains(QStringLiteral("canExportLogs")));
        QVERIFY(me.json().contains(QStringLiteral("avatarUrl")));
        // lastLoginUtc must be filled in, so the sign-in just made has to be recorded before /me
        // answers.
        QVERIFY(!me.json().value(QStringLiteral("lastLoginUtc")).toString().isEmpty());
    }

    // Covers a wrong password, an unknown address, an employee trying the administrator sign-in
    // and an empty password; all must look the same from outside.
    void refusesWrongCredentials_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << m_settings.administrator.email << "not-the-password";
        QTest::newRow("unknown address") << "nobody@korvaneteam.example" << m_settings.administrator.password;
        QTest::newRow("employee at the administrator door")
            << m_settings.employee.email << m_settings.employee.password;
        QTest::newRow("empty password") << m_settings.administrator.email << "";
    }
    void refusesWrongCredentials()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        DemoClient client(base());
        const Answer answer = client.signIn(email, password);
        QCOMPARE(answer.status, 401);
        // The same message for every row, so the answer never tells whether the address exists.
        QCOMPARE(answer.message(), QStringLiteral("Invalid email or password."));
        // A failed sign-in must set no cookie and hand out no token.
        QVERIFY(answer.header("Set-Cookie").isEmpty());
        QVERIFY(!answer.json().contains(QStringLiteral("accessToken")));
    }

    // Each row pairs a bad request with the status it must get: malformed or mistyped JSON gives
    // 400, an unknown path 404 and a known path with the wrong verb 405.
    void answersBadInputWithClearErrors_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("not json") << QByteArray("POST") << "/api/auth/login"
                                  << QByteArray("email=a&password=b") << 400;
        QTest::newRow("json array") << QByteArray("POST") << "/api/auth/login" << QByteArray("[1,2]") << 400;
        QTest::newRow("no body") << QByteArray("POST") << "/api/auth/login" << QByteArray() << 400;
        QTest::newRow("password missing")
            << QByteArray("POST") << "/api/auth/login" << QByteArray(R"({"email":"a@b.c"})") << 400;
        QTest::newRow("email a number")
            << QByteArray("POST") << "/api/auth/login" << QByteArray(R"({"email":5,"password":"x"})") << 400;
        // totpCode given as a number instead of text must be refused as bad input, not treated as
        // a wrong code.
        QTest::newRow("code a number")
            << QByteArray("POST") << "/api/auth/login"
            << QByteArray(R"({"email":"secure@korvaneteam.example","password":"x","totpCode":123456})")
            << 400;
        // The body stops right after the key, so the JSON parser fails on the employee sign-in
        // endpoint too.
        QTest::newRow("employee, truncated json")
            << QByteArray("POST") << "/api/employee/auth/login" << QByteArray(R"({"email":)") << 400;
        QTest::newRow("forgot, no address")
            << QByteArray("POST") << "/api/employee/auth/forgot-password" << QByteArray("{}") << 400;
        QTest::newRow("unknown path") << QByteArray("GET") << "/api/nothing-here" << QByteArray() << 404;
        QTest::newRow("wrong method") << QByteArray("GET") << "/api/auth/login" << QByteArray() << 405;
    }
    void answersBadInputWithClearErrors()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        DemoClient client(base());
        // send() passes the body bytes as they are, so non-JSON and broken bodies reach the server
        // unchanged.
        const Answer answer = client.send(verb, path, body);
        QCOMPARE(answer.status, status);
        // Every error must carry a message; the raw body is printed when it does not.
        QVERIFY2(!answer.message().isEmpty(), answer.body.constData());
        // And the server is still there for a good request.
        QCOMPARE(client.signIn(m_settings.administrator.email, m_settings.administrator.password).status,
                 200);
    }

    // Raw bytes written to a plain socket, bypassing the client, each paired with the status text
    // the first reply line must carry (spaces on both sides so "400" can't match inside another
    // number).
    void survivesMalformedHttp_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("expectedStatus");
        QTest::newRow("garbage request line") << QByteArray("HELLO\r\n\r\n") << QByteArray(" 400 ");
        QTest::newRow("header without colon")
            << QByteArray("GET /api/auth/sso/connections HTTP/1.1\r\nbroken\r\n\r\n") << QByteArray(" 400 ");
        // A negative Content-Length must be refused as bad input, not read as a length.
        QTest::newRow("bad content length")
            << QByteArray("POST /api/auth/login HTTP/1.1\r\nContent-Length: -5\r\n\r\n")
            << QByteArray(" 400 ");
        // A body announced far beyond any limit is refused with 413 from the header alone, before
        // any body bytes are sent.
        QTest::newRow("huge body announced")
            << QByteArray("POST /api/auth/login HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n")
            << QByteArray(" 413 ");
        // Chunked transfer encoding is answered with 501, so the server does not try to read
        // chunks.
        QTest::newRow("chunked body")
            << QByteArray("POST /api/auth/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
            << QByteArray(" 501 ");
        // Seventy KiB with no line end at all must end in 431 once the header buffer limit is
        // passed.
        QTest::newRow("endless header") << QByteArray(70 * 1024, 'a') << QByteArray(" 431 ");
    }
    void survivesMalformedHttp()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, expectedStatus);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(raw);
        QByteArray reply;
        // Reads are appended until the blank line that ends the reply headers arrives, since the
        // reply can come in more than one piece.
        QTRY_VERIFY_WITH_TIMEOUT((reply += socket.readAll()).contains("\r\n\r\n"), 5000);
        QVERIFY2(reply.startsWith("HTTP/1.1" + expectedStatus), reply.constData());
        // After answering a broken request the server must close the connection; the test waits up
        // to five seconds for that.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
        // A fresh, well-formed request proves that the broken connection left the server running.
        DemoClient client(base());
        QCOMPARE(client.get(QStringLiteral("/api/auth/sso/connections")).status, 200);
    }

    void servesRequestsOneAfterAnotherOnOneConnection()
    {
        // Two requests in one write (pipelined), then a third after the answers: all answered in order.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(socket.waitForConnected(5000));
        // Credentials that belong to no account, so the second answer is a 401 with a JSON body.
        const QByteArray body = R"({"email":"x@y.z","password":"p"})";
        // Both requests go out in one write, so the server must split the stream at the end of the
        // first request's headers and then read the second request's Content-Length body.
        socket.write("GET /api/auth/sso/connections HTTP/1.1\r\nHost: a\r\n\r\n"
                     "POST /api/auth/login HTTP/1.1\r\nHost: a\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray reply;
        // Waits until both status lines are in and the reply ends with the closing brace of the
        // 401 JSON body.
        QTRY_VERIFY_WITH_TIMEOUT((reply += socket.readAll()).count("HTTP/1.1 ") == 2 && reply.endsWith("}"),
                                 5000);
        QVERIFY(reply.startsWith("HTTP/1.1 200 "));
        // The 401 must come after the first answer's body (which names the demo-idp connection),
        // proving the answers kept the order of the requests.
        QVERIFY(reply.indexOf("HTTP/1.1 401 ") > reply.indexOf("demo-idp"));
        // Connection: close asks the server to hang up after this third answer, which the next
        // line waits for.
        socket.write("GET /api/nothing HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
        // The last answer may still be unread when the socket closes, so the rest is read and
        // appended before checking.
        QVERIFY((reply + socket.readAll()).contains("HTTP/1.1 404 "));
    }

    void toldToContinueWhenAskedTo()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(socket.waitForConnected(5000));
        const QByteArray body = R"({"email":"x@y.z","password":"p"})";
        // Only the headers are sent, with Expect: 100-continue; the server must answer with an
        // interim 100 before the client sends the body.
        socket.write("POST /api/auth/login HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n");
        QByteArray reply;
        QTRY_VERIFY_WITH_TIMEOUT((reply += socket.readAll()).contains("\r\n\r\n"), 5000);
        // Exactly the interim status line and nothing else, since the body has not been sent and
        // no final answer may come yet.
        QCOMPARE(reply, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
        socket.write(body);
        // The final answer arrives only after the body; its JSON ends with a brace.
        QTRY_VERIFY_WITH_TIMEOUT((reply += socket.readAll()).endsWith("}"), 5000);
        QVERIFY(reply.contains("HTTP/1.1 401 "));
    }

    void secondFactorWithAuthenticatorCode()
    {
        DemoClient client(base());
        // The seeded account with an authenticator second factor.
        const SeededLogin &login = m_settings.secured;
        const Answer first = client.signIn(login.email, login.password);
        QCOMPARE(first.status, 200);
        // The right password alone gives 200 with mfaRequired set, but no token and no cookie
        // until a code is given.
        QCOMPARE(first.json().value(QStringLiteral("mfaRequired")).toBool(), true);
        QVERIFY(!first.json().contains(QStringLiteral("accessToken")));
        QVERIFY(first.header("Set-Cookie").isEmpty());

        // The shared secret is read from its base32 text so the test can compute the same codes
        // the server expects.
        const QByteArray secret = *totp::decodeBase32(m_settings.totpSecret);
        const QString current = totp::code(secret, QDateTime::currentSecsSinceEpoch());
        // A code from ten minutes ago is outside the accepted window.
        QString stale = totp::code(secret, QDateTime::currentSecsSinceEpoch() - 600);
        // If the two codes happen to be the same, a fixed code is used so the request still
        // carries a wrong code.
        if (stale == current)
            stale = QStringLiteral("000000");
        const Answer wrong = client.signIn(login.email, login.password, stale);
        QCOMPARE(wrong.status, 401);
        QCOMPARE(wrong.message(), QStringLiteral("Invalid authentication code."));

        // A current code does not rescue a wrong password, and the answer is the password message,
        // not the code message.
        const Answer wrongPassword = client.signIn(login.email, QStringLiteral("nope"), current);
        QCOMPARE(wrongPassword.status, 401);
        QCOMPARE(wrongPassword.message(), QStringLiteral("Invalid email or password."));

        const Answer signedIn = client.signIn(login.email, login.password, current);
        QCOMPARE(signedIn.status, 200);
        // The subject of the token is the seeded id of the secured account.
        QCOMPARE(claimsOf(QString::fromLatin1(tokenOf(signedIn))).value(QStringLiteral("sub")).toString(),
                 QStringLiteral("adm-secure"));
        QVERIFY(!client.refreshCookie().isEmpty());
    }

    void recoveryCodeWorksOnce()
    {
        DemoClient client(base());
        const SeededLogin &login = m_settings.secured;
        // Typed in lower case and without dashes, the way people do.
        QString typed = m_settings.recoveryCode.toLower();
        typed.remove(QLatin1Char('-'));
        const Answer first = client.signIn(login.email, login.password, typed);
        QCOMPARE(first.status, 200);
        QVERIFY(!tokenOf(first).isEmpty());
        // The second use, now in the stored form, must fail: a recovery code is spent after one
        // sign-in whatever form it was typed in.
        const Answer again = client.signIn(login.email, login.password, m_settings.recoveryCode);
        QCOMPARE(again.status, 401);
    }

    void refreshRotatesTheCookie()
    {
        DemoClient browser(base());
        QCOMPARE(browser.signIn(m_settings.administrator.email, m_settings.administrator.password).status,
                 200);
        // The cookie value as stored by the client after sign-in.
        const QByteArray first = browser.refreshCookie();
        QVERIFY(!first.isEmpty());

        // The refresh request has no body; the client sends the stored cookie itself.
        const Answer refreshed = browser.send("POST", QStringLiteral("/api/auth/refresh"), {},
                                              {{ClientHeader, "admin-web (web)"}});
        QCOMPARE(refreshed.status, 200);
        const QByteArray second = browser.refreshCookie();
        QVERIFY(!second.isEmpty());
        // Each refresh must issue a new cookie value.
        QVERIFY(second != first);
        // The refresh answer carries a new access token that works on the account endpoint.
        QCOMPARE(browser.getWithToken(QStringLiteral("/api/administrators/me"), tokenOf(refreshed)).status,
                 200);

        // A copy of the old cookie is worthless now.
        DemoClient thief(base());
        // A separate client with no cookie of its own replays the first value by hand in a Cookie
        // header.
        const Answer stolen = thief.send("POST", QStringLiteral("/api/auth/refresh"), {},
                                         {{"Cookie", "korvaneteam_refresh=" + first}});
        QCOMPARE(stolen.status, 401);
        QVERIFY(!stolen.message().isEmpty());

        // The current one still works, once more rotating.
        QCOMPARE(browser.send("POST", QStringLiteral("/api/auth/refresh")).status, 200);
        // The rotated value replaces the one read after the first refresh.
        QVERIFY(browser.refreshCookie() != second);

        DemoClient stranger(base());
        // A client that never signed in has no cookie and must be refused.
        QCOMPARE(stranger.send("POST", QStringLiteral("/api/auth/refresh")).status, 401);
    }

    void signOutRevokesTheCookie()
    {
        DemoClient browser(base());
        const Answer signedIn =
            browser.signIn(m_settings.superAdministrator.email, m_settings.superAdministrator.password);
        QCOMPARE(signedIn.status, 200);
        // Kept before sign-out so it can be replayed afterwards.
        const QByteArray cookie = browser.refreshCookie();
        const Answer out = browser.send("POST", QStringLiteral("/api/auth/logout"), {},
                                        {{"Authorization", "Bearer " + tokenOf(signedIn)}});
        // 204: sign-out answers with no content.
        QCOMPARE(out.status, 204);
        QVERIFY(browser.refreshCookie().isEmpty()); // cleared by an expired Set-Cookie
        // With the cookie gone from the client, refresh has nothing to present.
        QCOMPARE(browser.send("POST", QStringLiteral("/api/auth/refresh")).status, 401);
        // The saved value replayed from a new client must also fail, so the server revoked it and
        // did not only tell the browser to forget it.
        DemoClient replay(base());
        QCOMPARE(replay
                     .send("POST", QStringLiteral("/api/auth/refresh"), {},
                           {{"Cookie", "korvaneteam_refresh=" + cookie}})
                     .status,
                 401);
    }

    // Five wrong passwords are answered 401; the sixth attempt for the same address is 429.
    void rateLimitsFailedSignIns()
    {
        DemoClient client(base());
        const QString email = m_settings.administrator.email;
        for (int i = 0; i < 5; ++i)
            QCOMPARE(client.signIn(email, QStringLiteral("wrong-%1").arg(i)).status, 401);
        const Answer limited = client.signIn(email, QStringLiteral("wrong-again"));
        QCOMPARE(limited.status, 429);
        QCOMPARE(limited.message(), QStringLiteral("Too many attempts. Please wait a minute and try again."));
        // Even the right password waits, and the address is matched without case.
        QCOMPARE(client.signIn(email.toUpper(), m_settings.administrator.password).status, 429);
        // Other accounts are not affected.
        QCOMPARE(client.signIn(m_settings.monitor.email, m_settings.monitor.password).status, 200);

        // The employee sign-in keeps its own limit with the same threshold: five failures, then
        // even the right password gets 429.
        const auto employeeAttempt = [&](const QString &password) {
            return client.post(QStringLiteral("/api/employee/auth/login"),
                               {{QStringLiteral("email"), m_settings.employee.email},
                                {QStringLiteral("password"), password}});
        };
        for (int i = 0; i < 5; ++i)
            QCOMPARE(employeeAttempt(QStringLiteral("bad")).status, 401);
        QCOMPARE(employeeAttempt(m_settings.employee.password).status, 429);
    }

    // Four failures stay under the limit of five; the success must reset the count. Without that
    // reset the second round would reach its sixth failure on its second attempt and get 429
    // instead of 401.
    void successResetsTheFailureCount()
    {
        DemoClient client(base());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(client.signIn(m_settings.administrator.email, QStringLiteral("wrong")).status, 401);
        QCOMPARE(client.signIn(m_settings.administrator.email, m_settings.administrator.password).status,
                 200);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(client.signIn(m_settings.administrator.email, QStringLiteral("wrong")).status, 401);
        QCOMPARE(client.signIn(m_settings.administrator.email, m_settings.administrator.password).status,
                 200);
    }

    // Every row must be refused with 401: no header, a non-bearer scheme, a token that is not
    // three base64url parts, three empty parts, and an unsigned token with an empty signature
    // part.
    void ownAccountNeedsAValidToken_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not bearer") << QByteArray("Basic YWRtaW46eA==");
        QTest::newRow("garbage") << QByteArray("Bearer not.a.token");
        QTest::newRow("three empty parts") << QByteArray("Bearer ..");
        QTest::newRow("alg none") << QByteArray(
            "Bearer "
            "eyJhbGciOiJub25lIn0."
            "eyJzdWIiOiJhZG0tc3VwZXIiLCJyb2xlIjoiU3VwZXJBZG1pbmlzdHJhdG9yIiwiZXhwIjo0MTAyNDQ0ODAwfQ.");
    }
    void ownAccountNeedsAValidToken()
    {
        QFETCH(QByteArray, authorization);
        DemoClient client(base());
        QList<QPair<QByteArray, QByteArray>> headers;
        // The missing row sends no Authorization header at all rather than an empty one.
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        const Answer answer = client.get(QStringLiteral("/api/administrators/me"), headers);
        QCOMPARE(answer.status, 401);
        QVERIFY(!answer.message().isEmpty());
    }

    void refusesTamperedAndForeignTokens()
    {
        DemoClient client(base());
        const QByteArray token =
            tokenOf(client.signIn(m_settings.monitor.email, m_settings.monitor.password));
        QCOMPARE(client.getWithToken(QStringLiteral("/api/administrators/me"), token).status, 200);

        // Raising the role in the payload breaks the signature.
        QList<QByteArray> parts = token.split('.');
        // The claims are rebuilt from the genuine token, so only role and subject change.
        QJsonObject claims = claimsOf(QString::fromLatin1(token));
        claims.insert(QStringLiteral("role"), QStringLiteral("SuperAdministrator"));
        claims.insert(QStringLiteral("sub"), QStringLiteral("adm-super"));
        // The payload is re-encoded as base64url without padding and the original header and
        // signature are kept, so the only thing wrong with the token is that the signature no
        // longer matches.
        parts[1] = QJsonDocument(claims)
                       .toJson(QJsonDocument::Compact)
                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        QCOMPARE(client.getWithToken(QStringLiteral("/api/administrators/me"), parts.join('.')).status, 401);

        // Another server run signs with another random key.
        auto other = startServer(m_settings);
        DemoClient otherClient(other->baseUrl());
        QCOMPARE(otherClient.getWithToken(QStringLiteral("/api/administrators/me"), token).status, 401);

        // An employee token is not an administrator's.
        const Answer employee = client.post(QStringLiteral("/api/employee/auth/login"),
                                            {{QStringLiteral("email"), m_settings.employee.email},
                                             {QStringLiteral("password"), m_settings.employee.password}});
        QCOMPARE(employee.status, 200);
        QCOMPARE(client.getWithToken(QStringLiteral("/api/administrators/me"), tokenOf(employee)).status,
                 401);
    }

    // Two servers given the same key must each accept tokens the other signed, unlike the
    // random-key case in refusesTamperedAndForeignTokens.
    void sharedSigningKeyIsHonoured()
    {
        DemoSettings keyed = m_settings;
        // A fixed 32-byte key shared by both servers started below.
        keyed.jwtKey =
            QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
        auto first = startServer(keyed);
        auto second = startServer(keyed);
        DemoClient a(first->baseUrl());
        DemoClient b(second->baseUrl());
        const QByteArray token =
            tokenOf(a.signIn(m_settings.administrator.email, m_settings.administrator.password));
        QCOMPARE(b.getWithToken(QStringLiteral("/api/administrators/me"), token).status, 200);
    }

    void accessTokensExpire()
    {
        DemoSettings brief = m_settings;
        // A one-second lifetime makes the expiry reachable within the test.
        brief.tokenLifetimeSeconds = 1;
        auto server = startServer(brief);
        DemoClient client(server->baseUrl());
        const QByteArray token =
            tokenOf(client.signIn(m_settings.administrator.email, m_settings.administrator.password));
        QCOMPARE(client.getWithToken(QStringLiteral("/api/administrators/me"), token).status, 200);
        // More than two seconds, so an expiry counted in whole seconds has surely passed.
        QTest::qWait(2100);
        const Answer expired = client.getWithToken(QStringLiteral("/api/administrators/me"), token);
        QCOMPARE(expired.status, 401);
        // The refresh cookie outlives the access token and brings a working one.
        const Answer refreshed = client.send("POST", QStringLiteral("/api/auth/refresh"));
        QCOMPARE(refreshed.status, 200);
        QCOMPARE(client.getWithToken(QStringLiteral("/api/administrators/me"), tokenOf(refreshed)).status,
                 200);
    }

    void employeeSignIn()
    {
        DemoClient client(base());
        // Sent with the client header, as the administrator sign-in is in signsInEachRole.
        const Answer answer = client.post(QStringLiteral("/api/employee/auth/login"),
                                          {{QStringLiteral("email"), m_settings.employee.email},
                                           {QStringLiteral("password"), m_settings.employee.password}},
                                          {{ClientHeader, "admin-web (web)"}});
        QCOMPARE(answer.status, 200);
        QVERIFY(!tokenOf(answer).isEmpty());
        // The employee answer nests the account under "employee"; the seeded account is active and
        // has given no audio consent, so that field is JSON null.
        const QJsonObject employee = answer.json().value(QStringLiteral("employee")).toObject();
        QCOMPARE(employee.value(QStringLiteral("email")).toString(), m_settings.employee.email);
        QCOMPARE(employee.value(QStringLiteral("status")).toString(), QStringLiteral("Active"));
        QVERIFY(!employee.value(QStringLiteral("displayName")).toString().isEmpty());
        QVERIFY(employee.contains(QStringLiteral("mustChangePassword")));
        // isNull() is false for a missing key, so the field must be present and explicitly null.
        QVERIFY(employee.value(QStringLiteral("audioConsentGrantedUtc")).isNull());

        const Answer wrong = client.post(QStringLiteral("/api/employee/auth/login"),
                                         {{QStringLiteral("email"), m_settings.employee.email},
                                          {QStringLiteral("password"), QStringLiteral("nope")}});
        QCOMPARE(wrong.status, 401);
        QCOMPARE(wrong.message(), QStringLiteral("Invalid email or password."));
    }

    // A known and an unknown address must get the same status and byte-identical bodies, so the
    // endpoint does not tell whether an account exists.
    void forgotPasswordAnswersTheSameForAnyAddress()
    {
        DemoClient client(base());
        const Answer known = client.post(QStringLiteral("/api/employee/auth/forgot-password"),
                                         {{QStringLiteral("email"), m_settings.employee.email}});
        const Answer unknown = client.post(QStringLiteral("/api/employee/auth/forgot-password"),
                                           {{QStringLiteral("email"), QStringLiteral("who@else.example")}});
        QCOMPARE(known.status, 200);
        QCOMPARE(unknown.status, 200);
        QCOMPARE(
            known.message(),
            QStringLiteral("If that address belongs to an employee account, a reset link is on its way."));
        QCOMPARE(unknown.body, known.body);
    }
};

QTEST_GUILESS_MAIN(DemoAuthTest)
#include "tst_demo_auth.moc"
