#pragma once

// Time that a test moves by hand, for the clocks it hands out (`MediaEnvironment::makeTimerClock`): each
// clock records the delay it is armed with and fires once the test has advanced time by at least that
// much, so a 30-second timeout is checked at its real length without waiting for it.

#include "console/core/timerclock.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvane::test {

class ManualTime {
    struct Clock;
    // Shared with the clocks, so either may outlive the other.
    struct State {
        QDateTime start = QDateTime::currentDateTimeUtc();
        qint64 nowMs = 0;
        QList<int> armed;
        std::vector<Clock *> clocks;
    };

    struct Clock final : TimerClock {
        explicit Clock(std::shared_ptr<State> s) : state(std::move(s)) { state->clocks.push_back(this); }
        ~Clock() override { std::erase(state->clocks, this); }
        QDateTime nowUtc() const override { return state->start.addMSecs(state->nowMs); }
        void arm(int delayMs, std::function<void()> f) override
        {
            state->armed.append(delayMs);
            deadline = state->nowMs + delayMs;
            fire = std::move(f);
        }
        void cancel() override
        {
            deadline.reset();
            fire = nullptr;
        }

        std::shared_ptr<State> state;
        std::optional<qint64> deadline;
        std::function<void()> fire;
    };

public:
    /// Makes clocks on this time; for `MediaEnvironment::makeTimerClock`.
    std::function<std::unique_ptr<TimerClock>()> factory() const
    {
        return [state = m_state] { return std::unique_ptr<TimerClock>(new Clock(state)); };
    }

    /// Moves time on by `ms`, firing every clock whose delay has then passed, earliest first (a clock
    /// armed or destroyed by a firing is taken into account).
    void advance(qint64 ms)
    {
        const qint64 until = m_state->nowMs + ms;
        for (;;) {
            Clock *next = nullptr;
            for (Clock *clock : m_state->clocks) {
                if (clock->deadline && *clock->deadline <= until &&
                    (!next || *clock->deadline < *next->deadline))
                    next = clock;
            }
            if (!next)
                break;
            m_state->nowMs = *next->deadline;
            next->deadline.reset();
            // Taken out first: the firing may destroy the clock.
            if (auto fire = std::exchange(next->fire, nullptr))
                fire();
        }
        m_state->nowMs = until;
    }

    /// Every delay armed so far, in order.
    QList<int> armed() const { return m_state->armed; }
    /// Clocks armed and not yet fired or cancelled.
    int pending() const
    {
        int n = 0;
        for (const Clock *clock : m_state->clocks)
            n += clock->deadline ? 1 : 0;
        return n;
    }
    qint64 elapsedMs() const { return m_state->nowMs; }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace korvane::test
