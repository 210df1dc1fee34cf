#pragma once

#include "console/workstations/workstationrecord.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

/// The rules that turn a peer connection's statistics into the figures a stream view shows, and a
/// frozen or missing picture into a banner and, on its own, a recovery request, a reconnect or giving
/// up. Pure functions over one statistics report and the time, so every rule is tested with a table.
namespace korvane::live {

inline const QString Unknown = QStringLiteral("—");

/// The figures of tiles and of the stream window's overlay, ready to show.
struct StreamStats {
    QString renderedResolution = Unknown;
    QString fps = Unknown;
    QString bitrate = Unknown;
    QString packetLoss = Unknown;
    QString jitter = Unknown;
    QString roundTripTime = Unknown;
    QString codec = Unknown;
    QVariantMap toVariant() const;
    bool operator==(const StreamStats &) const = default;
};

/// The counters of the inbound video kept from one tick to the next (absent values count as 0).
struct StatsSample {
    qint64 timestampMs = 0;
    qint64 bytesReceived = 0;
    qint64 packetsReceived = 0;
    qint64 packetsLost = 0;
    qint64 framesDecoded = 0;
};

struct StatsReading {
    StreamStats stats;
    /// None when the report holds no inbound video.
    std::optional<StatsSample> sample;
};

/// Reads one report (its entries as the peer connection lists them) against the previous sample.
StatsReading readStats(const QList<QVariantMap> &entries, const std::optional<StatsSample> &previous,
                       qint64 nowMs);
/// "1.00 Mbps" from a million bits a second upward, else "{n} kbps"; "—" when not a finite, positive
/// or zero figure.
QString formatBitrate(double bitsPerSecond);

/// The decoded-frame count and when it was first seen.
struct FrameProgress {
    qint64 framesDecoded = 0;
    qint64 lastAdvanceMs = 0;
};

struct ProgressStep {
    std::optional<FrameProgress> progress;
    bool stalled = false;
};

inline constexpr qint64 StallThresholdMs = 6000;
inline constexpr qint64 NoVideoThresholdMs = 10000;
inline constexpr qint64 CaptureFreshnessMs = 15000;

ProgressStep advanceProgress(const std::optional<FrameProgress> &progress,
                             const std::optional<StatsSample> &sample);

enum class FeedHealth { Ok, Paused, NoVideo, Stalled, NeverDecoded };

FeedHealth feedHealth(const std::optional<QString> &captureState, const std::optional<StatsSample> &sample,
                      bool stalled, qint64 nowMs, qint64 connectedAtMs);

/// What the automatic recovery has done during the current bad spell, and overall.
struct RecoveryState {
    std::optional<qint64> badSinceMs;
    int requests = 0;
    std::optional<qint64> firstRequestMs;
    std::optional<qint64> lastRequestMs;
    int reconnects = 0;
    std::optional<qint64> lastReconnectMs;
    bool gaveUp = false;
    bool operator==(const RecoveryState &) const = default;
};

struct RecoveryLimits {
    qint64 badForMs = 8000;
    int maxRequests = 2;
    qint64 requestSpacingMs = 10000;
    qint64 reconnectAfterFirstRequestMs = 25000;
    int maxReconnects = 2;
    qint64 reconnectSpacingMs = 30000;
};

enum class RecoveryAction { None, RequestRecovery, Reconnect, GiveUp };

/// A reading of the workstation's capture state and when the read was started.
struct CaptureReading {
    std::optional<QString> state;
    qint64 readStartedMs = 0;
};

/// A reconnect needs fresh evidence that the agent still believes it is capturing: a capture reading
/// started at least 15 s after the feed went bad.
bool reconnectAllowed(const std::optional<CaptureReading> &reading, const RecoveryState &state, qint64 nowMs);

struct RecoveryStep {
    RecoveryState state;
    RecoveryAction action = RecoveryAction::None;
    QString banner; // empty: none
};

inline const QString GaveUpBanner = QStringLiteral("Stream could not recover automatically");
inline const QString RecoveringBanner = QStringLiteral("Recovering stream…");

RecoveryStep applyRecoveryPolicy(RecoveryState state, qint64 nowMs, FeedHealth health,
                                 const std::optional<QString> &captureState, bool mayReconnect,
                                 const RecoveryLimits &limits = {});

/// The banner a connected stream shows: the capture-state label when there is one, else the recovery
/// banner; empty for none.
QString streamBanner(const std::optional<QString> &captureState, const QString &recoveryBanner);

/// The overlay's source resolution: the workstation's own text when it reads as two whole numbers,
/// else the selected (or first) display's size, else "—".
QString sourceResolutionText(const QString &sourceResolution,
                             const QList<workstations::DisplayInfo> &displays,
                             const QString &selectedDisplayId);

} // namespace korvane::live
