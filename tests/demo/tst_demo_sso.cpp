// Single sign-on through the demo server's own identity-provider page.

#include "democlient.h"

#include <QTest>
#include <QUrlQuery>

using namespace korvane::demo;
using namespace korvane::demo::test;

namespace {
// Form header sent with each POST to the identity-provider page, so the server reads the body as
// URL-encoded pairs such as state=…&administrator=adm-super.
const QList<QPair<QByteArray, QByteArray>> FormType = {{"Content-Type", "application/x-www-form-urlencoded"}};
}

// init() starts a fresh server for each test slot and cleanup() discards it, so a spent state or a
// refresh cookie from one slot never reaches the next.
class DemoSsoTest : public QObject {
    Q_OBJECT
private:
    // Owned server; it is set only between init() and cleanup().
    std::unique_ptr<DemoServer> m_server;

    // Starts single sign-on and returns the identity provider's state for it.
    QString startSignOn(DemoClient &client)
    {
        // Returns an empty string on any failure: a start answer other than 200, an authorize URL
        // aimed anywhere but this server's loopback address and port, or a URL without a state
        // item.
        const Answer start = client.get(QStringLiteral("/api/auth/sso/demo-idp/start"));
        if (start.status != 200)
            return {};
        const QUrl authorize(start.json().value(QStringLiteral("authorizeUrl")).toString());
        if (authorize.host() != QStringLiteral("127.0.0.1") || authorize.port() != m_server->port())
            return {};
        return QUrlQuery(authorize).queryItemValue(QStringLiteral("state"));
    }

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around every test function, including each data row.
    void init() { m_server = startServer(); }
    void cleanup() { m_server.reset(); }

    void listsConnections()
    {
        DemoClient client(m_server->baseUrl());
        const Answer answer = client.get(QStringLiteral("/api/auth/sso/connections"));
        QCOMPARE(answer.status, 200);
        // Exactly one connection is listed, its id is demo-idp, and starting sign-on with an
        // unknown connection id answers 404.
        QCOMPARE(answer.array().size(), 1);
        const QJsonObject connection = answer.array().first().toObject();
        QCOMPARE(connection.value(QStringLiteral("id")).toString(), QStringLiteral("demo-idp"));
        QVERIFY(!connection.value(QStringLiteral("displayName")).toString().isEmpty());
        QCOMPARE(client.get(QStringLiteral("/api/auth/sso/nope/start")).status, 404);
    }

    void continueAsAnAdministratorSignsIn()
    {
        DemoClient browser(m_server->baseUrl());
        const QString state = startSignOn(browser);
        QVERIFY(!state.isEmpty());

        // The page must echo the state, because the form POST below has to hand it back to the
        // provider.
        const Answer page =
            browser.get(QStringLiteral("/demo-idp/authorize?client_id=demo-idp&state=") + state);
        QCOMPARE(page.status, 200);
        QVERIFY(page.header("Content-Type").startsWith("text/html"));
        QVERIFY(page.body.contains("Continue as Dana Whitfield"));
        QVERIFY(page.body.contains(">Cancel</button>"));
        QVERIFY(page.body.contains(state.toLatin1()));

        const Answer chosen =
            browser.send("POST", QStringLiteral("/demo-idp/authorize"),
                         "state=" + state.toLatin1() + "&administrator=adm-super", FormType);
        // Choosing an administrator redirects to the app's custom scheme with sso=success and sets
        // an HttpOnly refresh cookie, which the client keeps for the refresh call below.
        QCOMPARE(chosen.status, 302);
        QCOMPARE(chosen.header("Location"), QByteArray("korvaneteam://app/?sso=success"));
        QVERIFY(chosen.header("Set-Cookie").contains("HttpOnly"));
        QVERIFY(!browser.refreshCookie().isEmpty());

        // The console's refresh now finds a sign-in.
        const Answer refreshed = browser.send("POST", QStringLiteral("/api/auth/refresh"));
        QCOMPARE(refreshed.status, 200);
        // The refresh answer carries an access token, and /me then reports the role of the
        // administrator chosen on the page.
        const QByteArray token = refreshed.json().value(QStringLiteral("accessToken")).toString().toLatin1();
        const Answer me = browser.getWithToken(QStringLiteral("/api/administrators/me"), token);
        QCOMPARE(me.json().value(QStringLiteral("role")).toString(), QStringLiteral("SuperAdministrator"));

        // The state is spent.
        const Answer replay =
            browser.send("POST", QStringLiteral("/demo-idp/authorize"),
                         "state=" + state.toLatin1() + "&administrator=adm-super", FormType);
        // Posting the same state a second time gets 400, so each state is accepted once.
        QCOMPARE(replay.status, 400);
    }

    // Two ways to leave the provider without signing in: an explicit cancel action and an
    // administrator id the server does not know.
    void cancelReturnsWithAnError_data()
    {
        QTest::addColumn<QByteArray>("form");
        QTest::newRow("cancel") << QByteArray("action=cancel");
        QTest::newRow("unknown administrator") << QByteArray("administrator=adm-nobody");
    }
    void cancelReturnsWithAnError()
    {
        QFETCH(QByteArray, form);
        DemoClient browser(m_server->baseUrl());
        const QString state = startSignOn(browser);
        const Answer answer = browser.send("POST", QStringLiteral("/demo-idp/authorize"),
                                           "state=" + state.toLatin1() + '&' + form, FormType);
        // Both rows end in a redirect with sso=error and set no cookie, so the following refresh
        // has nothing to use and gets 401.
        QCOMPARE(answer.status, 302);
        QCOMPARE(answer.header("Location"), QByteArray("korvaneteam://app/?sso=error"));
        QVERIFY(answer.header("Set-Cookie").isEmpty());
        QCOMPARE(browser.send("POST", QStringLiteral("/api/auth/refresh")).status, 401);
    }

    void unknownStateIsRefused()
    {
        DemoClient browser(m_server->baseUrl());
        // A state the server never issued, or no state at all, is refused with 400 on the page and
        // on the POST, and the refused POST sets no cookie.
        QCOMPARE(browser.get(QStringLiteral("/demo-idp/authorize?state=forged")).status, 400);
        QCOMPARE(browser.get(QStringLiteral("/demo-idp/authorize")).status, 400);
        const Answer forged = browser.send("POST", QStringLiteral("/demo-idp/authorize"),
                                           "state=forged&administrator=adm-super", FormType);
        QCOMPARE(forged.status, 400);
        QVERIFY(forged.header("Set-Cookie").isEmpty());
    }
};

QTEST_GUILESS_MAIN(DemoSsoTest)
#include "tst_demo_sso.moc"
