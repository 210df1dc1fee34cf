#pragma once

#include "console/live/streamhealth.h"
#include "console/media-rtc/peerconnection.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <functional>

namespace korvane::live {

using Clock = std::function<qint64()>;
/// Milliseconds since the epoch, the product's clock.
qint64 systemClock();

/// The once-a-second statistics loop of one connected stream: reads the report, publishes the figures
/// and the recovery banner, and asks its owner to act (request recovery, reconnect, give up).
class StreamSampler : public QObject {
    Q_OBJECT

public:
    explicit StreamSampler(QObject *parent = nullptr);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    qint64 now() const { return m_clock(); }
    /// Tests run ticks by hand with 0.
    void setIntervalMs(int ms);

    /// Starts sampling `peer`; the media became connected now.
    void start(rtc::PeerConnection *peer);
    /// Stops sampling and shows "—" and no banner again; a read still on its way is dropped.
    void stop();
    bool running() const { return m_peer != nullptr; }

    void setCaptureReading(std::optional<CaptureReading> reading) { m_capture = std::move(reading); }
    void setAssumedCaptureState(std::optional<QString> state) { m_assumedCapture = std::move(state); }
    std::optional<QString> captureState() const;

    const RecoveryState &recovery() const { return m_recovery; }
    void resetRecovery() { m_recovery = {}; }
    const StreamStats &stats() const { return m_stats; }
    QString banner() const { return m_banner; }

    /// One sample now.
    QCoro::Task<> tick();

Q_SIGNALS:
    void statsChanged();
    void bannerChanged();
    void actionRequested(korvane::live::RecoveryAction action);

private:
    void setBanner(const QString &banner);

    Clock m_clock;
    QTimer m_timer;
    QPointer<rtc::PeerConnection> m_peer;
    quint64 m_run = 0;
    qint64 m_connectedAtMs = 0;
    std::optional<StatsSample> m_previous;
    std::optional<FrameProgress> m_progress;
    std::optional<CaptureReading> m_capture;
    std::optional<QString> m_assumedCapture;
    RecoveryState m_recovery;
    StreamStats m_stats;
    QString m_banner;
    bool m_reading = false;
};

} // namespace korvane::live
