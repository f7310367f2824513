/*
 * Exercises coroutine tasks from the outside: a Task does nothing until startDetached runs it, and
 * its end arrives as an Outcome with either a value or an exception. Small coroutines serve as
 * subjects, and later tests add delays on a ManualScheduler, a Callback that makes a resolve
 * function awaitable, and a stop condition. The scheduler's clock moves only by hand, so waiting
 * tasks resume inside advance() or runPending() and results can be checked straight after.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_runtime/task.h"

namespace kinlo {
namespace {

// Counts live instances so a test can prove a coroutine frame released what it held.
struct Tracked {
    static inline int alive = 0;
    Tracked() { ++alive; }
    // Declaring a copy constructor leaves the type without a move constructor, so moves come
    // through here too and the count stays exact.
    Tracked(const Tracked&) { ++alive; }
    ~Tracked() { --alive; }
};

Task<int> answer() { co_return 42; }

Task<int> sumOfTwo() {
    const int a = co_await answer();
    const int b = co_await answer();
    co_return a + b;
}

Task<int> failing() {
    throw std::runtime_error("no");
    // Never reached, but without a co_return the function would not be a coroutine, and the throw
    // would happen at the call instead of inside the task.
    co_return 0;
}

Task<std::string> catchesInner() {
    try {
        co_await failing();
    } catch (const std::runtime_error& e) {
        co_return std::string("caught ") + e.what();
    }
    co_return "missed";
}

// Taken by value, so the coroutine frame holds its own copy, which is destroyed with the frame
// even if the body never starts.
Task<int> holdsTracked(Tracked t) {
    (void)t;
    co_return 1;
}

// The frame keeps only a reference to the scheduler, which must therefore outlive the task.
Task<int> waitsOn(Scheduler& s, int ms) {
    co_await delay(s, Milliseconds(ms));
    co_return ms;
}

TEST(Task, IsLazyUntilStarted) {
    bool ran = false;
    // The lambda must outlive its lazy coroutine, which refers to its captures.
    auto body = [&]() -> Task<void> {
        ran = true;
        co_return;
    };
    auto task = body();
    EXPECT_FALSE(ran);
    startDetached(std::move(task));
    EXPECT_TRUE(ran);
}

TEST(Task, AwaitsNestedTasksAndPropagatesExceptions) {
    int sum = 0;
    std::string text;
    startDetached(sumOfTwo(), [&](Outcome<int> o) { sum = std::get<0>(o.value); });
    startDetached(catchesInner(), [&](Outcome<std::string> o) { text = std::get<0>(o.value); });
    // Neither task waits on a scheduler, so both callbacks have run before startDetached returns.
    EXPECT_EQ(sum, 84);
    EXPECT_EQ(text, "caught no");

    std::exception_ptr error;
    startDetached(failing(), [&](Outcome<int> o) { error = o.error(); });
    EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
}

TEST(Task, ReleasesFramesOfFinishedAndUnstartedTasks) {
    {
        auto unstarted = holdsTracked(Tracked{});
        // The argument itself is gone by now. The one left is the frame's copy, released when the
        // unstarted task leaves the block.
        EXPECT_EQ(Tracked::alive, 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
    startDetached(holdsTracked(Tracked{}), [](Outcome<int>) {});
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(Task, ResumesOnSchedulerInDeadlineOrder) {
    ManualScheduler s;
    std::vector<int> order;
    startDetached(waitsOn(s, 300), [&](Outcome<int> o) { order.push_back(std::get<0>(o.value)); });
    startDetached(waitsOn(s, 100), [&](Outcome<int> o) { order.push_back(std::get<0>(o.value)); });
    s.advance(Milliseconds(99));
    EXPECT_TRUE(order.empty());
    // The 300 ms task was started first, so the order 100, 300 can only come from the deadlines.
    // This single step passes both, and must still fire them in turn.
    s.advance(Milliseconds(1000));
    EXPECT_EQ(order, (std::vector<int>{100, 300}));
}

TEST(Task, CallbackBridgeAcceptsSynchronousAndLateAnswersOnce) {
    Callback<int>::Resolve late;
    std::vector<int> got;
    auto awaitOne = [](Callback<int> cb) -> Task<int> { co_return co_await cb; };
    // The first answer arrives while the function given to Callback is still running, the second
    // only after that function has returned and its resolve was stored in late.
    startDetached(awaitOne(Callback<int>([](auto resolve, auto) { resolve(1); })),
                  [&](Outcome<int> o) { got.push_back(std::get<0>(o.value)); });
    startDetached(awaitOne(Callback<int>([&](auto resolve, auto) { late = resolve; })),
                  [&](Outcome<int> o) { got.push_back(std::get<0>(o.value)); });
    EXPECT_EQ(got, std::vector<int>{1});
    late(2);
    // A repeated answer must be ignored: the coroutine has already finished, and resuming it again
    // would be undefined behaviour.
    late(3);
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
}

TEST(Task, CallbackDroppedWithoutAnswerEndsTheAwaiterWithAnError) {
    std::function<void()> dropLater;
    std::vector<std::string> outcomes;
    auto awaitOne = [](Callback<int> cb) -> Task<int> { co_return co_await cb; };
    auto record = [&](Outcome<int> o) {
        try {
            if (o.error()) std::rethrow_exception(o.error());
            outcomes.push_back("value");
        } catch (const AbandonedCallback&) {
            outcomes.push_back("abandoned");
        }
    };
    // Nothing keeps the resolve function here, so no answer can come and the await ends with
    // AbandonedCallback before startDetached returns.
    startDetached(awaitOne(Callback<int>([](auto, auto) {})), record);
    EXPECT_EQ(outcomes, std::vector<std::string>{"abandoned"});
    startDetached(awaitOne(Callback<int>([&](auto resolve, auto) {
                      // This captured copy keeps the await open. Clearing dropLater destroys it,
                      // and only then does the awaiter get its error.
                      dropLater = [resolve] { (void)resolve; };
                  })),
                  record);
    EXPECT_EQ(outcomes.size(), 1u);
    dropLater = nullptr;
    EXPECT_EQ(outcomes, (std::vector<std::string>{"abandoned", "abandoned"}));
}


Task<int> one() { co_return 1; }

// Awaiting a task that finishes at once must not nest a frame per await: in a Debug+ASan build a
// loop like this one overflowed the stack.
Task<long> sumOfManySynchronousAwaits(int count) {
    long sum = 0;
    for (int i = 0; i < count; ++i) sum += co_await one();
    co_return sum;
}

TEST(Task, LongLoopOfSynchronousAwaitsRunsInConstantStack) {
    long sum = 0;
    startDetached(sumOfManySynchronousAwaits(200'000), [&](Outcome<long> o) { sum = std::get<0>(o.value); });
    EXPECT_EQ(sum, 200'000);
}

TEST(Task, AwaitingAnEmptyTaskRaisesANamedError) {
    auto awaitEmpty = []() -> Task<int> {
        // A default-constructed Task holds no coroutine to resume, so awaiting it must raise an
        // exception that the awaiting task can pass on.
        Task<int> empty;
        co_return co_await std::move(empty);
    };
    std::exception_ptr error;
    startDetached(awaitEmpty(), [&](Outcome<int> o) { error = o.error(); });
    EXPECT_THROW(std::rethrow_exception(error), EmptyTaskError);
}

// Holds a resolve function the way a pending reply or timer does.
struct PendingAnswer {
    Callback<int>::Resolve resolve;
    bool* destroying = nullptr;
    // The flag is true only while resolve is being cleared, which shows whether the awaiter was
    // resumed from inside this destructor. Clearing by hand matters: as a member, resolve would
    // otherwise be destroyed after this body, when the flag is already false.
    ~PendingAnswer() {
        if (destroying) *destroying = true;
        resolve = nullptr;
        if (destroying) *destroying = false;
    }
};

TEST(Task, AbandonedCallbackAnswersInALaterTurnNotInsideTheDestructor) {
    ManualScheduler s;
    bool destroying = false;
    bool resumedInsideDestructor = false;
    std::vector<std::string> outcomes;
    auto pending = std::make_unique<PendingAnswer>();
    pending->destroying = &destroying;
    auto awaitOne = [&](Callback<int> cb) -> Task<int> {
        try {
            co_return co_await cb;
        } catch (const AbandonedCallback&) {
            resumedInsideDestructor = destroying;
            throw;
        }
    };
    // With a scheduler given, abandoning the await only queues the error: reset() leaves outcomes
    // empty and runPending() delivers it.
    startDetached(awaitOne(Callback<int>(s, [&](auto resolve, auto) { pending->resolve = resolve; })),
                  [&](Outcome<int> o) { outcomes.push_back(o.ok() ? "value" : "abandoned"); });
    pending.reset();
    EXPECT_TRUE(outcomes.empty());
    s.runPending();
    EXPECT_EQ(outcomes, std::vector<std::string>{"abandoned"});
    EXPECT_FALSE(resumedInsideDestructor);
}

// A root coroutine the test destroys while it is suspended: an owner that went away.
struct OwnedRoot {
    struct promise_type {
        OwnedRoot get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // The body runs up to its first suspending await during the call, so the delay is already
        // pending when the caller gets the object.
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Staying suspended at the end keeps the frame alive for handle; a frame that freed itself
        // would be destroyed a second time by the destructor.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
    // Clears handle first, so the destructor does not destroy the frame again. Call it at most
    // once, as it does not check for a null handle.
    void destroy() { std::exchange(handle, {}).destroy(); }
    ~OwnedRoot() {
        if (handle) handle.destroy();
    }
};

TEST(Task, DelayWhoseOwnerIsGoneCancelsItsTimer) {
    ManualScheduler s;
    bool resumed = false;
    // Scheduler and flag are parameters, not captures: the lambda is a temporary that dies at the
    // end of this statement, while the coroutine lives on and would be left with dangling
    // captures.
    auto root = [](Scheduler& scheduler, bool& flag) -> OwnedRoot {
        co_await delay(scheduler, Milliseconds(100));
        flag = true;
    }(s, resumed);
    EXPECT_EQ(s.pendingCount(), 1u);
    // Destroying the frame also destroys the delay waiting in it, which must take its timer off
    // the scheduler; a timer left behind would resume a freed frame.
    root.destroy();
    EXPECT_EQ(s.pendingCount(), 0u);
    s.advance(Milliseconds(1000));
    EXPECT_FALSE(resumed);
}

class StopFlag final : public StopCondition {
public:
    bool stopRequested() const override { return stop; }
    bool stop = false;
};

TEST(Task, StoppedChainEndsAtItsNextAwaitWithoutRunningFurther) {
    ManualScheduler s;
    auto flag = std::make_shared<StopFlag>();
    int steps = 0;
    auto inner = [&]() -> Task<void> {
        co_await delay(s, Milliseconds(10));
        ++steps;
        co_await delay(s, Milliseconds(10));
        ++steps;
    };
    auto outer = [&]() -> Task<void> {
        co_await inner();
        ++steps;
    };
    std::exception_ptr error;
    // The stop condition is given to the outermost task only, yet it must also reach inner, which
    // outer awaits.
    startDetached(outer(), [&](Outcome<void> o) { error = o.error(); }, flag);
    s.advance(Milliseconds(10));
    EXPECT_EQ(steps, 1);
    // At 10 ms the first delay ended, steps became 1 and inner began to wait until 20 ms. With the
    // flag set during that wait, neither inner's second increment nor outer's own may run.
    flag->stop = true;
    s.advance(Milliseconds(100));
    EXPECT_EQ(steps, 1);
    EXPECT_THROW(std::rethrow_exception(error), TaskCancelled);
}

}  // namespace
}  // namespace kinlo
