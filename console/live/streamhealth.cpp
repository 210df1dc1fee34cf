/*
 * Turns one peer-connection statistics report (a list of entry maps) into display strings, and
 * decides whether the picture is healthy and what automatic recovery should do. readStats picks
 * the inbound video entry and the selected candidate pair and derives rates from the difference
 * with the previous sample, which the caller keeps and passes back each tick. advanceProgress
 * watches the decoded-frame count for a stall, feedHealth turns that into a health value, and
 * applyRecoveryPolicy escalates from recovery requests to reconnects to giving up. Every function
 * is pure: the state goes in as arguments and comes back in the result.
 */
#include "console/live/streamhealth.h"

#include <QRegularExpression>

#include <cmath>

namespace korvane::live {

namespace {

// Missing, null, non-numeric, NaN and infinite values all count as absent, so callers never format
// garbage.
std::optional<double> number(const QVariantMap &entry, const QString &name)
{
    const auto it = entry.constFind(name);
    if (it == entry.constEnd() || !it->isValid() || it->isNull())
        return std::nullopt;
    bool ok = false;
    const double value = it->toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// An absent counter reads as 0; a fractional value is truncated.
qint64 counter(const QVariantMap &entry, const QString &name)
{
    return qint64(number(entry, name).value_or(0));
}

bool isTrue(const QVariantMap &entry, const QString &name)
{
    return entry.value(name).toBool();
}

// Only inbound-rtp entries whose kind is "video" count; when kind is empty, mediaType is read
// instead.
const QVariantMap *inboundVideo(const QList<QVariantMap> &entries)
{
    const QVariantMap *found = nullptr;
    for (const QVariantMap &entry : entries) {
        if (entry.value(QStringLiteral("type")).toString() != QLatin1String("inbound-rtp"))
            continue;
        QString kind = entry.value(QStringLiteral("kind")).toString();
        if (kind.isEmpty())
            kind = entry.value(QStringLiteral("mediaType")).toString();
        if (kind == QLatin1String("video"))
            found = &entry; // the last one wins
    }
    return found;
}

// The first nominated or succeeded pair is taken; after that only a nominated pair replaces it.
// For [succeeded A, succeeded B, nominated C] the result is C; for [nominated A, succeeded B] it
// stays A.
const QVariantMap *selectedPair(const QList<QVariantMap> &entries)
{
    const QVariantMap *found = nullptr;
    for (const QVariantMap &entry : entries) {
        if (entry.value(QStringLiteral("type")).toString() != QLatin1String("candidate-pair"))
            continue;
        const bool nominated = isTrue(entry, QStringLiteral("nominated"));
        const bool succeeded = entry.value(QStringLiteral("state")).toString() == QLatin1String("succeeded");
        if (!found ? (nominated || succeeded) : nominated)
            found = &entry;
    }
    return found;
}

// The round trip RTCP measured: the peer's receiver reports on what this side sends
// ("remote-inbound-rtp"), or its sender reports answered by ours ("remote-outbound-rtp"). A report
// that measured nothing carries 0.
std::optional<double> rtcpRoundTrip(const QList<QVariantMap> &entries)
{
    // Remote-inbound reports are tried before remote-outbound, and the first positive round trip
    // wins.
    for (const char *type : {"remote-inbound-rtp", "remote-outbound-rtp"}) {
        for (const QVariantMap &entry : entries) {
            if (entry.value(QStringLiteral("type")).toString() != QLatin1String(type))
                continue;
            const auto seconds = number(entry, QStringLiteral("roundTripTime"));
            if (seconds && *seconds > 0)
                return seconds;
        }
    }
    return std::nullopt;
}

// Seconds in, rounded milliseconds out: 0.0234 gives "23 ms".
QString milliseconds(std::optional<double> seconds)
{
    if (!seconds)
        return Unknown;
    return QStringLiteral("%1 ms").arg(qRound64(*seconds * 1000));
}

// Looks up the codec entry by id and drops a "video/" prefix in any case, so "video/H264" becomes
// "H264".
QString codecOf(const QList<QVariantMap> &entries, const QVariantMap &inbound)
{
    const QString codecId = inbound.value(QStringLiteral("codecId")).toString();
    if (codecId.isEmpty())
        return Unknown;
    for (const QVariantMap &entry : entries) {
        if (entry.value(QStringLiteral("id")).toString() != codecId)
            continue;
        QString mime = entry.value(QStringLiteral("mimeType")).toString();
        if (mime.startsWith(QLatin1String("video/"), Qt::CaseInsensitive))
            mime = mime.mid(6);
        return mime.isEmpty() ? Unknown : mime;
    }
    return Unknown;
}

} // namespace

QVariantMap StreamStats::toVariant() const
{
    return {{QStringLiteral("renderedResolution"), renderedResolution},
            {QStringLiteral("fps"), fps},
            {QStringLiteral("bitrate"), bitrate},
            {QStringLiteral("packetLoss"), packetLoss},
            {QStringLiteral("jitter"), jitter},
            {QStringLiteral("roundTripTime"), roundTripTime},
            {QStringLiteral("codec"), codec}};
}

// Negative or non-finite rates show as unknown. 2,500,000 gives "2.50 Mbps"; 999,999 gives "1000
// kbps", since the kilobit figure is rounded.
QString formatBitrate(double bitsPerSecond)
{
    if (!std::isfinite(bitsPerSecond) || bitsPerSecond < 0)
        return Unknown;
    if (bitsPerSecond >= 1000000)
        return QStringLiteral("%1 Mbps").arg(bitsPerSecond / 1000000, 0, 'f', 2);
    return QStringLiteral("%1 kbps").arg(qRound64(bitsPerSecond / 1000));
}

StatsReading readStats(const QList<QVariantMap> &entries, const std::optional<StatsSample> &previous,
                       qint64 nowMs)
{
    // The selected pair's own round trip is preferred; RTCP reports are only the fallback.
    StatsReading reading;
    if (const QVariantMap *pair = selectedPair(entries))
        reading.stats.roundTripTime = milliseconds(number(*pair, QStringLiteral("currentRoundTripTime")));
    if (reading.stats.roundTripTime == Unknown)
        reading.stats.roundTripTime = milliseconds(rtcpRoundTrip(entries));

    const QVariantMap *inbound = inboundVideo(entries);
    // With no inbound video, only the round trip is filled in and the sample stays empty.
    if (!inbound)
        return reading;

    StatsSample sample;
    sample.timestampMs = nowMs;
    sample.bytesReceived = counter(*inbound, QStringLiteral("bytesReceived"));
    sample.packetsReceived = counter(*inbound, QStringLiteral("packetsReceived"));
    sample.packetsLost = counter(*inbound, QStringLiteral("packetsLost"));
    sample.framesDecoded = counter(*inbound, QStringLiteral("framesDecoded"));
    reading.sample = sample;

    // Rates need a previous sample and a positive interval, which also rules out dividing by zero.
    const double elapsed = previous ? double(nowMs - previous->timestampMs) / 1000.0 : 0.0;
    const bool withDeltas = previous && elapsed > 0;

    StreamStats &stats = reading.stats;
    stats.codec = codecOf(entries, *inbound);
    const auto width = number(*inbound, QStringLiteral("frameWidth"));
    const auto height = number(*inbound, QStringLiteral("frameHeight"));
    // A zero width or height leaves the resolution unknown; 1920 and 1080 give "1920×1080".
    if (width && height && *width != 0 && *height != 0)
        stats.renderedResolution = QStringLiteral("%1×%2").arg(qint64(*width)).arg(qint64(*height));

    // The reported rate is preferred; otherwise 300 frames decoded over 10 s give 30.
    if (const auto fps = number(*inbound, QStringLiteral("framesPerSecond")))
        stats.fps = QString::number(qRound64(*fps));
    else if (withDeltas)
        stats.fps = QString::number(qRound64(double(sample.framesDecoded - previous->framesDecoded) / elapsed));

    if (withDeltas) {
        // 1,250,000 bytes over 10 s is 10,000,000 bits / 10 = 1,000,000 b/s, shown as "1.00 Mbps".
        stats.bitrate = formatBitrate(double(sample.bytesReceived - previous->bytesReceived) * 8 / elapsed);
        // Counters that went backwards are clamped to 0. 5 lost and 95 received give 5 / 100 × 100
        // = "5.0%"; no packets at all give "0.0%".
        const qint64 lost = qMax<qint64>(0, sample.packetsLost - previous->packetsLost);
        const qint64 received = qMax<qint64>(0, sample.packetsReceived - previous->packetsReceived);
        const double loss = lost + received > 0 ? double(lost) / double(lost + received) * 100 : 0.0;
        stats.packetLoss = QStringLiteral("%1%").arg(loss, 0, 'f', 1);
    }
    // Jitter is reported in seconds, so it goes through the same conversion as the round trip.
    stats.jitter = milliseconds(number(*inbound, QStringLiteral("jitter")));
    return reading;
}

// No sample keeps the progress and never stalls. A changed frame count restarts the clock at this
// sample's time; an unchanged count for at least 6000 ms is a stall: 120 frames at 1000 ms and
// still 120 at 7000 ms.
ProgressStep advanceProgress(const std::optional<FrameProgress> &progress,
                             const std::optional<StatsSample> &sample)
{
    if (!sample)
        return {progress, false};
    if (!progress || progress->framesDecoded != sample->framesDecoded)
        return {FrameProgress{sample->framesDecoded, sample->timestampMs}, false};
    return {progress, sample->timestampMs - progress->lastAdvanceMs >= StallThresholdMs};
}

FeedHealth feedHealth(const std::optional<QString> &captureState, const std::optional<StatsSample> &sample,
                      bool stalled, qint64 nowMs, qint64 connectedAtMs)
{
    // A locked pause outranks every other sign, so a paused feed never raises a banner.
    if (captureState == QStringLiteral("PausedLocked"))
        return FeedHealth::Paused;
    // No inbound video counts as bad only 10 s after connecting.
    if (!sample)
        return nowMs - connectedAtMs >= NoVideoThresholdMs ? FeedHealth::NoVideo : FeedHealth::Ok;
    // A stall with nothing ever decoded is told apart from a picture that froze.
    if (stalled)
        return sample->framesDecoded == 0 ? FeedHealth::NeverDecoded : FeedHealth::Stalled;
    return FeedHealth::Ok;
}

bool reconnectAllowed(const std::optional<CaptureReading> &reading, const RecoveryState &state, qint64 nowMs)
{
    if (!reading)
        return false;
    // Without a bad spell the reading must start 15 s after now. Bad since 100000 ms, a reading
    // started at 114000 ms is refused and one at 115000 ms allowed.
    const qint64 badSince = state.badSinceMs.value_or(nowMs);
    return reading->readStartedMs >= badSince + CaptureFreshnessMs;
}

namespace {
// Ok and Paused get no banner.
QString healthBanner(FeedHealth health)
{
    switch (health) {
    case FeedHealth::Stalled:
        return QStringLiteral("No new frames — feed may be frozen");
    case FeedHealth::NeverDecoded:
        return QStringLiteral("Video arriving but no picture yet");
    case FeedHealth::NoVideo:
        return QStringLiteral("No video arriving from the agent");
    case FeedHealth::Ok:
    case FeedHealth::Paused:
        break;
    }
    return QString();
}
} // namespace

RecoveryStep applyRecoveryPolicy(RecoveryState state, qint64 nowMs, FeedHealth health,
                                 const std::optional<QString> &captureState, bool mayReconnect,
                                 const RecoveryLimits &limits)
{
    // The fresh state also clears gaveUp, but with the reconnect count kept, a later bad spell
    // reaching the limit gives up again at once.
    if (health == FeedHealth::Ok || health == FeedHealth::Paused) {
        // A good spell forgets the requests but not the reconnects, so reconnects stay bounded.
        RecoveryState reset;
        reset.reconnects = state.reconnects;
        reset.lastReconnectMs = state.lastReconnectMs;
        return {reset, RecoveryAction::None, QString()};
    }
    // Once given up, nothing more happens until the feed turns good.
    if (state.gaveUp)
        return {state, RecoveryAction::None, GaveUpBanner};
    if (!state.badSinceMs)
        state.badSinceMs = nowMs;
    // The first 8 s of a bad spell only show the health banner.
    if (nowMs - *state.badSinceMs < limits.badForMs)
        return {state, RecoveryAction::None, healthBanner(health)};

    // With the default limits: bad from 0, the first request at 8000 ms, the second at 18000 ms,
    // and reconnecting is considered from 25000 ms.
    if (state.firstRequestMs && nowMs - *state.firstRequestMs >= limits.reconnectAfterFirstRequestMs) {
        // An unknown capture state counts as capturing; any other state, or no permission to
        // reconnect, holds off.
        const bool capturing = !captureState || *captureState == QLatin1String("Capturing");
        if (!capturing || !mayReconnect)
            return {state, RecoveryAction::None, RecoveringBanner};
        // The limit is checked before spacing, so reaching it gives up even inside the 30 s gap.
        if (state.reconnects >= limits.maxReconnects) {
            state.gaveUp = true;
            return {state, RecoveryAction::GiveUp, GaveUpBanner};
        }
        if (state.lastReconnectMs && nowMs - *state.lastReconnectMs < limits.reconnectSpacingMs)
            return {state, RecoveryAction::None, RecoveringBanner};
        // A reconnect starts a new bad spell: requests and bad time are forgotten, the reconnect
        // count is carried over.
        RecoveryState next;
        next.reconnects = state.reconnects + 1;
        next.lastReconnectMs = nowMs;
        return {next, RecoveryAction::Reconnect, RecoveringBanner};
    }

    // At most two requests, at least 10 s apart, before the reconnect window opens.
    if (state.requests < limits.maxRequests &&
        (!state.lastRequestMs || nowMs - *state.lastRequestMs >= limits.requestSpacingMs)) {
        ++state.requests;
        if (!state.firstRequestMs)
            state.firstRequestMs = nowMs;
        state.lastRequestMs = nowMs;
        return {state, RecoveryAction::RequestRecovery, RecoveringBanner};
    }
    // Requests used up or too soon: wait, still showing the recovering banner.
    return {state, RecoveryAction::None, RecoveringBanner};
}

QString streamBanner(const std::optional<QString> &captureState, const QString &recoveryBanner)
{
    const QString label = captureState ? workstations::captureStateLabel(*captureState) : QString();
    // A capture-state label, when there is one, hides the recovery banner.
    return label.isEmpty() ? recoveryBanner : label;
}

QString sourceResolutionText(const QString &sourceResolution,
                             const QList<workstations::DisplayInfo> &displays,
                             const QString &selectedDisplayId)
{
    // Accepts forms such as "1920x1080", "1920 X 1080" or "1920×1080" and normalises them to
    // "1920×1080".
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\s*[x×]\\s*(\\d+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(sourceResolution.trimmed());
    if (match.hasMatch())
        return QStringLiteral("%1×%2").arg(match.captured(1), match.captured(2));
    const workstations::DisplayInfo *display = nullptr;
    // The last display with the selected id wins; an empty id matches none, so the first display
    // is used.
    for (const auto &candidate : displays) {
        if (!selectedDisplayId.isEmpty() && candidate.id == selectedDisplayId)
            display = &candidate;
    }
    if (!display && !displays.isEmpty())
        display = &displays.first();
    // A display without a positive size leaves the resolution unknown.
    if (display && display->width > 0 && display->height > 0)
        return QStringLiteral("%1×%2").arg(display->width).arg(display->height);
    return Unknown;
}

} // namespace korvane::live
