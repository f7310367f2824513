// What the fuzz targets share: the check that stops a run, and records encoded back to JSON.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kinlo_api/api_client_error.h"
#include "kinlo_runtime/task.h"

namespace kinlo::fuzz {

using Json = nlohmann::ordered_json;

// Stops the run, so the fuzzer keeps the input that broke `condition`.
inline void require(bool condition) {
    if (!condition) std::abort();
}

template <class T>
Json encode(const T& value) {
    return value.toJson();
}
template <class T>
Json encode(const std::vector<T>& values) {
    Json out = Json::array();
    for (const T& value : values) out.push_back(value.toJson());
    return out;
}

// A body of the first client's shape, {"result": ...}; invalid UTF-8 in a text is replaced.
inline std::string resultBody(const Json& result) {
    return Json{{"result", result}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The value of a call on the first client, or none when it failed, which it may only do as an
// invalid response.
template <class T>
std::optional<T> runApiCall(Task<T> task) {
    std::optional<Outcome<T>> outcome;
    startDetached(std::move(task), [&](Outcome<T> result) { outcome = std::move(result); });
    require(outcome.has_value());
    if (outcome->ok()) return std::get<0>(std::move(outcome->value));
    try {
        std::rethrow_exception(outcome->error());
    } catch (const ApiClientError& error) {
        require(error.cause().find(" returned invalid response \"") != std::string::npos);
    }
    return std::nullopt;
}

}  // namespace kinlo::fuzz
