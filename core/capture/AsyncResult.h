#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

// A value that another thread delivers later. Copies share one state, so a completion that
// arrives after the waiter gave up lands harmlessly in the shared state.
template<typename T>
class AsyncResult
{
public:
    AsyncResult()
        : m_state(std::make_shared<State>())
    {
    }

    // The first value set wins; later ones are ignored.
    void set(T value)
    {
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->value)
                return;
            m_state->value = std::move(value);
        }
        m_state->ready.notify_all();
    }

    bool isSet() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->value.has_value();
    }

    std::optional<T> value() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->value;
    }

    // The value, or nothing when timeoutMs passed first.
    std::optional<T> waitFor(int timeoutMs) const
    {
        std::unique_lock lock(m_state->mutex);
        m_state->ready.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return m_state->value.has_value(); });
        return m_state->value;
    }

    std::optional<T> wait() const
    {
        std::unique_lock lock(m_state->mutex);
        m_state->ready.wait(lock, [this] { return m_state->value.has_value(); });
        return m_state->value;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<T> value;
    };
    std::shared_ptr<State> m_state;
};
