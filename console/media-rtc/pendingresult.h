#pragma once

// A one-shot result that a coroutine can co_await. It is resolved on the UI thread (results from
// GStreamer threads are posted there first); the first resolution wins, later ones are ignored.

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace korvane::rtc {

template<typename T>
class PendingResult
{
public:
    void resolve(T value) const
    {
        if (m_state->value)
            return;
        m_state->value = std::move(value);
        if (auto waiter = std::exchange(m_state->waiter, {}))
            waiter.resume();
    }

    bool isResolved() const { return m_state->value.has_value(); }

    bool await_ready() const noexcept { return m_state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    T await_resume() { return std::move(*m_state->value); }

private:
    struct State
    {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace korvane::rtc
