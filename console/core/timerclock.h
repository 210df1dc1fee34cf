#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace korvane {

/// Time for code that waits: the current moment and one one-shot timer. The product uses
/// `SystemTimerClock`; tests hand in their own so waits (the archive sync's back-off, the live media
/// connection's timeout) can be checked without waiting.
class TimerClock {
public:
    virtual ~TimerClock() = default;
    virtual QDateTime nowUtc() const = 0;
    /// Arms the timer to call `fire` once after `delayMs`, replacing any armed one.
    virtual void arm(int delayMs, std::function<void()> fire) = 0;
    /// Disarms the timer; `fire` is not called.
    virtual void cancel() = 0;
};

/// The real clock: the system time and a single-shot QTimer.
class SystemTimerClock final : public TimerClock {
public:
    SystemTimerClock()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Taken out first: `fire` may arm again, or destroy this clock.
            if (auto fire = std::exchange(m_fire, nullptr))
                fire();
        });
    }
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
    void arm(int delayMs, std::function<void()> fire) override
    {
        m_fire = std::move(fire);
        m_timer.start(delayMs);
    }
    void cancel() override
    {
        m_timer.stop();
        m_fire = nullptr;
    }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

} // namespace korvane
