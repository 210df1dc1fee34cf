/*
 * Tests the stream-health functions that turn WebRTC statistics into display strings and drive
 * recovery from a frozen or missing feed. readStats reads one stats report into strings plus a
 * numeric sample. advanceProgress tracks whether decoded frames still advance, and feedHealth
 * classifies the feed from that, the capture state and the time since connecting. reconnectAllowed
 * and applyRecoveryPolicy then escalate from a banner to recovery requests, to reconnects, to
 * giving up. The functions keep no state of their own: the caller carries the previous sample, the
 * progress and the recovery state from tick to tick. FeedRun does this in the sampling loop's
 * order, so timelines are simulated on 1 s ticks with millisecond stamps rather than real time.
 */
#include "console/live/streamhealth.h"

#include <QTest>

using namespace korvane::live;
using korvane::workstations::DisplayInfo;

namespace {

// A minimal inbound-rtp video entry with a fixed id; the packet counts default to zero.
QVariantMap inbound(qint64 bytes, qint64 frames, qint64 received = 0, qint64 lost = 0)
{
    return {{QStringLiteral("type"), QStringLiteral("inbound-rtp")},
            {QStringLiteral("id"), QStringLiteral("in-video")},
            {QStringLiteral("kind"), QStringLiteral("video")},
            {QStringLiteral("bytesReceived"), bytes},
            {QStringLiteral("framesDecoded"), frames},
            {QStringLiteral("packetsReceived"), received},
            {QStringLiteral("packetsLost"), lost}};
}

// A candidate-pair entry whose round-trip time is given in seconds and shown in milliseconds.
QVariantMap pair(const QString &id, const QString &state, bool nominated, double rttSeconds)
{
    return {{QStringLiteral("type"), QStringLiteral("candidate-pair")},
            {QStringLiteral("id"), id},
            {QStringLiteral("state"), state},
            {QStringLiteral("nominated"), nominated},
            {QStringLiteral("currentRoundTripTime"), rttSeconds}};
}

// StatsSample's brace order is timestamp, bytes, received, lost, frames, so frames goes last here
// even though it is the third parameter.
StatsSample sampleAt(qint64 ms, qint64 bytes, qint64 frames, qint64 received = 0, qint64 lost = 0)
{
    return StatsSample{ms, bytes, received, lost, frames};
}

// Runs the once-a-second rules the way the sampling loop does, over a feed the test scripts.
struct FeedRun {
    // Left at 0, so the connection counts as made at t = 0 and the tick time is also the time
    // since connecting.
    qint64 connectedAtMs = 0;
    // The sample from the previous tick, needed for byte, frame and packet deltas; empty on the
    // first tick.
    std::optional<StatsSample> previous;
    std::optional<FrameProgress> progress;
    // The recovery state carried between ticks, read by both reconnectAllowed and the policy.
    RecoveryState recovery;
    std::optional<CaptureReading> capture;

    // The order matters: the stats are read against the previous sample, which is then replaced.
    // Progress is advanced and health judged, then reconnect permission is checked against the
    // recovery state from before this tick's policy, which only then replaces it.
    RecoveryStep tick(qint64 nowMs, std::optional<qint64> frames)
    {
        QList<QVariantMap> entries;
        // With no frame count there is no inbound entry at all, so the reading has no sample.
        // Otherwise bytes are frames × 1000, so the bitrate follows the frames.
        if (frames)
            entries << inbound(*frames * 1000, *frames);
        const StatsReading reading = readStats(entries, previous, nowMs);
        previous = reading.sample;
        const ProgressStep step = advanceProgress(progress, reading.sample);
        progress = step.progress;
        // There is a capture state only once a reading has been set.
        const std::optional<QString> state = capture ? capture->state : std::nullopt;
        const FeedHealth health = feedHealth(state, reading.sample, step.stalled, nowMs, connectedAtMs);
        const RecoveryStep next = applyRecoveryPolicy(recovery, nowMs, health, state,
                                                      reconnectAllowed(capture, recovery, nowMs));
        recovery = next.state;
        return next;
    }
};

} // namespace

class StreamHealthTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bitrateFormat_data()
    {
        QTest::addColumn<double>("bits");
        QTest::addColumn<QString>("text");
        // One million bits per second and above shows megabits with two decimals; below that,
        // whole kilobits rounded to nearest.
        QTest::newRow("exactly a million") << 1000000.0 << QStringLiteral("1.00 Mbps");
        // 999999 bits is 999.999 kbps, which rounds to 1000 but stays in kbps because it is under
        // the threshold.
        QTest::newRow("just below a million") << 999999.0 << QStringLiteral("1000 kbps");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0 kbps");
        // 2499 bits is 2.499 kbps, shown as "2 kbps".
        QTest::newRow("rounds kbps") << 2499.0 << QStringLiteral("2 kbps");
        QTest::newRow("two decimals") << 12345678.0 << QStringLiteral("12.35 Mbps");
        // Negative, infinite and NaN rates all read as Unknown.
        QTest::newRow("negative") << -8.0 << Unknown;
        QTest::newRow("infinite") << qInf() << Unknown;
        QTest::newRow("nan") << qQNaN() << Unknown;
    }
    void bitrateFormat()
    {
        QFETCH(double, bits);
        QFETCH(QString, text);
        QCOMPARE(formatBitrate(bits), text);
    }

    void firstTickHasNoDeltas()
    {
        QVariantMap video = inbound(5000, 40, 100, 2);
        video.insert(QStringLiteral("framesPerSecond"), 29.6);
        video.insert(QStringLiteral("frameWidth"), 1280);
        video.insert(QStringLiteral("frameHeight"), 720);
        video.insert(QStringLiteral("jitter"), 0.0124);
        // With no previous sample, nothing that needs a delta can be worked out.
        const StatsReading reading = readStats({video}, std::nullopt, 1000);
        QVERIFY(reading.sample);
        QCOMPARE(reading.sample->framesDecoded, 40);
        // The fps comes from the entry's own framesPerSecond, 29.6, rounded to 30.
        QCOMPARE(reading.stats.fps, QStringLiteral("30"));
        QCOMPARE(reading.stats.renderedResolution, QStringLiteral("1280×720"));
        // Jitter of 0.0124 s is shown as 12 ms.
        QCOMPARE(reading.stats.jitter, QStringLiteral("12 ms"));
        // Bitrate and loss need a previous sample, and the codec needs a codecId, so all three are
        // Unknown here.
        QCOMPARE(reading.stats.bitrate, Unknown);
        QCOMPARE(reading.stats.packetLoss, Unknown);
        QCOMPARE(reading.stats.codec, Unknown);
    }

    void deltasBetweenSamples_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<qint64>("bytesDelta");
        QTest::addColumn<qint64>("framesDelta");
        QTest::addColumn<qint64>("receivedDelta");
        QTest::addColumn<qint64>("lostDelta");
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<QString>("fps");
        QTest::addColumn<QString>("loss");
        // 125000 bytes in 1000 ms is 1,000,000 bits/s; 30 frames in 1 s is 30 fps; 0 lost of 100
        // is 0.0%.
        QTest::newRow("one megabit") << 1000LL << 125000LL << 30LL << 100LL << 0LL << "1.00 Mbps" << "30"
                                     << "0.0%";
        // 999999 bytes over 8 s is 999999 bits/s; 120 frames over 8 s is 15 fps; loss is
        // lost/(received+lost) = 10/100, 10.0%.
        QTest::newRow("just under") << 8000LL << 999999LL << 120LL << 90LL << 10LL << "1000 kbps" << "15"
                                    << "10.0%";
        QTest::newRow("no packets") << 1000LL << 0LL << 0LL << 0LL << 0LL << "0 kbps" << "0" << "0.0%";
        // Counters that went backwards (a new stream) give no negative loss and no figure for the rate.
        QTest::newRow("counters reset") << 1000LL << -500LL << 5LL << -50LL << -3LL << Unknown << "5"
                                        << "0.0%";
        // Zero elapsed time gives Unknown for all three rates rather than a division by zero.
        QTest::newRow("same timestamp") << 0LL << 1000LL << 30LL << 10LL << 1LL << Unknown << Unknown
                                        << Unknown;
    }
    void deltasBetweenSamples()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(qint64, bytesDelta);
        QFETCH(qint64, framesDelta);
        QFETCH(qint64, receivedDelta);
        QFETCH(qint64, lostDelta);
        // The baseline is the sample at 10000 ms; each row adds its deltas to it.
        const StatsSample previous = sampleAt(10000, 1000000, 500, 1000, 20);
        const QVariantMap now = inbound(previous.bytesReceived + bytesDelta, previous.framesDecoded + framesDelta,
                                        previous.packetsReceived + receivedDelta,
                                        previous.packetsLost + lostDelta);
        const StatsReading reading = readStats({now}, previous, previous.timestampMs + elapsedMs);
        QTEST(reading.stats.bitrate, "bitrate");
        QTEST(reading.stats.fps, "fps");
        QTEST(reading.stats.packetLoss, "loss");
    }

    void picksEntries()
    {
        QVariantMap audio = inbound(1, 1);
        audio[QStringLiteral("kind")] = QStringLiteral("audio");
        QVariantMap first = inbound(100, 1);
        first[QStringLiteral("codecId")] = QStringLiteral("c-vp8");
        // Media type stands in for a missing kind; the last video entry wins.
        QVariantMap last = inbound(200, 7);
        last.remove(QStringLiteral("kind"));
        last[QStringLiteral("mediaType")] = QStringLiteral("video");
        last[QStringLiteral("codecId")] = QStringLiteral("c-h264");
        const QVariantMap codecVp8{{QStringLiteral("type"), QStringLiteral("codec")},
                                   {QStringLiteral("id"), QStringLiteral("c-vp8")},
                                   {QStringLiteral("mimeType"), QStringLiteral("video/VP8")}};
        const QVariantMap codecH264{{QStringLiteral("type"), QStringLiteral("codec")},
                                    {QStringLiteral("id"), QStringLiteral("c-h264")},
                                    {QStringLiteral("mimeType"), QStringLiteral("VIDEO/H264")}};
        const QList<QVariantMap> entries{
            pair(QStringLiteral("p1"), QStringLiteral("in-progress"), false, 0.5),
            pair(QStringLiteral("p2"), QStringLiteral("succeeded"), false, 0.004),
            pair(QStringLiteral("p3"), QStringLiteral("succeeded"), false, 0.9),
            first, audio, last, codecVp8, codecH264};
        // The audio entry is skipped. The last video entry, found through mediaType, gives 7
        // frames, and its codecId leads to the H264 codec.
        StatsReading reading = readStats(entries, std::nullopt, 0);
        QCOMPARE(reading.sample->framesDecoded, 7);
        // The "VIDEO/" prefix is removed whatever its case.
        QCOMPARE(reading.stats.codec, QStringLiteral("H264"));
        QCOMPARE(reading.stats.roundTripTime, QStringLiteral("4 ms")); // the first succeeded pair

        QList<QVariantMap> withNominated = entries;
        // A nominated pair wins even while in progress, and a later succeeded pair does not
        // displace it.
        withNominated << pair(QStringLiteral("p4"), QStringLiteral("in-progress"), true, 0.0215)
                      << pair(QStringLiteral("p5"), QStringLiteral("succeeded"), false, 0.3);
        reading = readStats(withNominated, std::nullopt, 0);
        // 0.0215 s is 21.5 ms, shown as 22 ms.
        QCOMPARE(reading.stats.roundTripTime, QStringLiteral("22 ms")); // the last nominated pair
    }

    // Round-trip time: the selected pair's when ICE measured one, else what RTCP measured.
    void roundTripSources_data()
    {
        QTest::addColumn<QList<QVariantMap>>("entries");
        QTest::addColumn<QString>("shown");
        const QVariantMap pairWithout{{"type", "candidate-pair"}, {"state", "succeeded"}, {"nominated", true}};
        QVariantMap pairWith = pairWithout;
        pairWith["currentRoundTripTime"] = 0.012;
        const QVariantMap remoteIn{{"type", "remote-inbound-rtp"}, {"kind", "audio"}, {"roundTripTime", 0.0304}};
        const QVariantMap remoteInUnmeasured{{"type", "remote-inbound-rtp"}, {"roundTripTime", 0.0}};
        const QVariantMap remoteOut{{"type", "remote-outbound-rtp"}, {"roundTripTime", 0.051}};
        // A pair with a measured time wins even when it comes after the receiver report.
        QTest::newRow("pair wins") << QList<QVariantMap>{remoteIn, pairWith} << "12 ms";
        // Without a pair time, the remote-inbound report is used even for audio: 0.0304 s is 30
        // ms.
        QTest::newRow("receiver report") << QList<QVariantMap>{pairWithout, remoteIn} << "30 ms";
        // A report time of exactly 0 counts as unmeasured and is skipped, so the outbound report's
        // 51 ms is shown.
        QTest::newRow("unmeasured report skipped") << QList<QVariantMap>{remoteInUnmeasured, remoteOut} << "51 ms";
        QTest::newRow("nothing measured") << QList<QVariantMap>{pairWithout, remoteInUnmeasured} << "—";
    }
    void roundTripSources()
    {
        QFETCH(QList<QVariantMap>, entries);
        QTEST(readStats(entries, std::nullopt, 0).stats.roundTripTime, "shown");
    }

    void noInboundVideo()
    {
        // Without inbound video there is no sample, but the round-trip time is still filled in.
        const StatsReading reading =
            readStats({pair(QStringLiteral("p"), QStringLiteral("succeeded"), true, 0.010)}, std::nullopt, 0);
        QVERIFY(!reading.sample);
        StreamStats expected;
        expected.roundTripTime = QStringLiteral("10 ms");
        QCOMPARE(reading.stats, expected);
        // An empty report gives default stats.
        QCOMPARE(readStats({}, std::nullopt, 0).stats, StreamStats());

        // The health of a connection that never carries video: fine for 10 s, then "no video".
        FeedRun run;
        QStringList banners;
        for (qint64 t = 1000; t <= 20000; t += 1000)
            banners << run.tick(t, std::nullopt).banner;
        // Ticks run from 1 s to 20 s, so index 9 is t = 10000, exactly 10 s after connecting; the
        // first nine banners are empty.
        QCOMPARE(banners.indexOf(QStringLiteral("No video arriving from the agent")), 9);
        QVERIFY(banners.mid(0, 9).join(QString()).isEmpty());
    }

    void frameProgress_data()
    {
        QTest::addColumn<qint64>("sampleMs");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<bool>("stalled");
        QTest::addColumn<qint64>("lastAdvanceMs");
        // The prior progress is 50 frames, last advanced at 10000 ms.
        QTest::newRow("advancing") << 20000LL << 51LL << false << 20000LL;
        // 5.9 s without a new frame is not a stall; 6 s is, so the limit is at least 6000 ms.
        QTest::newRow("same count, 5.9 s") << 15900LL << 50LL << false << 10000LL;
        QTest::newRow("same count, 6 s") << 16000LL << 50LL << true << 10000LL;
        // A count that goes down (a new decoder) is progress, not a stall.
        QTest::newRow("count reset") << 30000LL << 0LL << false << 30000LL;
    }
    void frameProgress()
    {
        QFETCH(qint64, sampleMs);
        QFETCH(qint64, frames);
        const ProgressStep step =
            advanceProgress(FrameProgress{50, 10000}, sampleAt(sampleMs, 0, frames));
        QTEST(step.stalled, "stalled");
        QTEST(step.progress->lastAdvanceMs, "lastAdvanceMs");

        // With no sample the progress is kept as it was and never counts as stalled.
        const ProgressStep none = advanceProgress(FrameProgress{50, 10000}, std::nullopt);
        QVERIFY(!none.stalled);
        QCOMPARE(none.progress->framesDecoded, 50);
    }

    void health_data()
    {
        QTest::addColumn<QString>("capture");
        QTest::addColumn<bool>("hasSample");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<bool>("stalled");
        QTest::addColumn<qint64>("sinceConnectedMs");
        QTest::addColumn<int>("health");
        // PausedLocked gives Paused even for a stalled feed long after connecting.
        QTest::newRow("locked screen wins") << "PausedLocked" << false << 0LL << true << 60000LL
                                            << int(FeedHealth::Paused);
        // With no sample, the feed is Ok until 10000 ms after connecting and NoVideo from then on.
        QTest::newRow("no video, 9.9 s") << "Capturing" << false << 0LL << false << 9999LL
                                         << int(FeedHealth::Ok);
        QTest::newRow("no video, 10 s") << "Capturing" << false << 0LL << false << 10000LL
                                        << int(FeedHealth::NoVideo);
        // An empty string stands for no capture state. A stall with zero frames decoded is
        // NeverDecoded.
        QTest::newRow("stalled at zero") << "" << true << 0LL << true << 20000LL << int(FeedHealth::NeverDecoded);
        // A stall after some frames is Stalled, even when capture says CaptureFailed.
        QTest::newRow("stalled") << "CaptureFailed" << true << 9LL << true << 20000LL << int(FeedHealth::Stalled);
        QTest::newRow("flowing") << "Capturing" << true << 9LL << false << 20000LL << int(FeedHealth::Ok);
    }
    void health()
    {
        QFETCH(QString, capture);
        QFETCH(bool, hasSample);
        QFETCH(qint64, frames);
        QFETCH(bool, stalled);
        QFETCH(qint64, sinceConnectedMs);
        const std::optional<QString> state = capture.isEmpty() ? std::nullopt : std::optional(capture);
        const std::optional<StatsSample> sample =
            hasSample ? std::optional(sampleAt(100000, 0, frames)) : std::nullopt;
        QFETCH(int, health);
        // The current time is 100000 and the connection time is placed sinceConnectedMs before it.
        QCOMPARE(int(feedHealth(state, sample, stalled, 100000, 100000 - sinceConnectedMs)), health);
    }

    void reconnectPermission_data()
    {
        QTest::addColumn<bool>("hasReading");
        QTest::addColumn<qint64>("readStartedMs");
        QTest::addColumn<bool>("hasBadSince");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("no reading") << false << 0LL << true << false;
        // The bad spell starts at 0, and a capture reading counts only if it started at least
        // 15000 ms after that: 14900 does not, 15000 does.
        QTest::newRow("read 14.9 s after going bad") << true << 14900LL << true << false;
        QTest::newRow("read 15 s after going bad") << true << 15000LL << true << true;
        // Without a bad spell the feed counts as bad from now on, so no reading is fresh enough yet.
        QTest::newRow("not bad yet") << true << 99000LL << false << false;
    }
    void reconnectPermission()
    {
        QFETCH(bool, hasReading);
        QFETCH(qint64, readStartedMs);
        QFETCH(bool, hasBadSince);
        RecoveryState state;
        // badSinceMs stays unset unless the row asks for a bad spell.
        if (hasBadSince)
            state.badSinceMs = 0;
        const std::optional<CaptureReading> reading =
            hasReading ? std::optional(CaptureReading{QStringLiteral("Capturing"), readStartedMs}) : std::nullopt;
        QTEST(reconnectAllowed(reading, state, 100000), "allowed");
    }

    // The frozen-feed timeline: frames stop at 10 s; stalled at 16 s; 8 s of banner; two requests 10 s
    // apart; a reconnect 25 s after the first request on a fresh "Capturing" reading; after two
    // reconnects the next bad spell gives up.
    void frozenFeedTimeline()
    {
        // Runs the timeline until the policy gives up; the 400 s bound only stops the loop if it
        // never does.
        FeedRun run;
        QList<QPair<qint64, RecoveryAction>> actions;
        QHash<qint64, QString> bannerAt;
        qint64 frames = 0;
        qint64 freezeFrom = 10000;
        for (qint64 t = 1000; t <= 400000; t += 1000) {
            if (t < freezeFrom)
                frames += 30;
            // The capture state is polled every 10 s and always says "Capturing".
            if (t % 10000 == 0)
                run.capture = CaptureReading{QStringLiteral("Capturing"), t};
            const RecoveryStep step = run.tick(t, frames);
            bannerAt.insert(t, step.banner);
            if (step.action != RecoveryAction::None)
                actions.append({t, step.action});
            if (step.action == RecoveryAction::Reconnect) {
                // A reconnect brings a new connection: frames flow for 20 s, then freeze again.
                run.previous.reset();
                // A new connection starts with no previous sample and no progress, like a first
                // tick; the frame total carries on but is never compared across the reset.
                run.progress.reset();
                // Frames flow for 20 s after each reconnect and freeze again after that.
                freezeFrom = t + 20000;
            }
            if (step.action == RecoveryAction::GiveUp)
                break;
        }
        // The last new frame was seen at 9 s, so the feed counts as stalled from 15 s.
        QCOMPARE(bannerAt.value(14000), QString());
        QCOMPARE(bannerAt.value(15000), QStringLiteral("No new frames — feed may be frozen"));
        QCOMPARE(bannerAt.value(22000), QStringLiteral("No new frames — feed may be frozen"));
        QCOMPARE(bannerAt.value(23000), RecoveringBanner);

        // The first reconnect at 48 s uses the reading of 40 s, which started 25 s after the spell
        // began at 15 s. The second, at 106 s, uses the reading of 100 s against a spell from 73
        // s. At 164 s two reconnects are already spent, so the policy gives up instead.
        const QList<QPair<qint64, RecoveryAction>> expected{
            {23000, RecoveryAction::RequestRecovery},
            {33000, RecoveryAction::RequestRecovery},
            {48000, RecoveryAction::Reconnect}, // 25 s after the first request; the reading of 40 s is fresh
            // second spell: last frame at 67 s, stalled from 73 s, bad for 8 s at 81 s
            {81000, RecoveryAction::RequestRecovery},
            {91000, RecoveryAction::RequestRecovery},
            {106000, RecoveryAction::Reconnect},
            {139000, RecoveryAction::RequestRecovery},
            {149000, RecoveryAction::RequestRecovery},
            {164000, RecoveryAction::GiveUp},
        };
        QCOMPARE(actions, expected);
        QCOMPARE(run.recovery.reconnects, 2);
        QVERIFY(run.recovery.gaveUp);
        // Giving up is final for the state's lifetime, even when frames flow again.
        QCOMPARE(run.tick(165000, frames).banner, GaveUpBanner);
        QCOMPARE(run.tick(166000, frames + 30).banner, QString()); // a good tick resets the spell...
        QVERIFY(!run.recovery.gaveUp);
        QCOMPARE(run.recovery.reconnects, 2); // ...but never the reconnect count
    }

    void reconnectWaitsForSpacingAndCapture_data()
    {
        QTest::addColumn<QString>("capture");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<qint64>("lastReconnectAgoMs");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("banner");
        // The state is a bad spell of 40 s with two requests made and one reconnect. Fresh
        // Capturing with no recorded reconnect time allows a reconnect.
        QTest::newRow("capturing, fresh") << "Capturing" << true << -1LL << int(RecoveryAction::Reconnect)
                                          << RecoveringBanner;
        // CaptureFailed never reconnects, and a stale reading blocks one; the banner stays
        // "recovering" either way.
        QTest::newRow("capture failed") << "CaptureFailed" << true << -1LL << int(RecoveryAction::None)
                                        << RecoveringBanner;
        QTest::newRow("stale reading") << "Capturing" << false << -1LL << int(RecoveryAction::None)
                                       << RecoveringBanner;
        // Reconnects need at least 30000 ms between them: 29 s ago blocks, 30 s ago allows.
        QTest::newRow("reconnected 29 s ago") << "Capturing" << true << 29000LL << int(RecoveryAction::None)
                                              << RecoveringBanner;
        QTest::newRow("reconnected 30 s ago") << "Capturing" << true << 30000LL
                                              << int(RecoveryAction::Reconnect) << RecoveringBanner;
    }
    void reconnectWaitsForSpacingAndCapture()
    {
        QFETCH(QString, capture);
        QFETCH(bool, fresh);
        QFETCH(qint64, lastReconnectAgoMs);
        const qint64 now = 100000;
        RecoveryState state;
        // The state is a bad spell of 40 s with two requests made, the first 30 s ago and the last
        // 20 s ago, and one reconnect already done.
        state.badSinceMs = now - 40000;
        state.requests = 2;
        state.firstRequestMs = now - 30000;
        state.lastRequestMs = now - 20000;
        state.reconnects = 1;
        if (lastReconnectAgoMs >= 0)
            state.lastReconnectMs = now - lastReconnectAgoMs;
        const RecoveryStep step =
            applyRecoveryPolicy(state, now, FeedHealth::Stalled, capture, fresh);
        QFETCH(int, action);
        QCOMPARE(int(step.action), action);
        QTEST(step.banner, "banner");
        // A reconnect clears the spell, the requests and their times; only the count, raised to 2,
        // and the reconnect time survive.
        if (step.action == RecoveryAction::Reconnect) {
            RecoveryState expected;
            expected.reconnects = 2;
            expected.lastReconnectMs = now;
            QCOMPARE(step.state, expected);
        }
    }

    // A bad spell on a workstation whose capture failed asks the agent twice and never reconnects; the
    // banner shows the capture state's own label.
    void captureFailedNeverReconnects()
    {
        FeedRun run;
        // Readings carry the CaptureFailed label throughout, so the banner and the ban on
        // reconnecting both follow from it.
        run.capture = CaptureReading{QStringLiteral("CaptureFailed"), 0};
        int requests = 0;
        for (qint64 t = 1000; t <= 300000; t += 1000) {
            // Each reading starts on its tick, so freshness never holds a reconnect back; only the
            // capture state does.
            run.capture->readStartedMs = t; // always fresh
            // The frame count stays at 5, so the feed stalls 6 s in and stays bad.
            const RecoveryStep step = run.tick(t, 5);
            QVERIFY(step.action == RecoveryAction::None || step.action == RecoveryAction::RequestRecovery);
            requests += step.action == RecoveryAction::RequestRecovery;
            // Past 20 s the visible banner is the capture state's label, whatever the policy's own
            // banner says.
            if (t > 20000)
                QCOMPARE(streamBanner(run.capture->state, step.banner), QStringLiteral("Capture failed"));
        }
        // Exactly two requests in 300 s, with no reconnect and no give-up.
        QCOMPARE(requests, 2);
    }

    void lockedScreenTakesNoAction()
    {
        FeedRun run;
        run.capture = CaptureReading{QStringLiteral("PausedLocked"), 0};
        // A locked screen keeps the health Paused, so no bad spell ever starts.
        for (qint64 t = 1000; t <= 120000; t += 1000) {
            const RecoveryStep step = run.tick(t, 5);
            QCOMPARE(int(step.action), int(RecoveryAction::None));
            QCOMPARE(step.banner, QString());
            QCOMPARE(streamBanner(run.capture->state, step.banner), QStringLiteral("Paused — screen locked"));
        }
        // The recovery state never leaves its default over the two minutes.
        QCOMPARE(run.recovery, RecoveryState());
    }

    void sourceResolution_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("text");
        // Blanks are trimmed, and "x", "X" or "×", with or without spaces around it, separates the
        // numbers.
        QTest::newRow("x") << " 1920x1080 " << "" << "1920×1080";
        QTest::newRow("sign, blanks, upper case") << "2560 × 1440" << "" << "2560×1440";
        QTest::newRow("upper X") << "800X600" << "" << "800×600";
        // A source that does not parse falls back to the first display when nothing is selected.
        QTest::newRow("not numbers, first display") << "1920 by 1080" << "" << "2560×1440";
        // An empty source uses the selected display's size, found by id.
        QTest::newRow("selected display") << "" << "d2" << "1920×1200";
        // A selection that matches no display also falls back to the first display.
        QTest::newRow("unknown selection, first") << "" << "gone" << "2560×1440";
        // Fractional numbers do not parse, and the selected display has a zero width, so the
        // result is Unknown rather than the first display.
        QTest::newRow("fractions") << "1920.5x1080" << "d3" << Unknown;
    }
    void sourceResolution()
    {
        QFETCH(QString, source);
        QFETCH(QString, selected);
        const QList<DisplayInfo> displays{{QStringLiteral("d1"), 0, QStringLiteral("Primary"), 2560, 1440},
                                          {QStringLiteral("d2"), 1, QStringLiteral("Side"), 1920, 1200},
                                          {QStringLiteral("d3"), 2, QStringLiteral("Broken"), 0, 1080}};
        QTEST(sourceResolutionText(source, displays, selected), "text");
        // No source, no displays and no selection give Unknown.
        QCOMPARE(sourceResolutionText(QString(), {}, QString()), Unknown);
    }
};

QTEST_GUILESS_MAIN(StreamHealthTest)
#include "tst_streamhealth.moc"
