#pragma once

#include <exception>
#include <string>
#include <utility>

#include "kinlo_components/services/plain_exception.h"
#include "kinlo_runtime/json/strict_json.h"
#include "kinlo_runtime/task.h"

namespace kinlo {

// The "result" member of a successful envelope ({"success": true, "result": ...}); a refused one
// raises the server's "error_message", or the operation's fixed text when it gives none.
json::Element unwrapEnvelope(const json::Document& document, const std::string& fixedFailureText);

// The text a failure carries: its what(), or "unknown failure" for what is not an exception.
std::string failureText(const std::exception_ptr& failure);

// Every failure of a call (the client, the status, the envelope, the decoding, a refusal) raised
// once more as a plain failure carrying its text.
template <class T>
Task<T> asPlainFailure(Task<T> call) {
    std::exception_ptr failure;
    try {
        co_return co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    throw PlainException(failureText(failure));
}

}  // namespace kinlo
