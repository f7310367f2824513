#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "kinlo_api/api_client_error.h"
#include "kinlo_runtime/json/strict_json.h"
#include "kinlo_api/kinlo_api.h"
#include "kinlo_runtime/task.h"

// The one response pattern every resource operation follows. `label` is the operation's method
// and path label used in its error causes; `decode` reads the "result" member of the body.
namespace kinlo {

namespace detail {
// Parses the body, hands its "result" element to `decode`; any failure along the way (not JSON,
// not an object, no "result", a record that does not decode) raises the invalid-response cause.
void decodeResult(const std::string& label, const ApiResponse& response,
                  const std::function<void(json::Element)>& decode);

template <class T, class Decode>
T decodeRecord(const std::string& label, const ApiResponse& response, Decode& decode) {
    std::optional<T> record;
    decodeResult(label, response, [&](json::Element result) { record.emplace(decode(result)); });
    return std::move(*record);
}
}  // namespace detail

// 200: the decoded record; any other status: the status cause.
template <class T, class Decode>
Task<T> fetchRecord(std::string label, Task<ApiResponse> request, Decode decode) {
    const ApiResponse response = co_await std::move(request);
    if (response.statusCode != 200) {
        throw ApiClientError::status(label, response.statusCode, response.body);
    }
    co_return detail::decodeRecord<T>(label, response, decode);
}

// As `fetchRecord`, with 404 meaning "no such record".
template <class T, class Decode>
Task<std::optional<T>> fetchOptionalRecord(std::string label, Task<ApiResponse> request,
                                           Decode decode) {
    const ApiResponse response = co_await std::move(request);
    if (response.statusCode == 404) co_return std::nullopt;
    if (response.statusCode != 200) {
        throw ApiClientError::status(label, response.statusCode, response.body);
    }
    co_return detail::decodeRecord<T>(label, response, decode);
}

// 200: done, the body is not read; any other status: the status cause.
Task<void> submit(std::string label, Task<ApiResponse> request);

}  // namespace kinlo
