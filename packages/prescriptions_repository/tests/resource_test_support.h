#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "kinlo_runtime/task.h"

namespace kinlo::testing {

// Runs a task that the fake transport (without a scheduler) completes at once.
template <class T>
T runNow(Task<T> task) {
    std::optional<Outcome<T>> outcome;
    startDetached(std::move(task), [&](Outcome<T> result) { outcome = std::move(result); });
    if (!outcome) throw std::logic_error("the task is still waiting");
    if (!outcome->ok()) std::rethrow_exception(outcome->error());
    if constexpr (!std::is_void_v<T>) return std::get<0>(std::move(outcome->value));
}

template <class T>
Task<void> dropResult(Task<T> task) {
    co_await std::move(task);
}

// The text of the error a call ends with; empty when it succeeds.
template <class E, class T>
std::string failureOf(Task<T> task) {
    try {
        runNow(std::move(task));
    } catch (const E& error) {
        return error.what();
    }
    return "";
}

}  // namespace kinlo::testing
