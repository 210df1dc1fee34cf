/*
 * Samples a peer connection's statistics on a timer and turns each report into published figures,
 * a banner and recovery requests. start records when the media connected and arms the timer; each
 * tick awaits one report, carries the previous sample and frame progress forward to the next tick,
 * and passes capture state and recovery state to the recovery policy. stop bumps a run counter so
 * that a report still being awaited is dropped, and clears the figures and the banner.
 */
#include "console/live/streamsampler.h"

#include <QDateTime>

namespace korvane::live {

qint64 systemClock()
{
    return QDateTime::currentMSecsSinceEpoch();
}

StreamSampler::StreamSampler(QObject *parent) : QObject(parent), m_clock(systemClock)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

void StreamSampler::setIntervalMs(int ms)
{
    m_timer.setInterval(ms);
    // An interval of zero or less leaves the timer stopped, so ticks then come only from direct
    // calls to tick.
    if (ms <= 0)
        m_timer.stop();
}

void StreamSampler::start(rtc::PeerConnection *peer)
{
    stop();
    m_peer = peer;
    m_connectedAtMs = now();
    if (m_timer.interval() > 0)
        m_timer.start();
}

void StreamSampler::stop()
{
    // A tick suspended in getStats compares this counter after resuming and returns untouched if
    // it changed.
    ++m_run;
    m_timer.stop();
    m_peer = nullptr;
    m_previous.reset();
    m_progress.reset();
    m_reading = false;
    // Signals only when there was something to clear.
    if (!(m_stats == StreamStats())) {
        m_stats = StreamStats();
        Q_EMIT statsChanged();
    }
    setBanner(QString());
}

std::optional<QString> StreamSampler::captureState() const
{
    return m_capture ? m_capture->state : m_assumedCapture;
}

QCoro::Task<> StreamSampler::tick()
{
    if (!m_peer || m_reading)
        co_return;
    QPointer<StreamSampler> self(this);
    const quint64 run = m_run;
    // Blocks overlapping reads when a report takes longer than the interval.
    m_reading = true;
    const rtc::StatsReport report = co_await m_peer->getStats();
    if (!self || run != m_run)
        co_return;
    m_reading = false;
    // A read that failed changes nothing: the figures, the sample and the recovery state stay.
    if (!report.ok())
        co_return;

    const qint64 at = now();
    const StatsReading reading = readStats(report.entries, m_previous, at);
    m_previous = reading.sample;
    const ProgressStep progress = advanceProgress(m_progress, reading.sample);
    m_progress = progress.progress;
    if (!(reading.stats == m_stats)) {
        m_stats = reading.stats;
        Q_EMIT statsChanged();
    }
    const std::optional<QString> capture = captureState();
    const FeedHealth health = feedHealth(capture, reading.sample, progress.stalled, at, m_connectedAtMs);
    const RecoveryStep step =
        applyRecoveryPolicy(m_recovery, at, health, capture, reconnectAllowed(m_capture, m_recovery, at));
    m_recovery = step.state;
    setBanner(step.banner);
    if (step.action != RecoveryAction::None)
        Q_EMIT actionRequested(step.action);
}

void StreamSampler::setBanner(const QString &banner)
{
    if (banner == m_banner)
        return;
    m_banner = banner;
    Q_EMIT bannerChanged();
}

} // namespace korvane::live
