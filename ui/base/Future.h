#pragma once

#include "Coroutine.h"

#include <cassert>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tovik {

// A value that arrives later on the one event loop. Any number of parties may wait for it; each
// gets the same value. Coroutines returning Future<T> start at once and run straight-line code
// with co_await; their frames free themselves when they finish, so dropping a Future is
// fire-and-forget. There is no cancellation: work that must not apply late checks its own state
// when it resumes.
template<class T>
class Future;

namespace detail {

template<class T>
struct FutureState {
    static_assert(!std::is_void_v<T>, "use Future<Done> for operations without a value");

    std::optional<T> value;
    std::vector<std::function<void()>> waiters;

    void settle(T v)
    {
        if (value)
            return;
        value.emplace(std::move(v));
        auto pending = std::move(waiters);
        waiters.clear();
        for (auto& waiter : pending)
            waiter();
    }
};

}

// The producing side of a Future, for code that completes it from a callback.
template<class T>
class Promise {
public:
    Promise() : m_state(std::make_shared<detail::FutureState<T>>()) { }

    Future<T> future() const;
    void resolve(T value) const { m_state->settle(std::move(value)); }
    bool settled() const { return m_state->value.has_value(); }

private:
    std::shared_ptr<detail::FutureState<T>> m_state;
};

template<class T>
class Future {
public:
    Future() = default;
    static Future ready(T value)
    {
        Promise<T> promise;
        promise.resolve(std::move(value));
        return promise.future();
    }

    bool valid() const { return m_state != nullptr; }
    bool isReady() const { return m_state && m_state->value.has_value(); }
    const T& peek() const
    {
        assert(isReady());
        return *m_state->value;
    }

    // Runs `callback` with the value once it is there (at once when it already is).
    void then(std::function<void(const T&)> callback) const
    {
        auto state = m_state;
        if (state->value) {
            callback(*state->value);
            return;
        }
        state->waiters.push_back([state, callback = std::move(callback)] { callback(*state->value); });
    }

    struct Awaiter {
        std::shared_ptr<detail::FutureState<T>> state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(coro::coroutine_handle<> handle)
        {
            state->waiters.push_back([handle]() mutable { coro::resume(handle); });
        }
        T await_resume() const { return *state->value; }
    };
    Awaiter operator co_await() const { return Awaiter { m_state }; }

    struct promise_type {
        std::shared_ptr<detail::FutureState<T>> state = std::make_shared<detail::FutureState<T>>();

        Future get_return_object() { return Future(state); }
        coro::suspend_never initial_suspend() noexcept { return {}; }
        coro::suspend_never final_suspend() noexcept { return {}; }
        void return_value(T value) { state->settle(std::move(value)); }
        // Failures are values in this program; an escaping exception is a bug.
        void unhandled_exception() noexcept { std::terminate(); }
    };

private:
    friend class Promise<T>;
    explicit Future(std::shared_ptr<detail::FutureState<T>> state) : m_state(std::move(state)) { }

    std::shared_ptr<detail::FutureState<T>> m_state;
};

template<class T>
Future<T> Promise<T>::future() const
{
    return Future<T>(m_state);
}

}
