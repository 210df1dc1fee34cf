/*
 * Exercises the console's live-viewing stack against a LiveFixture that provides a fake server, a
 * scripted agent, fake peer connections and a clock the test advances by hand. Tickets come from
 * the viewing API and are passed to openMediaConnection. The test then drives the resulting
 * connection by pushing peer states, frames and time from the fixture, and checks the callbacks,
 * the stop reasons the server recorded and the logged events. TileStreamDriver and
 * ViewingSessionController are tested as the layers that own a session's lifecycle, StreamSampler
 * as the statistics and freeze detector, and TalkController as the gate around the microphone
 * prompt. Each test builds its own fixture, so no state carries from one test to the next.
 */
#include "console/live/mediaconnection.h"
#include "console/live/talkcontroller.h"
#include "console/live/tilestreamdriver.h"
#include "console/live/viewingapi.h"
#include "console/live/viewingsessioncontroller.h"
#include "tests/live/livefixture.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroSignal>

using namespace korvane;
using namespace korvane::live;
using korvane::test::FakeMicrophone;
using korvane::test::FakeSender;
using korvane::test::LiveFixture;
using korvane::test::ScriptedAgent;

namespace {

// Waits synchronously for a ticket for the named workstation, with both optional arguments left
// empty. A refusal aborts the whole run through qFatal, so callers can dereference the result
// without checking it.
StreamTicket ticketFor(LiveFixture &f, const QString &name)
{
    const auto result = QCoro::waitFor(requestStreamTicket(f.api.get(), f.vmId(name), std::nullopt, std::nullopt));
    if (!result.ok())
        qFatal("ticket refused: %s", qPrintable(result.error));
    return *result.value;
}

// Counts how often each media callback fires, so tests can assert that a loss or an end is
// reported exactly once. The lambdas capture this, so each test declares its Heard before the
// connection it feeds, which makes the Heard outlive that connection.
struct Heard {
    int streams = 0;
    int lost = 0;
    int ended = 0;
    MediaCallbacks callbacks()
    {
        MediaCallbacks c;
        c.onStream = [this](rtc::MediaStream *) { ++streams; };
        c.onConnectionLost = [this] { ++lost; };
        c.onSessionEnded = [this] { ++ended; };
        return c;
    }
};

// The microphone arrives when the permission prompt is answered.
QCoro::Task<std::shared_ptr<rtc::MicrophoneTrack>> promptThenOpen(QTimer *prompt,
                                                                  std::shared_ptr<FakeMicrophone> *made)
{
    // Starting the timer before awaiting its timeout models the delay of the permission prompt.
    // The fake is stored through made so the test can later check whether it is still live.
    prompt->start();
    co_await qCoro(prompt, &QTimer::timeout);
    *made = std::make_shared<FakeMicrophone>();
    // Converting to the base pointer gives the coroutine the MicrophoneTrack return type the
    // controller expects, while made keeps the fake's own type.
    std::shared_ptr<rtc::MicrophoneTrack> track = *made;
    co_return track;
}

// A single inbound video entry whose decoded-frame count is fixed and which carries no byte
// counter, so repeated reads see no progress.
rtc::StatsReport frozenReport(qint64 frames)
{
    return rtc::StatsReport{{QVariantMap{{QStringLiteral("type"), QStringLiteral("inbound-rtp")},
                                         {QStringLiteral("kind"), QStringLiteral("video")},
                                         {QStringLiteral("framesDecoded"), frames}}}};
}

// A single inbound video entry with both byte and frame counters, used to check the bitrate and
// fps derived between two reads.
rtc::StatsReport videoReport(qint64 bytes, qint64 frames)
{
    return rtc::StatsReport{{QVariantMap{{QStringLiteral("type"), QStringLiteral("inbound-rtp")},
                                         {QStringLiteral("kind"), QStringLiteral("video")},
                                         {QStringLiteral("bytesReceived"), bytes},
                                         {QStringLiteral("framesDecoded"), frames}}}};
}

} // namespace

