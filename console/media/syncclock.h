#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

namespace korvane::media {

/// The sync engine's time: the current moment and its one pass timer. Tests hand in their own so the
/// back-off can be checked without waiting.
class SyncClock {
public:
    virtual ~SyncClock() = default;
    virtual QDateTime nowUtc() const = 0;
    /// Arms the timer, replacing any armed one.
    virtual void arm(int delayMs, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
};

/// The real clock: the system time and a single-shot QTimer.
class TimerSyncClock final : public SyncClock {
public:
    TimerSyncClock()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_fire)
                m_fire();
        });
    }
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
    void arm(int delayMs, std::function<void()> fire) override
    {
        m_fire = std::move(fire);
        m_timer.start(delayMs);
    }
    void cancel() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

} // namespace korvane::media
