/*
 * Checks ActionRunner against answers held back by HeldAnswers, so the test decides when each
 * request is answered and in what order. A request marks the runner busy under its key and sends
 * its map as compact JSON. The answer's status and body then set the notice text and tone and fire
 * either succeeded or failed. Each test builds its own HeldAnswers, ApiClient and runner, and
 * setApi comes before any request.
 */
#include "console/ui/actionrunner.h"
#include "tests/net/heldanswers.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using test::HeldAnswers;


class ActionRunnerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row fixes where the notice comes from: the success text on a 2xx answer, else the
    // body's message member, else its error member, else the failure text when the body is empty
    // or not JSON.
    void reportsBusySuccessAndErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("tone");
        QTest::newRow("success") << 200 << QByteArray("{\"id\":\"7\"}") << "Saved." << "success";
        QTest::newRow("server message") << 409 << QByteArray("{\"message\":\"Already cleared.\"}")
                                        << "Already cleared." << "error";
        QTest::newRow("error member only") << 400 << QByteArray("{\"error\":\"Bad minutes\"}") << "Bad minutes"
                                           << "error";
        QTest::newRow("no body") << 500 << QByteArray() << "Failed to save." << "error";
        QTest::newRow("not json") << 502 << QByteArray("<html/>") << "Failed to save." << "error";
    }

    void reportsBusySuccessAndErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, notice);
        QFETCH(QString, tone);
        HeldAnswers held;
        ApiClient client(held.settings(), nullptr, nullptr);
        ActionRunner runner;
        runner.setApi(&client);
        QSignalSpy succeeded(&runner, &ActionRunner::succeeded);
        QSignalSpy failed(&runner, &ActionRunner::failed);

        runner.request(QStringLiteral("save"), QStringLiteral("post"), QStringLiteral("/api/things"),
                       QVariantMap{{"minutes", 60}}, QStringLiteral("Saved."), QStringLiteral("Failed to save."));
        // Busy is set by request itself, before any answer arrives, and only for the key that was
        // given.
        QVERIFY(runner.busy());
        QVERIFY(runner.isBusy(QStringLiteral("save")));
        QVERIFY(!runner.isBusy(QStringLiteral("other")));
        // QTRY lets the event loop run until the request has reached the held server.
        QTRY_COMPARE(held.waiting.size(), 1);
        QCOMPARE(held.bodies.first(), QByteArray("{\"minutes\":60}"));
        held.answer(0, status, body);
        QTRY_VERIFY(!runner.busy());
        QCOMPARE(runner.noticeText(), notice);
        QCOMPARE(runner.noticeTone(), tone);
        // Exactly one of the two signals fires, and the row's tone decides which.
        QCOMPARE(succeeded.size(), tone == QLatin1String("success") ? 1 : 0);
        QCOMPARE(failed.size(), tone == QLatin1String("error") ? 1 : 0);
        // The second argument of succeeded carries the parsed body as a map, so the success row's
        // id reads back as 7.
        if (!succeeded.isEmpty())
            QCOMPARE(succeeded.first().at(1).toMap().value("id").toString(), QStringLiteral("7"));
    }

    // Only the latest request is waited for, so answers to a request that was superseded or reset
    // change nothing.
    void dropsAnswersNobodyWaitsFor()
    {
        HeldAnswers held;
        ApiClient client(held.settings(), nullptr, nullptr);
        ActionRunner runner;
        runner.setApi(&client);
        QSignalSpy succeeded(&runner, &ActionRunner::succeeded);
        QSignalSpy failed(&runner, &ActionRunner::failed);

        runner.request("first", "POST", "/api/a", {}, "First done.", "First failed.");
        runner.request("second", "POST", "/api/b", {}, "Second done.", "Second failed.");
        QCOMPARE(runner.busyKey(), QStringLiteral("second"));
        QTRY_COMPARE(held.waiting.size(), 2);
        // The first answer is late and failed: it must neither clear the busy mark nor set a notice.
        held.answer(0, 500, "{\"message\":\"late\"}");
        // This is a fixed wait because the check is that nothing happens, which QTRY cannot show.
        QTest::qWait(100);
        QCOMPARE(runner.busyKey(), QStringLiteral("second"));
        QCOMPARE(runner.noticeText(), QString());
        QCOMPARE(failed.size(), 0);
        // A 204 carries no body and still counts as success.
        held.answer(1, 204);
        QTRY_COMPARE(runner.noticeText(), QStringLiteral("Second done."));
        QCOMPARE(succeeded.size(), 1);

        // reset() forgets the running one.
        runner.request("third", "DELETE", "/api/c", {}, "Third done.", "Third failed.");
        QTRY_COMPARE(held.waiting.size(), 3);
        // reset clears the busy mark and the notice at once, before the third answer arrives.
        runner.reset();
        QVERIFY(!runner.busy());
        QCOMPARE(runner.noticeText(), QString());
        held.answer(2, 200);
        QTest::qWait(100);
        QCOMPARE(runner.noticeText(), QString());
        QCOMPARE(succeeded.size(), 1);
    }
};

QTEST_GUILESS_MAIN(ActionRunnerTest)
#include "tst_actionrunner.moc"