// Qt Test runs these private slots in declaration order, and each *_data slot supplies the rows
// for the slot of the same name without the suffix.
class ViewingSessionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tickets_data()
    {
        QTest::addColumn<QString>("workstation");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<bool>>("consents"); // audio, control, microphone, chat
        // Rows with an empty error expect a granted ticket whose consent flags match in the
        // commented order. Error rows give an empty list because the test returns before comparing
        // it.
        QTest::newRow("every consent") << "KT-ENG-01" << false << "" << QList<bool>{true, true, true, true};
        QTest::newRow("no consent") << "KT-ENG-02" << false << "" << QList<bool>{false, false, false, false};
        QTest::newRow("audio and chat") << "KT-OPS-01" << false << "" << QList<bool>{true, false, false, true};
        QTest::newRow("agent offline") << "KT-OPS-02" << false << "The VM's agent is not connected."
                                       << QList<bool>{};
        // Only this row sets refuse. The offline and not-found rows get their errors from the
        // fixture's own state for those workstations.
        QTest::newRow("refused by the agent") << "KT-MKT-01" << true
                                              << "The agent on this VM refused the viewing session."
                                              << QList<bool>{};
        QTest::newRow("another organisation's") << "KT-LIS-01" << false << "Virtual machine not found."
                                                << QList<bool>{};
    }
    void tickets()
    {
        QFETCH(QString, workstation);
        QFETCH(bool, refuse);
        QFETCH(QString, error);
        QFETCH(QList<bool>, consents);
        LiveFixture f;
        // This is applied even when refuse is false, so each row sets the refusal state
        // explicitly.
        f.viewing().setTicketsRefused(f.vmId(workstation), refuse);
        const auto result = QCoro::waitFor(
            requestStreamTicket(f.api.get(), f.vmId(workstation), std::nullopt, std::nullopt));
        // Comparing the error first covers both paths: an empty string on success and the exact
        // server message on failure.
        QCOMPARE(result.error, error);
        if (!error.isEmpty()) {
            QVERIFY(!result.ok());
            return;
        }
        const StreamTicket &ticket = *result.value;
        QVERIFY(!ticket.viewingSessionId.isEmpty());
        QVERIFY(!ticket.token.isEmpty());
        // Packing the flags in the same order as the data column lets one comparison report all
        // four.
        QCOMPARE((QList<bool>{ticket.audioPermitted, ticket.remoteControlPermitted, ticket.microphonePermitted,
                              ticket.twoWayChat}),
                 consents);
        // Every granted row here starts at Balanced with 1280, 720 and 24, whatever its consents.
        QCOMPARE(ticket.appliedQuality, (AppliedQuality{QStringLiteral("Balanced"), 1280, 720, 24}));
    }

    void sessionCalls()
    {
        LiveFixture f;
        const StreamTicket ticket = ticketFor(f, QStringLiteral("KT-ENG-01"));
        const QString id = ticket.viewingSessionId;

        // Thumbnail is applied with 480, 270 and 10. An unknown mode name comes back as an error
        // rather than being mapped to some other mode.
        const auto quality = QCoro::waitFor(changeStreamQuality(f.api.get(), id, QStringLiteral("Thumbnail")));
        QCOMPARE(quality.value, (AppliedQuality{QStringLiteral("Thumbnail"), 480, 270, 10}));
        const auto badMode = QCoro::waitFor(changeStreamQuality(f.api.get(), id, QStringLiteral("Ultra")));
        QCOMPARE(badMode.error, QStringLiteral("Unknown quality mode."));

        // The fixture records each logged event, so exactly one entry is expected, with the type
        // and metadata just sent.
        QCoro::waitFor(logViewingSessionEvent(f.api.get(), id, QStringLiteral("DisplayChanged"),
                                              QJsonObject{{QStringLiteral("displayIndex"), 1}}));
        QCOMPARE(f.viewing().events().size(), 1);
        QCOMPARE(f.viewing().events().first().eventType, QStringLiteral("DisplayChanged"));
        QCOMPARE(f.viewing().events().first().metadata.value(QStringLiteral("displayIndex")).toInt(), 1);

        // The server answers the stop with 204, which counts as success.
        const auto stopped = QCoro::waitFor(stopViewingSession(f.api.get(), id, stopreason::Explicit));
        QVERIFY(stopped.ok());
        // An id the server never issued gives the not-found message. The reason is left empty
        // here.
        const auto unknown = QCoro::waitFor(stopViewingSession(f.api.get(), QStringLiteral("nope"), std::nullopt));
        QCOMPARE(unknown.error, QStringLiteral("Viewing session not found."));

        // The keep-alive stop goes straight out and is waited for before the program quits.
        const QString other = ticketFor(f, QStringLiteral("KT-ENG-02")).viewingSessionId;
        // The call returns nothing to await, so the test sees the stop only through the pending
        // counter.
        sendKeepAliveStop(f.api.get(), other);
        QCOMPARE(pendingKeepAliveStops(), 1);
        // Flushing with a 5000 ms limit drains the pending stop. The server then holds both stops:
        // the explicit one first and the keep-alive one with Closed.
        flushKeepAliveStops(5000);
        QCOMPARE(pendingKeepAliveStops(), 0);
        QCOMPARE(f.stopReasons(), (QStringList{stopreason::Explicit, stopreason::Closed}));
    }

    void iceServers_data()
    {
        QTest::addColumn<QList<IceServerEntry>>("entries");
        QTest::addColumn<QString>("fallback");
        // Each produced server is flattened to urls, username and credential joined by pipes, so
        // empty fields show as adjacent pipes.
        QTest::addColumn<QStringList>("expected"); // "urls|username|credential"
        QTest::addColumn<bool>("fellBack");
        // With no entries and an empty fallback nothing is produced, yet fellBack is still
        // reported true.
        QTest::newRow("empty list, no fallback set") << QList<IceServerEntry>{} << "" << QStringList{} << true;
        // An entry with empty urls is skipped even though it carries credentials. The fallback
        // then appears alone, with an empty username and credential.
        QTest::newRow("only empty urls") << QList<IceServerEntry>{{QString(), QStringLiteral("u"), QStringLiteral("c")}}
                                         << "stun:127.0.0.1:3478" << QStringList{"stun:127.0.0.1:3478||"} << true;
        QTest::newRow("turn with both") << QList<IceServerEntry>{{QStringLiteral("turn:127.0.0.1:3478"),
                                                                 QStringLiteral("u"), QStringLiteral("c")}}
                                        << "" << QStringList{"turn:127.0.0.1:3478|u|c"} << false;
        // A username without a credential comes out with both fields empty, and the url-less
        // second entry is skipped. One usable server remains, so the fallback is not used.
        QTest::newRow("username without credential")
            << QList<IceServerEntry>{{QStringLiteral("turn:127.0.0.1:3478"), QStringLiteral("u"), std::nullopt},
                                     {QString(), std::nullopt, std::nullopt}}
            << "stun:127.0.0.1:3478" << QStringList{"turn:127.0.0.1:3478||"} << false;
    }
    void iceServers()
    {
        QFETCH(QList<IceServerEntry>, entries);
        QFETCH(QString, fallback);
        QFETCH(bool, fellBack);
        // The warning is declared only for rows that fall back. Qt Test then fails those rows if
        // the warning never appears.
        if (fellBack)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        bool didFallBack = false;
        QStringList got;
        // iceServersOf returns the list and reports whether it fell back through the out-pointer.
        for (const rtc::IceServer &server : iceServersOf(entries, fallback, &didFallBack))
            got << QStringList{server.urls, server.username, server.credential}.join(QLatin1Char('|'));
        QTEST(got, "expected");
        QCOMPARE(didFallBack, fellBack);
    }

    void candidateNormalisation_data()
    {
        QTest::addColumn<QJsonObject>("in");
        QTest::addColumn<QJsonObject>("out");
        // A host candidate line without its "candidate:" prefix, shared by the first two rows.
        const QString line = QStringLiteral("1 1 UDP 2122252543 127.0.0.1 40000 typ host");
        QTest::newRow("prefix added") << QJsonObject{{"candidate", line}, {"sdpMid", "0"}}
                                      << QJsonObject{{"candidate", "candidate:" + line}, {"sdpMid", "0"}};
        // An empty sdpMid is removed when sdpMLineIndex is present, leaving the index as the only
        // media reference.
        QTest::newRow("empty mid with index dropped")
            << QJsonObject{{"candidate", "candidate:" + line}, {"sdpMid", ""}, {"sdpMLineIndex", 1}}
            << QJsonObject{{"candidate", "candidate:" + line}, {"sdpMLineIndex", 1}};
        // Without an index the empty sdpMid stays. The value already has its prefix, so nothing
        // changes.
        QTest::newRow("empty mid without index kept") << QJsonObject{{"candidate", "candidate:x"}, {"sdpMid", ""}}
                                                      << QJsonObject{{"candidate", "candidate:x"}, {"sdpMid", ""}};
        // An empty candidate string passes through unchanged, and no prefix is added to it.
        QTest::newRow("end of candidates untouched") << QJsonObject{{"candidate", ""}, {"sdpMLineIndex", 0}}
                                                     << QJsonObject{{"candidate", ""}, {"sdpMLineIndex", 0}};
    }
    void candidateNormalisation()
    {
        QFETCH(QJsonObject, in);
        QTEST(normaliseCandidate(in), "out");
    }

    void transceiversFollowTheTicket_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("control");
        QTest::addColumn<bool>("talk");
        // Transceivers are written as kind/direction, and channels lists the data channels the
        // peer opened.
        QTest::addColumn<QStringList>("transceivers");
        QTest::addColumn<QStringList>("channels");
        // Talk is asked but audio is not permitted, so no audio transceiver exists at all and
        // talk() stays null.
        QTest::newRow("view only, talk asked") << false << false << true << QStringList{"video/recvonly"}
                                               << QStringList{};
        QTest::newRow("audio") << true << false << false << QStringList{"video/recvonly", "audio/recvonly"}
                               << QStringList{};
        // With audio permitted and talk asked, audio becomes sendrecv, and control adds the input
        // channel.
        QTest::newRow("audio with talk, control")
            << true << true << true << QStringList{"video/recvonly", "audio/sendrecv"} << QStringList{"input"};
    }
    void transceiversFollowTheTicket()
    {
        QFETCH(bool, audio);
        QFETCH(bool, control);
        QFETCH(bool, talk);
        LiveFixture f;
        StreamTicket ticket = ticketFor(f, QStringLiteral("KT-ENG-01"));
        // Overriding the flags on one real ticket lets each row pick its permissions without
        // needing a workstation per combination.
        ticket.audioPermitted = audio;
        ticket.remoteControlPermitted = control;
        Heard heard;
        // The fixture configures no ICE servers and no fallback, so opening the connection logs
        // this warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        MediaOpenResult opened =
            QCoro::waitFor(openMediaConnection(ticket, heard.callbacks(), {}, talk, f.environment()));
        QVERIFY2(opened.connection, qPrintable(opened.error));
        QTEST(f.peer()->transceivers, "transceivers");
        QTEST(f.peer()->channels, "channels");
        // input() exists only when control is permitted, and talk() only when audio and talk both
        // hold, matching the channel and sendrecv rows.
        QCOMPARE(opened.connection->input() != nullptr, control);
        QCOMPARE(opened.connection->talk() != nullptr, audio && talk);
        QVERIFY(f.peer()->config.iceServers.isEmpty()); // no fallback server is configured
    }

    // The agent's candidates that come before its answer wait for it and are then added in arrival
    // order; the console's own candidates go to the agent, without the end-of-list marker.
    void candidatesWaitForTheAnswer()
    {
        LiveFixture f;
        // The first early candidate already has its prefix and sdpMid 0. The second lacks the
        // prefix and has an empty sdpMid, so normalisation is exercised on the queued path.
        f.script->candidatesBeforeAnswer = {
            ScriptedAgent::candidateJson(QStringLiteral("candidate:1 1 UDP 1 127.0.0.1 50001 typ host"), "0", 0),
            ScriptedAgent::candidateJson(QStringLiteral("2 1 UDP 1 127.0.0.1 50002 typ host"), "", 0)};
        f.script->candidatesAfterAnswer = {
            ScriptedAgent::candidateJson(QStringLiteral("candidate:3 1 UDP 1 127.0.0.1 50003 typ host"), "0", 0)};
        // Holding the answer for 150 ms makes the early candidates reach the console while no
        // remote description is set.
        f.script->answerDelayMs = 150;
        // These are the candidates the fake peer reports as gathered locally. Only these two are
        // expected to reach the agent.
        f.localCandidates = {QJsonObject{{"candidate", "candidate:a 1 UDP 1 127.0.0.1 40001 typ host"},
                                         {"sdpMid", "0"}, {"sdpMLineIndex", 0}},
                             QJsonObject{{"candidate", "candidate:b 1 UDP 1 127.0.0.1 40002 typ host"},
                                         {"sdpMid", "0"}, {"sdpMLineIndex", 0}}};
        const StreamTicket ticket = ticketFor(f, QStringLiteral("KT-ENG-02"));
        Heard heard;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        MediaEnvironment environment = f.environment();
        environment.audioOutput = QStringLiteral("fakesink"); // as a tile's: no output device
        MediaOpenResult opened = QCoro::waitFor(openMediaConnection(ticket, heard.callbacks(), {}, false, environment));
        QVERIFY(opened.connection);
        QCOMPARE(f.peer()->config.audioOutput, QStringLiteral("fakesink"));
        // By the time the open returns, one offer, carrying the fake peer's SDP, has reached the
        // agent, and the timeout is already armed.
        QCOMPARE(f.script->offers, QStringList{QStringLiteral("v=0 fake-offer")});
        QVERIFY(opened.connection->timeoutRunning());

        // QTRY waits out the delayed answer. The peer then records the answer first and the three
        // candidates after it in arrival order, with the second now prefixed.
        QTRY_COMPARE(f.peer()->events.size(), 4);
        QCOMPARE(f.peer()->events,
                 (QStringList{QStringLiteral("answer"), QStringLiteral("candidate:1 1 UDP 1 127.0.0.1 50001 typ host"),
                              QStringLiteral("candidate:2 1 UDP 1 127.0.0.1 50002 typ host"),
                              QStringLiteral("candidate:3 1 UDP 1 127.0.0.1 50003 typ host")}));
        // The second added candidate had an empty sdpMid alongside an index, so normalisation
        // removed the key.
        QVERIFY(!f.peer()->added.at(1).contains(QStringLiteral("sdpMid")));

        // The agent receives exactly the two local candidates. The end-of-list marker is not
        // forwarded, so the count settles at two.
        QTRY_COMPARE(f.script->remoteCandidates.size(), 2);
        QVERIFY(f.script->remoteCandidates.at(0).contains(QStringLiteral("candidate:a")));
        QVERIFY(f.script->remoteCandidates.at(1).contains(QStringLiteral("candidate:b")));

        f.peer()->setState(QStringLiteral("connected"));
        QVERIFY(opened.connection->connected());
        // Connected is not a picture yet: the timeout runs until the first decoded frame.
        QVERIFY(opened.connection->timeoutRunning());
        // At 20 s with no frame the timeout is still pending. The first delivered frame then
        // cancels it.
        f.time.advance(20000);
        f.peer()->deliverFrame();
        QVERIFY(opened.connection->pictureArrived());
        QVERIFY(!opened.connection->timeoutRunning());
        f.time.advance(30000); // the timeout was cancelled
        QCOMPARE(heard.lost, 0);
        f.peer()->setState(QStringLiteral("disconnected")); // transient: nothing happens
        QCOMPARE(heard.lost, 0);
        // Only failed counts as a loss, and onConnectionLost fires once.
        f.peer()->setState(QStringLiteral("failed"));
        QCOMPARE(heard.lost, 1);
    }

    // The offer went out and no answer came: 30 s later the connection is lost, closed from this side.
    void unansweredOfferTimesOut()
    {
        LiveFixture f;
        // Withholding the answer for this workstation means the connection never receives a remote
        // description.
        f.viewing().setAnswerWithheld(f.vmId(QStringLiteral("KT-ENG-02")), true);
        const StreamTicket ticket = ticketFor(f, QStringLiteral("KT-ENG-02"));
        Heard heard;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        MediaOpenResult opened =
            QCoro::waitFor(openMediaConnection(ticket, heard.callbacks(), {}, false, f.environment()));
        QVERIFY(opened.connection);
        // Exactly one timer, of 30000 ms, is armed by the time the open returns.
        QCOMPARE(f.time.armed(), QList<int>{30000});
        // One millisecond before the deadline nothing has happened. qWait lets queued events run,
        // so an early firing would be caught.
        f.time.advance(29999);
        QTest::qWait(50);
        QCOMPARE(heard.lost, 0);
        QVERIFY(opened.connection->timeoutRunning());
        QVERIFY(!f.peer()->closed);
        QVERIFY(!opened.connection->closedHere());
        // The last millisecond fires the timeout. The loss is reported once, the peer is closed
        // without a remote description, and the connection records that it closed itself.
        f.time.advance(1);
        QCOMPARE(heard.lost, 1);
        QVERIFY(!opened.connection->timeoutRunning());
        QVERIFY(f.peer()->closed);
        QVERIFY(!f.peer()->remote);
        QVERIFY(opened.connection->closedHere());
        // Closed from this side: later state changes are not a second loss.
        Q_EMIT f.peer()->connectionStateChanged(QStringLiteral("failed"));
        QCOMPARE(heard.lost, 1);
    }

    // Connected, but no video the console can decode ever arrives (a codec the answer left out, a
    // capture that failed): the 30-second timeout still ends it as a lost connection.
    void connectedWithoutAPictureTimesOut()
    {
        LiveFixture f;
        const StreamTicket ticket = ticketFor(f, QStringLiteral("KT-ENG-02"));
        Heard heard;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        MediaOpenResult opened =
            QCoro::waitFor(openMediaConnection(ticket, heard.callbacks(), {}, false, f.environment()));
        QVERIFY(opened.connection);
        // Being connected and having a stream is not enough; only a decoded frame stops the timer.
        f.peer()->setState(QStringLiteral("connected"));
        f.peer()->deliverStream(); // a track, but never a decoded frame
        // The same 29999 + 1 boundary as the unanswered case applies, counted from when the open
        // armed the timer.
        f.time.advance(29999);
        QCOMPARE(heard.lost, 0);
        f.time.advance(1);
        QCOMPARE(heard.lost, 1);
        QVERIFY(f.peer()->closed);
    }

    void givenUpCallerGetsNothing_data()
    {
        QTest::addColumn<int>("askedBeforeGivingUp");
        QTest::addColumn<bool>("offerSent");
        // askedBeforeGivingUp is how many checks answer no before one answers yes. Each row stops
        // the open at a later stage, and only the last gets past sending the offer.
        QTest::newRow("after the signalling opened") << 0 << false;
        QTest::newRow("after the local description") << 1 << false;
        QTest::newRow("after the offer was sent") << 2 << true;
    }
    void givenUpCallerGetsNothing()
    {
        QFETCH(int, askedBeforeGivingUp);
        LiveFixture f;
        const StreamTicket ticket = ticketFor(f, QStringLiteral("KT-ENG-01"));
        int asked = 0;
        Heard heard;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        MediaOpenResult opened = QCoro::waitFor(openMediaConnection(
            ticket, heard.callbacks(), [&] { return asked++ >= askedBeforeGivingUp; }, true, f.environment()));
        QVERIFY(opened.abandoned);
        QVERIFY(!opened.connection);
        // Every row creates exactly one peer, and if the fixture still holds it, it must be
        // closed.
        QCOMPARE(f.peers.size(), 1);
        QVERIFY(!f.peer() || f.peer()->closed); // released with nothing left open
        QTEST(!f.script->offers.isEmpty(), "offerSent");
        // Talk was requested, but the open was abandoned before any microphone was opened.
        QCOMPARE(f.microphonesOpened, 0);
    }

    void serverEndsTheSession()
    {
        LiveFixture f;
        const StreamTicket ticket = ticketFor(f, QStringLiteral("KT-ENG-02"));
        Heard heard;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        MediaOpenResult opened = QCoro::waitFor(openMediaConnection(ticket, heard.callbacks(), {}, false, f.environment()));
        // endSession is true for a known session. The server-side end reaches the connection
        // asynchronously, hence QTRY.
        QVERIFY(f.viewing().endSession(ticket.viewingSessionId));
        QTRY_COMPARE(heard.ended, 1);
        QVERIFY(f.peer()->closed);
        // A server end is reported as ended rather than lost, and no stop is sent back for it.
        QCOMPARE(heard.lost, 0);
        QVERIFY(f.stopReasons().isEmpty());
    }

    void talkOpensTheMicrophoneOnce()
    {
        FakeSender sender;
        int opened = 0;
        std::shared_ptr<FakeMicrophone> last;
        QTimer prompt; // the microphone permission prompt
        // A single-shot 50 ms timer makes each open wait one simulated prompt.
        prompt.setSingleShot(true);
        prompt.setInterval(50);
        // The opener counts its calls and returns the prompt coroutine. Its QString pointer
        // parameter is not used here.
        TalkController talk(&sender, [&](QString *) {
            ++opened;
            return promptThenOpen(&prompt, &last);
        });
        // Two starts made before the prompt answers share one open: both return empty strings and
        // opened stays at 1.
        auto first = talk.start();
        auto second = talk.start();
        QCOMPARE(QCoro::waitFor(std::move(first)), QString());
        QCOMPARE(QCoro::waitFor(std::move(second)), QString());
        QCOMPARE(opened, 1);
        QVERIFY(talk.active());
        QVERIFY(last);
        // The sender's current track is the very microphone the prompt created.
        QCOMPARE(sender.current.get(), static_cast<rtc::MicrophoneTrack *>(last.get()));

        // Stopping ends the track and clears the sender's current track.
        talk.stop();
        QVERIFY(!last->live);
        QVERIFY(!sender.current);

        // Stopped during the prompt: the track is released as soon as it arrives and never sent.
        const int replacements = sender.replacements;
        // This start opens a fresh prompt, so opened reaches 2 and last points at the new
        // microphone. That microphone ends up not live because stop came first.
        auto pending = talk.start();
        talk.stop();
        QCOMPARE(QCoro::waitFor(std::move(pending)), QString());
        QCOMPARE(opened, 2);
        QVERIFY(!last->live);
        QVERIFY(!talk.active());
        // The replacement count is unchanged, so the late track was never handed to the sender.
        QCOMPARE(sender.replacements, replacements);
    }

    void tileViewsAndClosesWithTileClosed()
    {
        LiveFixture f;
        TileStreamDriver driver;
        driver.setEnvironment(f.environment());
        driver.setApi(f.api.get());
        driver.setVmId(f.vmId(QStringLiteral("KT-ENG-01")));
        driver.sampler().setIntervalMs(0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        driver.setActive(true);
        // setActive starts the ticket request and reports connecting at once, before any ticket
        // has arrived.
        QCOMPARE(driver.mediaState(), QStringLiteral("connecting"));
        QTRY_VERIFY(driver.connection());
        QCOMPARE(driver.appliedQualityVariant().value(QStringLiteral("profile")).toString(), QStringLiteral("Balanced"));
        QCOMPARE(f.peer()->transceivers, (QStringList{"video/recvonly", "audio/recvonly"})); // tiles never talk
        auto *stream = f.peer()->deliverStream();
        f.peer()->setState(QStringLiteral("connected"));
        QCOMPARE(driver.mediaState(), QStringLiteral("connected"));
        // Once the peer is connected, the delivered stream is muted and the sampler is running.
        QVERIFY(stream->muted);
        QVERIFY(driver.sampler().running());

        // The id is captured before deactivation so the stop can be looked up by session
        // afterwards.
        const QString session = driver.sessionId();
        // Deactivating closes the peer at once and returns to idle. The TileClosed stop arrives
        // asynchronously, and the applied quality is cleared.
        driver.setActive(false);
        QCOMPARE(driver.mediaState(), QStringLiteral("idle"));
        QVERIFY(f.peer()->closed);
        QTRY_COMPARE(f.stopReasons(session), QStringList{stopreason::TileClosed});
        QVERIFY(driver.appliedQualityVariant().isEmpty());
    }

    void tileClosedWhileTicketInFlight()
    {
        LiveFixture f;
        auto driver = std::make_unique<TileStreamDriver>();
        driver->setEnvironment(f.environment());
        driver->setApi(f.api.get());
        driver->setVmId(f.vmId(QStringLiteral("KT-ENG-02")));
        driver->setActive(true);
        // Destroying the driver mid-request still leads to a TileClosed stop for the session the
        // server issued, and no peer is ever created.
        driver.reset(); // the tile goes away before the ticket arrives
        QTRY_COMPARE(f.stopReasons(), QStringList{stopreason::TileClosed});
        // Exactly one session was issued for the workstation.
        QCOMPARE(f.viewing().sessionsOf(f.vmId(QStringLiteral("KT-ENG-02"))).size(), 1);
        QVERIFY(f.peers.isEmpty());
    }

    void tileFailures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("stops");
        // A refused ticket leaves no session to stop. A failed or unanswered connection stops its
        // session with StreamFailed.
        QTest::newRow("ticket refused") << "refuse" << QStringList{};
        QTest::newRow("connection failed") << "failed" << QStringList{stopreason::StreamFailed};
        QTest::newRow("answer never came") << "withhold" << QStringList{stopreason::StreamFailed};
    }
    void tileFailures()
    {
        QFETCH(QString, how);
        LiveFixture f;
        const QString vm = f.vmId(QStringLiteral("KT-OPS-01"));
        // Both flags are set on every row, so only the row's chosen failure is active.
        f.viewing().setTicketsRefused(vm, how == QLatin1String("refuse"));
        f.viewing().setAnswerWithheld(vm, how == QLatin1String("withhold"));
        TileStreamDriver driver;
        driver.setEnvironment(f.environment());
        driver.setApi(f.api.get());
        driver.setVmId(vm);
        // No connection is opened when the ticket is refused, so the ICE warning is expected only
        // in the other rows.
        if (how != QLatin1String("refuse"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        driver.setActive(true);
        if (how == QLatin1String("failed")) {
            QTRY_VERIFY(driver.connection());
            f.peer()->setState(QStringLiteral("failed"));
        }
        if (how == QLatin1String("withhold")) {
            // Lost at 30 s without an answer, not a moment before.
            QTRY_VERIFY(driver.connection());
            f.time.advance(29999);
            QTest::qWait(50);
            QCOMPARE(driver.mediaState(), QStringLiteral("connecting"));
            QVERIFY(f.stopReasons().isEmpty());
            f.time.advance(1);
        }
        // All three routes end in the failed media state.
        QTRY_COMPARE(driver.mediaState(), QStringLiteral("failed"));
        QFETCH(QStringList, stops);
        QTRY_COMPARE(f.stopReasons(), stops);
        // Failing is final until the tile stops viewing, which then sends nothing more.
        driver.setActive(false);
        // The wait gives any asynchronous stop time to appear before the test confirms that none
        // was added.
        QTest::qWait(100);
        QCOMPARE(f.stopReasons(), stops);
    }

    // The recovery policy acts through the session: a recovery request reaches the agent, a reconnect
    // stops the old session with "AutoReconnect" and opens a new one.
    void tileRecoversAFrozenFeed()
    {
        LiveFixture f;
        // The sampler's clock reads this variable, so the test moves time by hand, one second per
        // tick.
        qint64 now = 1000000;
        TileStreamDriver driver;
        driver.setEnvironment(f.environment());
        driver.setApi(f.api.get());
        driver.setVmId(f.vmId(QStringLiteral("KT-ENG-02")));
        driver.sampler().setIntervalMs(0);
        driver.sampler().setClock([&now] { return now; });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        driver.setActive(true);
        QTRY_VERIFY(driver.connection());
        // Every read reports 90 decoded frames, so the count never moves.
        f.peer()->stats = frozenReport(90);
        f.peer()->deliverStream();
        f.peer()->setState(QStringLiteral("connected"));
        const QString first = driver.sessionId();
        QStringList banners;
        // Fifteen one-second ticks follow, and banners[i] is the banner after tick i+1, that is,
        // at i+1 seconds.
        for (int second = 1; second <= 15; ++second) {
            now += 1000;
            QCoro::waitFor(driver.sampler().tick());
            banners << driver.banner();
        }
        // The count first read at 1 s has not moved for 6 s at 7 s; 8 s later the agent is asked.
        QCOMPARE(banners.at(5), QString());
        // Index 6 is the 7 s tick, the first with the frozen warning. Index 13 (14 s) still shows
        // it. Index 14 (15 s), eight seconds after the warning, shows recovery.
        QCOMPARE(banners.at(6), QStringLiteral("No new frames — feed may be frozen"));
        QCOMPARE(banners.at(13), QStringLiteral("No new frames — feed may be frozen"));
        QCOMPARE(banners.last(), QStringLiteral("Recovering stream…"));
        // The recovery request reaches the server's session once, and the scripted agent counts
        // one key frame.
        QTRY_COMPARE(f.viewing().session(first)->recoveryRequests, 1);
        QCOMPARE(f.script->keyFrames, 1);

        // Setting a capture reading just before the restart lets the test confirm that the restart
        // discards it.
        driver.sampler().setCaptureReading(CaptureReading{QStringLiteral("CaptureFailed"), now});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        driver.restart();
        QCOMPARE(driver.captureState(), std::nullopt); // the restart starts with no earlier reading
        // The old session is stopped with AutoReconnect, and a new session and connection replace
        // it, for two peers in total.
        QTRY_COMPARE(f.stopReasons(first), QStringList{stopreason::AutoReconnect});
        QTRY_VERIFY(driver.connection() && driver.sessionId() != first);
        QCOMPARE(f.peers.size(), 2);
        QVERIFY(!f.peer(0) || f.peer(0)->closed); // the old connection is closed and released
    }

    // A read that fails leaves the figures as they were, and the next good read measures against the
    // last good sample.
    void aFailedStatisticsReadKeepsTheFigures()
    {
        // The sampler is driven directly against a fake peer, with no fixture or driver.
        test::FakePeerConnection peer{rtc::PeerConnectionConfig{}};
        StreamSampler sampler;
        qint64 now = 1000000;
        sampler.setIntervalMs(0);
        sampler.setClock([&now] { return now; });
        sampler.start(&peer);
        peer.stats = videoReport(0, 0);
        QCoro::waitFor(sampler.tick());
        now += 1000;
        // 62500 bytes over 1 s is 500,000 bits per second, shown as 500 kbps, and 30 frames in 1 s
        // gives 30 fps.
        peer.stats = videoReport(62500, 30);
        QCoro::waitFor(sampler.tick());
        const StreamStats before = sampler.stats();
        QCOMPARE(before.bitrate, QStringLiteral("500 kbps"));
        QCOMPARE(before.fps, QStringLiteral("30"));

        now += 1000;
        // A report with no entries and an error string models a failed read.
        peer.stats = rtc::StatsReport{{}, QStringLiteral("no statistics")};
        QSignalSpy changed(&sampler, &StreamSampler::statsChanged);
        QCoro::waitFor(sampler.tick());
        // Neither the figures nor the signal change, and the failed read does not become the new
        // baseline.
        QCOMPARE(sampler.stats(), before);
        QCOMPARE(changed.count(), 0);

        now += 1000;
        // This read is measured against the 62500-byte, 30-frame sample two seconds earlier.
        // 250,000 bytes is 1,000,000 bits per second, shown as 1.00 Mbps, and 60 frames over 2 s
        // is 30 fps.
        peer.stats = videoReport(312500, 90);
        QCoro::waitFor(sampler.tick());
        QCOMPARE(sampler.stats().bitrate, QStringLiteral("1.00 Mbps")); // 250,000 bytes over 2 s
        QCOMPARE(sampler.stats().fps, QStringLiteral("30"));
    }

    // A ticket that arrives after a newer request, or after the window stopped, belongs to nobody:
    // its session is stopped as soon as it arrives.
    void lateTicketsAreStopped()
    {
        LiveFixture f;
        ViewingSessionController controller(f.api.get(), f.vmId(QStringLiteral("KT-ENG-02")));
        controller.requestTicket(std::nullopt, std::nullopt);
        // The second request, made before the first answer, supersedes it.
        controller.requestTicket(std::nullopt, std::nullopt); // the first ticket is now late
        QTRY_COMPARE(controller.state(), QStringLiteral("authorized"));
        // The superseded ticket's session is stopped with Closed, and it is not the session the
        // controller holds.
        QTRY_COMPARE(f.stopReasons(), QStringList{stopreason::Closed});
        QVERIFY(f.demo.server->viewing().stops().first().sessionId != controller.sessionId());

        // Exit while a new ticket is on its way: the shown session and the arriving one both stop.
        controller.requestTicket(std::nullopt, std::nullopt);
        // Stopping while a request is out stops the shown session and the one arriving later, both
        // with the explicit reason, for three stops in total.
        QCoro::waitFor(controller.stop(stopreason::Explicit));
        QTRY_COMPARE(f.stopReasons(),
                     (QStringList{stopreason::Closed, stopreason::Explicit, stopreason::Explicit}));
        QCOMPARE(f.demo.server->viewing().stops().size(), 3);
        // After waiting 200 ms the controller is still requesting, because the late ticket never
        // moved it.
        QTest::qWait(200);
        QCOMPARE(controller.state(), QStringLiteral("requesting")); // the late ticket was not taken
    }

    void serverEndedTileReturnsToStart()
    {
        LiveFixture f;
        TileStreamDriver driver;
        driver.setEnvironment(f.environment());
        driver.setApi(f.api.get());
        driver.setVmId(f.vmId(QStringLiteral("KT-ENG-02")));
        QSignalSpy ended(&driver, &TileStreamDriver::sessionEnded);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        driver.setActive(true);
        QTRY_VERIFY(driver.connection());
        // The server ends the session while the tile is still active.
        QVERIFY(f.viewing().endSession(driver.sessionId()));
        QTRY_COMPARE(ended.size(), 1);
        // The tile returns to idle and emits sessionEnded once, without entering the failed state.
        QCOMPARE(driver.mediaState(), QStringLiteral("idle"));
        // Deactivating afterwards sends no stop, since the server already ended the session.
        driver.setActive(false);
        QTest::qWait(100);
        QVERIFY(f.stopReasons().isEmpty());
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication-based main with no GUI. The moc include supplies
// the Q_OBJECT code for a class defined in this .cpp.
QTEST_GUILESS_MAIN(ViewingSessionsTest)
#include "tst_viewing_sessions.moc"
