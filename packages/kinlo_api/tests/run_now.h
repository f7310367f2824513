#pragma once

#include <optional>
#include <stdexcept>
#include <utility>

#include "kinlo_runtime/task.h"

namespace kinlo {

// Runs a task whose replies are already scripted to complete at once; rethrows its failure.
template <class T>
T runNow(Task<T> task) {
    std::optional<Outcome<T>> outcome;
    startDetached(std::move(task), [&](Outcome<T> result) { outcome = std::move(result); });
    if (!outcome) throw std::logic_error("the task is still waiting");
    if (!outcome->ok()) std::rethrow_exception(outcome->error());
    if constexpr (!std::is_void_v<T>) return std::get<0>(std::move(outcome->value));
}

// The text of the exception a task ends with, or "" when it succeeds.
template <class T>
std::string failureText(Task<T> task) {
    try {
        runNow(std::move(task));
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

}  // namespace kinlo
