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

// Thrown by `co_await` of a task that holds no coroutine (default-constructed or moved from).
class EmptyTaskError : public std::logic_error {
public:
    EmptyTaskError() : std::logic_error("co_await of an empty Task (default-constructed or moved from)") {}
};

// Ends a task chain whose owner no longer wants its result, at the chain's next resumption.
class TaskCancelled : public std::runtime_error {
public:
    TaskCancelled() : std::runtime_error("the task was cancelled: its owner is gone") {}
};

// Asked at each resumption of a task chain; once it answers true, the chain ends with
// TaskCancelled at its next await.
class StopCondition {
public:
    virtual ~StopCondition() = default;
    virtual bool stopRequested() const = 0;
};

namespace detail {

template <class A>
concept HasMemberCoAwait = requires(A&& a) { std::forward<A>(a).operator co_await(); };

// Wraps whatever a task awaits, so that cancellation is checked in one place.
template <class Awaiter>
struct StoppableAwaiter {
    Awaiter awaiter;
    const StopCondition* stop;

    bool await_ready() { return awaiter.await_ready(); }
    template <class P>
    auto await_suspend(std::coroutine_handle<P> self) {
        return awaiter.await_suspend(self);
    }
    decltype(auto) await_resume() {
        if (stop && stop->stopRequested()) throw TaskCancelled();
        return awaiter.await_resume();
    }
};

struct TaskPromiseBase {
    // How the awaiter waits: `running` while the awaiter is still inside its await_suspend (a
    // synchronous completion then returns there instead of resuming it on top of the stack).
    enum class Phase { idle, running, completedInline, parked };

    std::coroutine_handle<> continuation = std::noop_coroutine();
    Phase phase = Phase::idle;
    std::shared_ptr<const StopCondition> stop;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
            auto& promise = self.promise();
            if (promise.phase == Phase::running) {
                promise.phase = Phase::completedInline;
                return std::noop_coroutine();
            }
            return promise.continuation;
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }

    template <class A>
    auto await_transform(A&& awaitable) {
        if constexpr (HasMemberCoAwait<A>) {
            using Awaiter = decltype(std::forward<A>(awaitable).operator co_await());
            return StoppableAwaiter<Awaiter>{std::forward<A>(awaitable).operator co_await(), stop.get()};
        } else {
            // A plain awaiter lives in the awaiting frame for the whole co_await: refer to it.
            return StoppableAwaiter<A&>{awaitable, stop.get()};
        }
    }
};

template <class T>
struct TaskPromise : TaskPromiseBase {
    std::variant<std::monostate, T, std::exception_ptr> result;

    Task<T> get_return_object() noexcept;
    // Storing an exception_ptr copies a pointer: nothing here throws.
    void unhandled_exception() noexcept {  // NOLINT(bugprone-exception-escape)
        result.template emplace<2>(std::current_exception());
    }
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
    void take() const {
        if (error) std::rethrow_exception(error);
    }
};

}  // namespace detail

// A lazy coroutine: it starts when awaited (or started detached) and has exactly one awaiter.
// Exceptions thrown inside propagate to the awaiter. An awaited task that finishes without
// suspending hands its result back in place; only a real suspension parks the awaiter.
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

    // The task and whatever it awaits end with TaskCancelled at their next resumption once
    // `stop` asks for it.
    // Moved into the promise; the check cannot see the move through the promise's dependent type.
    void stopWhen(std::shared_ptr<const StopCondition> stop) {  // NOLINT(performance-unnecessary-value-param)
        if (_handle) _handle.promise().stop = std::move(stop);
    }

    class Awaiter {
    public:
        explicit Awaiter(Handle handle) : _handle(handle) {}
        bool await_ready() const noexcept { return !_handle || _handle.done(); }
        template <class P>
        bool await_suspend(std::coroutine_handle<P> awaiting) {
            using Phase = detail::TaskPromiseBase::Phase;
            auto& promise = _handle.promise();
            if constexpr (std::is_base_of_v<detail::TaskPromiseBase, P>) {
                if (!promise.stop) promise.stop = awaiting.promise().stop;
            }
            promise.continuation = awaiting;
            // Run it here: if it finishes before suspending, the awaiter goes on without ever
            // suspending, so a loop of such awaits does not grow the stack.
            promise.phase = Phase::running;
            _handle.resume();
            if (promise.phase == Phase::completedInline) return false;
            promise.phase = Phase::parked;
            return true;
        }
        T await_resume() {
            if (!_handle) throw EmptyTaskError();
            return _handle.promise().take();
        }

    private:
        Handle _handle;
    };

    Awaiter operator co_await() && noexcept { return Awaiter{_handle}; }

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

