// The demo's fault switch: what tests and benchmarks use to show the console a failing, odd or slow
// server on any route.

#include "demo/activity/activitysamples.h"
#include "demo/audittrail.h"
#include "demo/router.h"
#include "tests/demo/democlient.h"

#include <QElapsedTimer>
#include <QTest>

using namespace korvane::demo;
using namespace korvane::demo::test;

// Registering the enum as a metatype lets QTest::addColumn and QFETCH carry RouteFault::Body
// values through the data table of answersTheChosenBodyThenTheRealOne.
Q_DECLARE_METATYPE(RouteFault::Body)

class DemoFaultsTest : public QObject {
    Q_OBJECT

private:
    // Rebuilt in init and dropped in cleanup, so faults and seeded trail entries never carry over
    // from one test function to the next.
    std::unique_ptr<DemoServer> m_server;
    QString base() const { return m_server->baseUrl(); }

private Q_SLOTS:
    void init()
    {
        DemoSettings settings;
        // A zero interval keeps the simulated agent idle, so routes, the trail and the samples
        // change only through what the test itself does.
        settings.simulateIntervalMs = 0;
        settings.quiet = true;
        m_server = std::make_unique<DemoServer>(settings);
        QString error;
        // If the server cannot start, the test function stops here and prints the error text that
        // start filled in.
        QVERIFY2(m_server->start(&error), qPrintable(error));
    }
    void cleanup() { m_server.reset(); }

    // Each row pairs a body kind with the exact bytes expected for the text "Broken": a JSON
    // object under "message" or under "error", an empty body for Bare, or the text alone for Raw.
    void answersTheChosenBodyThenTheRealOne_data()
    {
        QTest::addColumn<RouteFault::Body>("body");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("message") << RouteFault::Body::Message << QByteArray("{\"message\":\"Broken\"}");
        QTest::newRow("error only") << RouteFault::Body::ErrorOnly << QByteArray("{\"error\":\"Broken\"}");
        QTest::newRow("bare") << RouteFault::Body::Bare << QByteArray();
        QTest::newRow("raw") << RouteFault::Body::Raw << QByteArray("Broken");
    }

    void answersTheChosenBodyThenTheRealOne()
    {
        QFETCH(RouteFault::Body, body);
        QFETCH(QByteArray, expected);
        // The single sign-on list answers without a sign-in; faults match on method and pattern.
        const QString path = QStringLiteral("/api/auth/sso/connections");
        // The real answer is taken before the fault goes in, so it can be compared with what the
        // route gives once the fault is used up.
        const Answer real = DemoClient(base()).get(path);
        // In the arguments as this test uses them, 503 is the status, -1 means no cut, 0 means no
        // delay and 2 is how many requests the fault answers. The loop below sends exactly those
        // two requests.
        m_server->router().injectFault("GET", path, RouteFault{503, body, "Broken", -1, 0, 2});
        for (int i = 0; i < 2; ++i) {
            const Answer faulty = DemoClient(base()).get(path);
            QCOMPARE(faulty.status, 503);
            QCOMPARE(faulty.body, expected);
        }
        // After its two answers the fault is spent and the router holds no pending fault, so the
        // third request below must match the real answer in status and body.
        QCOMPARE(m_server->router().pendingFaults(), 0);
        const Answer after = DemoClient(base()).get(path);
        QCOMPARE(after.status, real.status);
        QCOMPARE(after.body, real.body);
    }

    void oddBodiesAreNotJson()
    {
        const QString path = QStringLiteral("/api/auth/sso/connections");
        // A 200 status with a MalformedJson body gives a client a success code over a body that
        // does not parse. The NonJson fault below pairs a 500 status with an HTML content type.
        m_server->router().injectFault("GET", path, RouteFault{200, RouteFault::Body::MalformedJson});
        QJsonParseError error;
        QJsonDocument::fromJson(DemoClient(base()).get(path).body, &error);
        QVERIFY(error.error != QJsonParseError::NoError);
        m_server->router().injectFault("GET", path, RouteFault{500, RouteFault::Body::NonJson});
        const Answer page = DemoClient(base()).get(path);
        QCOMPARE(page.status, 500);
        QVERIFY(page.header("Content-Type").startsWith("text/html"));
    }

