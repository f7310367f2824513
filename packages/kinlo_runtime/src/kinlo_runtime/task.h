#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace kinlo {

template <class T = void>
class Task;

namespace detail {

struct TaskPromiseBase {
    std::coroutine_handle<> continuation = std::noop_coroutine();

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
            return self.promise().continuation;
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
};

template <class T>
struct TaskPromise : TaskPromiseBase {
    std::variant<std::monostate, T, std::exception_ptr> result;

    Task<T> get_return_object() noexcept;
    void unhandled_exception() noexcept { result.template emplace<2>(std::current_exception()); }
    template <class U>
    void return_value(U&& value) {
        result.template emplace<1>(std::forward<U>(value));
    }
    T take() {
        if (result.index() == 2) std::rethrow_exception(std::get<2>(result));
        return std::move(std::get<1>(result));
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
    std::exception_ptr error;

    Task<void> get_return_object() noexcept;
    void unhandled_exception() noexcept { error = std::current_exception(); }
    void return_void() noexcept {}
    void take() {
        if (error) std::rethrow_exception(error);
    }
};

}  // namespace detail

// A lazy coroutine: it starts when awaited (or started detached) and has exactly one awaiter.
// Exceptions thrown inside propagate to the awaiter.
template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : _handle(handle) {}
    Task(Task&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool valid() const { return static_cast<bool>(_handle); }

    auto operator co_await() && noexcept {
        struct Awaiter {
            Handle handle;
            bool await_ready() const noexcept { return !handle || handle.done(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
                handle.promise().continuation = awaiting;
                return handle;
            }
            T await_resume() { return handle.promise().take(); }
        };
        return Awaiter{_handle};
    }

private:
    void reset() {
        if (_handle) _handle.destroy();
        _handle = {};
    }
    Handle _handle;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>{std::coroutine_handle<TaskPromise<T>>::from_promise(*this)};
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>{std::coroutine_handle<TaskPromise<void>>::from_promise(*this)};
}

// An eager coroutine that destroys itself when done; the root of a detached task.
struct DetachedCoroutine {
    struct promise_type {
        DetachedCoroutine get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};
}  // namespace detail

// The outcome of a task: a value or the exception it ended with.
template <class T>
struct Outcome {
    std::variant<std::conditional_t<std::is_void_v<T>, std::monostate, T>, std::exception_ptr> value;
    bool ok() const { return value.index() == 0; }
    std::exception_ptr error() const { return ok() ? nullptr : std::get<1>(value); }
};

// Starts a task that nobody awaits; `done` receives its outcome.
template <class T, class Done>
void startDetached(Task<T> task, Done done) {
    [](Task<T> t, Done d) -> detail::DetachedCoroutine {
        Outcome<T> outcome;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                outcome.value.template emplace<0>();
            } else {
                outcome.value.template emplace<0>(co_await std::move(t));
            }
        } catch (...) {
            outcome.value.template emplace<1>(std::current_exception());
        }
        d(std::move(outcome));
    }(std::move(task), std::move(done));
}

inline void startDetached(Task<void> task) {
    startDetached(std::move(task), [](Outcome<void>) {});
}

// Thrown into the awaiting coroutine when a callback-style operation dropped its `resolve` and
// `reject` without calling either: the awaiter ends instead of waiting forever.
class AbandonedCallback : public std::runtime_error {
public:
    AbandonedCallback() : std::runtime_error("the operation ended without an answer") {}
};

// Bridges a callback-style operation into an awaitable. `start` receives a `resolve(T)` and
// a `reject(std::exception_ptr)`; either may be called synchronously or later, once.
template <class T>
class Callback {
public:
    using Resolve = std::function<void(T)>;
    using Reject = std::function<void(std::exception_ptr)>;
    using Start = std::function<void(Resolve, Reject)>;

    explicit Callback(Start start) : _start(std::move(start)) {}

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> awaiting) {
        auto state = std::make_shared<State>();
        state->awaiting = awaiting;
        _state = state;
        {
            auto guard = std::make_shared<AbandonGuard>(state);
            _start(
                [state, guard](T value) {
                    if (state->finished) return;
                    state->finished = true;
                    state->value.emplace(std::move(value));
                    state->resumeIfSuspended();
                },
                [state, guard](std::exception_ptr error) {
                    if (state->finished) return;
                    state->finished = true;
                    state->error = error;
                    state->resumeIfSuspended();
                });
        }
        state->suspended = !state->finished;
        return state->suspended;
    }
    T await_resume() {
        if (_state->error) std::rethrow_exception(_state->error);
        return std::move(*_state->value);
    }

private:
    struct State {
        std::coroutine_handle<> awaiting;
        std::optional<T> value;
        std::exception_ptr error;
        bool finished = false;
        bool suspended = false;
        void resumeIfSuspended() {
            if (suspended) awaiting.resume();
        }
    };
    // Shared by the resolve and reject functions; when the last copy goes unanswered, the awaiter
    // gets AbandonedCallback.
    struct AbandonGuard {
        explicit AbandonGuard(std::shared_ptr<State> s) : state(std::move(s)) {}
        ~AbandonGuard() {
            if (state->finished) return;
            state->finished = true;
            state->error = std::make_exception_ptr(AbandonedCallback());
            state->resumeIfSuspended();
        }
        std::shared_ptr<State> state;
    };
    Start _start;
    std::shared_ptr<State> _state;
};

}  // namespace kinlo