// Starts a task that nobody awaits; `done` receives its outcome. With `stop`, the task ends with
// TaskCancelled at its next await once `stop` asks for it.
template <class T, class Done>
void startDetached(Task<T> task, Done done, std::shared_ptr<const StopCondition> stop = nullptr) {
    if (stop) task.stopWhen(std::move(stop));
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
    startDetached(std::move(task), [](const Outcome<void>&) {});
}

class Scheduler;
namespace detail {
// Defined with the Scheduler: runs `fn` in a later turn of its loop.
void postLater(Scheduler& scheduler, std::function<void()> fn);
}  // namespace detail

// Thrown into the awaiting coroutine when a callback-style operation dropped its `resolve` and
// `reject` without calling either: the awaiter ends instead of waiting forever.
class AbandonedCallback : public std::runtime_error {
public:
    AbandonedCallback() : std::runtime_error("the operation ended without an answer") {}
};

// Bridges a callback-style operation into an awaitable. `start` receives a `resolve(T)` and
// a `reject(std::exception_ptr)`; either may be called synchronously or later, once.
//
// When every copy of both is dropped unanswered, the awaiter gets AbandonedCallback. Given a
// scheduler, that answer comes in a later turn, never from inside the destructor that dropped
// the last copy (a scheduler or a reply being torn down). Without one it comes at the drop.
template <class T>
class Callback {
public:
    using Resolve = std::function<void(T)>;
    using Reject = std::function<void(std::exception_ptr)>;
    using Start = std::function<void(Resolve, Reject)>;

    explicit Callback(Start start) : _start(std::move(start)) {}
    Callback(Scheduler& scheduler, Start start) : _start(std::move(start)), _scheduler(&scheduler) {}
    Callback(Callback&&) noexcept = default;
    Callback& operator=(Callback&&) = delete;
    // An answer that comes after the awaiting coroutine was destroyed resumes nothing.
    ~Callback() {
        if (_state) _state->awaiterGone = true;
    }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> awaiting) {
        auto state = std::make_shared<State>();
        state->awaiting = awaiting;
        _state = state;
        {
            auto guard = std::make_shared<AbandonGuard>(state, _scheduler);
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
                    state->error = std::move(error);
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
        bool awaiterGone = false;
        void resumeIfSuspended() {
            if (suspended && !awaiterGone) awaiting.resume();
        }
    };
    // Shared by the resolve and reject functions; the last copy to go notices an unanswered call.
    struct AbandonGuard {
        AbandonGuard(std::shared_ptr<State> s, Scheduler* later) : state(std::move(s)), scheduler(later) {}
        ~AbandonGuard() {
            if (state->finished) return;
            state->finished = true;
            state->error = std::make_exception_ptr(AbandonedCallback());
            // Inside await_suspend the awaiter has not suspended yet: it reads the answer there.
            if (!state->suspended) return;
            if (scheduler) {
                detail::postLater(*scheduler, [s = state] { s->resumeIfSuspended(); });
            } else {
                state->resumeIfSuspended();
            }
        }
        std::shared_ptr<State> state;
        Scheduler* scheduler;
    };
    Start _start;
    Scheduler* _scheduler = nullptr;
    std::shared_ptr<State> _state;
};

}  // namespace kinlo
