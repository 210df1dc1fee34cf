/*
 * Gives animations a step counter that advances only while the pulse is running, created in full,
 * on a visible host item, and in a window that is visible, not minimized and active. Every
 * stepping pulse is registered with the one PulseClock, whose timer calls advance on each. update
 * recomputes the stepping state after each relevant change, adds or removes the pulse from the
 * clock, and resets the step to 0 when stepping stops.
 */
#include "console/ui/pulse.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

namespace korvane {

/// The one timer every stepping pulse follows; it runs only while some pulse steps.
class PulseClock : public QObject {
public:
    static PulseClock &instance()
    {
        // The clock is created on first use and never deleted, so a pulse destroyed late can still
        // remove itself.
        static PulseClock *clock = new PulseClock;
        return *clock;
    }

    void add(Pulse *pulse)
    {
        m_pulses.insert(pulse);
        // The timer starts with the first stepping pulse and stops when the last one leaves, so no
        // pulse means no wakeups.
        if (!m_timer.isActive())
            m_timer.start();
    }
    void remove(Pulse *pulse)
    {
        m_pulses.remove(pulse);
        if (m_pulses.isEmpty())
            m_timer.stop();
    }
    int count() const { return int(m_pulses.size()); }

private:
    PulseClock()
    {
        // A coarse timer lets the system batch wakeups, at some cost to timing accuracy.
        m_timer.setInterval(Pulse::IntervalMs);
        m_timer.setTimerType(Qt::CoarseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // A pulse may stop while others change; work on a copy.
            const QSet<Pulse *> pulses = m_pulses;
            for (Pulse *pulse : pulses) {
                // The check against the live set skips any pulse removed earlier in this round,
                // including one that was destroyed.
                if (m_pulses.contains(pulse))
                    pulse->advance();
            }
        });
    }

    QTimer m_timer;
    QSet<Pulse *> m_pulses;
};

Pulse::Pulse(QObject *parent) : QObject(parent) {}

Pulse::~Pulse()
{
    // Only a stepping pulse is in the clock's set; removing it keeps the timer from calling a
    // destroyed object.
    if (m_stepping)
        PulseClock::instance().remove(this);
}

int Pulse::steppingCount()
{
    return PulseClock::instance().count();
}

void Pulse::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
    update();
}

QQuickItem *Pulse::host() const
{
    return m_host;
}

void Pulse::setHost(QQuickItem *host)
{
    if (m_host == host)
        return;
    disconnect(m_hostVisible);
    disconnect(m_hostWindow);
    m_host = host;
    if (host) {
        m_hostVisible = connect(host, &QQuickItem::visibleChanged, this, &Pulse::update);
        m_hostWindow = connect(host, &QQuickItem::windowChanged, this, &Pulse::watchWindow);
    }
    // This is also called for a null host, so the window is dropped and update stops the stepping.
    watchWindow(host ? host->window() : nullptr);
    Q_EMIT hostChanged();
}

void Pulse::componentComplete()
{
    // Until creation is complete, update never lets the pulse step, so properties set in any order
    // during creation do not start the clock early.
    m_complete = true;
    if (!m_host) {
        // Declared inside an item: that item is the QObject parent.
        for (QObject *p = parent(); p; p = p->parent()) {
            if (auto *item = qobject_cast<QQuickItem *>(p)) {
                setHost(item);
                break;
            }
        }
    }
    update();
}

void Pulse::watchWindow(QQuickWindow *window)
{
    // Even with the same window, a new host may change visibility, so the state is checked again.
    if (m_window == window) {
        update();
        return;
    }
    disconnect(m_windowVisible);
    disconnect(m_windowActive);
    disconnect(m_windowVisibility);
    m_window = window;
    if (window) {
        m_windowVisible = connect(window, &QWindow::visibleChanged, this, &Pulse::update);
        m_windowActive = connect(window, &QWindow::activeChanged, this, &Pulse::update);
        m_windowVisibility = connect(window, &QWindow::visibilityChanged, this, &Pulse::update);
    }
    update();
}

void Pulse::update()
{
    const bool shown = m_host && m_host->isVisible() && m_window && m_window->isVisible() &&
                       m_window->visibility() != QWindow::Minimized && m_window->isActive();
    // A running pulse in an inactive window is not shown, so it leaves the clock and its step
    // returns to 0.
    const bool stepping = m_complete && m_running && shown;
    if (stepping == m_stepping)
        return;
    m_stepping = stepping;
    if (stepping) {
        PulseClock::instance().add(this);
    } else {
        PulseClock::instance().remove(this);
        if (m_step != 0) {
            m_step = 0;
            Q_EMIT stepChanged();
        }
    }
    Q_EMIT steppingChanged();
}

void Pulse::advance()
{
    // Wraps long before overflow; parity and small moduli stay continuous (multiple of 2, 3 and 4).
    m_step = m_step >= 1200 ? 1 : m_step + 1;
    Q_EMIT stepChanged();
}

} // namespace korvane
