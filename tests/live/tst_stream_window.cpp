/*
 * Drives StreamWindowModel against LiveFixture's demo backend and scripted peer, covering the life
 * of a viewing session. The checks are which keep-alive stop reason each way of ending it sends:
 * exit, destroying the window, a server-side end or a failed connection. They also cover how
 * blocked sound, display and quality changes and reconnects behave, and which viewing events the
 * server logs against which session. openWindow does the setup every streaming test shares, and
 * eventsOf filters the fixture's event log to one session. Each test builds its own fixture, so
 * the stop and event counts start empty in each.
 */
#include "console/live/streamwindowmodel.h"
#include "tests/live/livefixture.h"

#include <QTest>

using namespace korvane;
using namespace korvane::live;
using korvane::test::LiveFixture;

namespace {

// Environment, API and workstation must be set before start(), which asks for a session at once;
// state reads "requesting" straight after.
std::unique_ptr<StreamWindowModel> openWindow(LiveFixture &f, const QString &workstation)
{
    auto window = std::make_unique<StreamWindowModel>();
    window->setEnvironment(f.environment());
    window->setApi(f.api.get());
    window->setVmId(f.vmId(workstation));
    window->sampler().setIntervalMs(0);
    // Each session start logs this warning, so tests that open another session declare it again
    // first.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
    window->start();
    return window;
}

// Event types for one session, in the order the fixture logged them.
QStringList eventsOf(LiveFixture &f, const QString &sessionId)
{
    QStringList types;
    for (const demo::ViewingEvent &event : f.viewing().events()) {
        if (event.sessionId == sessionId)
            types << event.eventType;
    }
    return types;
}

} // namespace

class StreamWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void playsWithSoundAndExitsExplicitly()
    {
        LiveFixture f;
        auto window = openWindow(f, QStringLiteral("KT-ENG-01"));
        QCOMPARE(window->controller()->state(), QStringLiteral("requesting"));
        QTRY_VERIFY(window->connection());
        QVERIFY(window->audioPermitted());
        QVERIFY(window->remoteControlPermitted());
        QVERIFY(window->talkAvailable());
        // The window receives video only and offers audio both ways, which is what makes talk
        // available.
        QCOMPARE(f.peer()->transceivers, (QStringList{"video/recvonly", "audio/sendrecv"}));
        QCOMPARE(window->qualityLabel(), QStringLiteral("Balanced · 1280x720 @ 24fps"));

        // The output refuses sound: the picture plays muted and offers to unmute.
        auto *stream = f.peer()->deliverStream();
        // A blocked output at delivery leaves the media connected but muted, with an offer to
        // unmute.
        stream->blocked = true;
        stream->deliverAgain();
        QCOMPARE(window->mediaState(), QStringLiteral("connected"));
        QVERIFY(stream->muted);
        QVERIFY(window->soundBlocked());
        // Still no output: it stays muted and offered.
        window->unmute();
        QVERIFY(stream->muted);
        QVERIFY(window->soundBlocked());
        // An output has opened since: the press turns the sound on.
        stream->outputAvailable = true;
        window->unmute();
        QCOMPARE(stream->retries, 2);
        QVERIFY(!stream->muted);
        QVERIFY(!window->soundBlocked());

        const QString session = window->controller()->sessionId();
        window->exitStream();
        // Exit sends exactly one stop, with reason Explicit, for this session.
        QTRY_COMPARE(f.stopReasons(), QStringList{stopreason::Explicit});
        QCOMPARE(f.stopReasons(session).size(), 1);
        window.reset(); // leaving after Exit sends nothing more
        // Waiting here lets any late stop from the destroyed window show up in the count that
        // follows.
        flushKeepAliveStops(2000);
        QCOMPARE(f.stopReasons().size(), 1);
    }

    void closingSendsTheKeepAliveStop()
    {
        LiveFixture f;
        auto window = openWindow(f, QStringLiteral("KT-ENG-02"));
        QTRY_VERIFY(window->connection());
        const QString session = window->controller()->sessionId();
        // Destroying the window without Exit must send a single Closed stop for its session.
        window.reset();
        flushKeepAliveStops(5000);
        QCOMPARE(f.stopReasons(session), QStringList{stopreason::Closed});
    }

    void serverEndedSessionIsNotStoppedAgain()
    {
        LiveFixture f;
        auto window = openWindow(f, QStringLiteral("KT-ENG-02"));
        QTRY_VERIFY(window->connection());
        // When the server ends the session the window stops with idle media and sends no stop of
        // its own.
        QVERIFY(f.viewing().endSession(window->controller()->sessionId()));
        QTRY_VERIFY(window->stopped());
        QCOMPARE(window->mediaState(), QStringLiteral("idle"));
        window.reset();
        flushKeepAliveStops(2000);
        QVERIFY(f.stopReasons().isEmpty());
    }

    // Choosing a display asks for a new session on that display and logs the change against the one
    // that was showing; that earlier session is left to the server, as a replaced ticket is.
    void displayChangeIsLoggedAgainstThePreviousSession()
    {
        LiveFixture f;
        auto window = openWindow(f, QStringLiteral("KT-ENG-01"));
        QTRY_VERIFY(window->connection());
        // Three display entries, with "All Displays" shown first at a 2560×1440 source.
        QTRY_COMPARE(window->displaysVariant().size(), 3);
        QCOMPARE(window->displayLabel(), QStringLiteral("All Displays"));
        QCOMPARE(window->sourceResolution(), QStringLiteral("2560×1440"));
        const QString first = window->controller()->sessionId();
        const QVariantMap second = window->displaysVariant().at(1).toMap();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        window->chooseDisplay(second.value(QStringLiteral("id")).toString());
        QCOMPARE(window->displayLabel(), QStringLiteral("Display 2"));
        QTRY_VERIFY(window->controller()->sessionId() != first && window->connection());
        QTRY_COMPARE(eventsOf(f, first), QStringList{QStringLiteral("DisplayChanged")});
        const demo::ViewingEvent &event = f.viewing().events().first();
        QCOMPARE(event.metadata.value(QStringLiteral("displayIndex")).toInt(), 1);
        QCOMPARE(event.metadata.value(QStringLiteral("friendlyName")).toString(), QStringLiteral("Display 2"));
        QCOMPARE(f.viewing().session(window->controller()->sessionId())->display.displayIndex, 1);
        // The earlier session gets no stop, and its peer is either closed or absent.
        QVERIFY(f.stopReasons().isEmpty());
        QVERIFY(!f.peer(0) || f.peer(0)->closed);
    }

    void qualityChanges()
    {
        LiveFixture f;
        // This window never started, so a quality change fails locally with "Not streaming yet."
        // and creates no server session.
        StreamWindowModel idle;
        idle.setApi(f.api.get());
        idle.setVmId(f.vmId(QStringLiteral("KT-ENG-02")));
        idle.changeQuality(QStringLiteral("High"));
        QCOMPARE(idle.qualityError(), QStringLiteral("Not streaming yet."));
        QVERIFY(f.viewing().sessionsOf(f.vmId(QStringLiteral("KT-ENG-02"))).isEmpty());

        auto window = openWindow(f, QStringLiteral("KT-ENG-02"));
        QTRY_VERIFY(window->connection());
        window->changeQuality(QStringLiteral("Native"));
        QTRY_COMPARE(window->qualityMode(), QStringLiteral("Native"));
        QCOMPARE(window->qualityLabel(), QStringLiteral("Native · source @ 30fps"));
        window->changeQuality(QStringLiteral("Sharpest"));
        // An unknown mode reports an error and leaves the previous mode, Native, in place.
        QTRY_COMPARE(window->qualityError(), QStringLiteral("Unknown quality mode."));
        QCOMPARE(window->qualityMode(), QStringLiteral("Native"));
    }

    void lostConnectionStopsAndReconnectRestores()
    {
        LiveFixture f;
        auto window = openWindow(f, QStringLiteral("KT-ENG-02"));
        QTRY_VERIFY(window->connection());
        const QString first = window->controller()->sessionId();
        // A failed peer shows at once as "failed" media, and the session is stopped with
        // StreamFailed.
        f.peer()->setState(QStringLiteral("failed"));
        QCOMPARE(window->mediaState(), QStringLiteral("failed"));
        QTRY_COMPARE(f.stopReasons(first), QStringList{stopreason::StreamFailed});

        // The reconnect button on a new session: logged as lost, then restored when video arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        // Retry opens a second session after the failure; reconnect then replaces that one with a
        // third.
        window->retry();
        QTRY_VERIFY(window->connection());
        const QString second = window->controller()->sessionId();
        f.peer()->deliverStream();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        window->reconnect();
        QTRY_VERIFY(window->controller()->sessionId() != second && window->connection());
        f.peer()->deliverStream();
        const QString third = window->controller()->sessionId();
        // The loss is logged against the session that was replaced, and the restore against the
        // new one once its video arrives.
        QTRY_COMPARE(eventsOf(f, second), QStringList{QStringLiteral("ConnectionLost")});
        QTRY_COMPARE(eventsOf(f, third), QStringList{QStringLiteral("ConnectionRestored")});
        // The first event logged overall is the loss, carrying the manual-reconnect reason.
        QCOMPARE(f.viewing().events().at(0).metadata.value(QStringLiteral("reason")).toString(),
                 QStringLiteral("manual reconnect"));
    }

    // Minutes are not folded into hours: 65 s is "01:05" and 6001 s is 100 min 1 s, "100:01".
    void durationCountsFromOpening()
    {
        StreamWindowModel window;
        QCOMPARE(window.duration(), QStringLiteral("00:00"));
        window.setElapsedSeconds(65);
        QCOMPARE(window.duration(), QStringLiteral("01:05"));
        window.setElapsedSeconds(6001);
        QCOMPARE(window.duration(), QStringLiteral("100:01"));
    }
};

QTEST_GUILESS_MAIN(StreamWindowTest)
#include "tst_stream_window.moc"