    // Faults match on method plus pattern. A POST fault leaves GET alone, and "{}" matches a
    // single segment: "/api/vms/x" gets the 500, while "/api/vms/x/y" falls through to the normal
    // 404.
    void otherMethodsAndPathsAreUntouched()
    {
        m_server->router().injectFault("POST", QStringLiteral("/api/auth/sso/connections"), RouteFault{500});
        m_server->router().injectFault("GET", QStringLiteral("/api/vms/{}"), RouteFault{500});
        QVERIFY(DemoClient(base()).get(QStringLiteral("/api/auth/sso/connections")).status != 500);
        QCOMPARE(DemoClient(base()).get(QStringLiteral("/api/vms/x/y")).status, 404);
        QCOMPARE(DemoClient(base()).get(QStringLiteral("/api/vms/x")).status, 500);
        // clearFaults drops whatever is still pending, which here includes the POST fault, since
        // no request ever matched it.
        m_server->router().clearFaults();
        QCOMPARE(m_server->router().pendingFaults(), 0);
    }

    void cutsAndDelaysRealAnswers()
    {
        const QString path = QStringLiteral("/api/auth/sso/connections");
        const Answer real = DemoClient(base()).get(path);
        // The real body must be longer than the 3-byte cut below, or a cut answer could not be
        // told apart from a whole one.
        QVERIFY(real.body.size() > 4);

        // The real answer, announced whole, breaks off after 3 bytes.
        m_server->router().injectFault("GET", path, RouteFault{0, RouteFault::Body::Message, {}, 3});
        // The test allows "<= 3" rather than "== 3" because the client may read fewer bytes before
        // the broken-off connection is noticed.
        const Answer cut = DemoClient(base()).get(path);
        QVERIFY(cut.body.size() <= 3);

        // The real answer, late.
        m_server->router().injectFault("GET", path, RouteFault{0, RouteFault::Body::Message, {}, -1, 400});
        QElapsedTimer clock;
        clock.start();
        const Answer late = DemoClient(base()).get(path);
        QVERIFY(clock.elapsed() >= 350);
        QCOMPARE(late.body, real.body);
    }

    // The entry at now+1 is in the future, so it must come first even when other areas have seeded
    // entries. Example: appended in the order −60 s, +1 s, −120 s, the trail reads +1 s, −60 s,
    // −120 s.
    void sharedTrailAndSamplesAreSeededAndOrdered()
    {
        AuditTrail &trail = m_server->audit();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Other areas seed the trail too: only the order matters, newest first.
        const QString logout = trail.append({{}, now.addSecs(-60), QStringLiteral("AdminLogout")}).id;
        const QString succeeded = trail.append({{}, now.addSecs(1), QStringLiteral("AdminLoginSucceeded")}).id;
        const QString failed = trail.append({{}, now.addSecs(-120), QStringLiteral("AdminLoginFailed")}).id;
        // Returns the event's index in the trail, or -1 when the id is absent.
        const auto position = [&trail](const QString &id) {
            for (qsizetype i = 0; i < trail.events().size(); ++i) {
                if (trail.events().at(i).id == id)
                    return i;
            }
            return qsizetype(-1);
        };
        QCOMPARE(position(succeeded), 0);
        QVERIFY(position(succeeded) < position(logout));
        QVERIFY(position(logout) < position(failed));
        // Checks every adjacent pair, seeded entries included, so the whole trail runs newest
        // first and not just the three entries added here.
        for (qsizetype i = 1; i < trail.events().size(); ++i)
            QVERIFY(trail.events().at(i - 1).atUtc >= trail.events().at(i).atUtc);

        // Empty arguments are expected to return every sample; the test needs more than 100,
        // newest first, some with a screenshot reference and some without.
        const QList<ActivitySample> samples = m_server->activity().between({}, {}, {});
        QVERIFY(samples.size() > 100);
        for (qsizetype i = 1; i < samples.size(); ++i)
            QVERIFY(samples[i - 1].capturedUtc >= samples[i].capturedUtc);
        bool withShot = false, withoutShot = false;
        for (const ActivitySample &sample : samples) {
            withShot = withShot || !sample.screenshotRef.isEmpty();
            withoutShot = withoutShot || sample.screenshotRef.isEmpty();
        }
        QVERIFY(withShot && withoutShot);
        // Filtering by the first sample's machine over the last hour must return only that
        // machine's samples. The loop checks nothing if the hour holds none.
        const QString vmId = samples.first().virtualMachineId;
        for (const ActivitySample &sample : m_server->activity().between(vmId, now.addSecs(-3600), now))
            QCOMPARE(sample.virtualMachineId, vmId);
    }
};

// QTEST_GUILESS_MAIN runs the test under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(DemoFaultsTest)
#include "tst_demo_faults.moc"
