#include "kinlo_api/api_resource.h"

#include <new>

namespace kinlo {

namespace detail {
void decodeResult(const std::string& label, const ApiResponse& response,
                  const std::function<void(json::Element)>& decode) {
    try {
        const json::Document document = json::Document::parseInPlace(response.body);
        const json::Object top = json::requireObject(document.root(), "response");
        decode(json::requireMember(top, "result"));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        throw ApiClientError::invalidResponse(label, response.body);
    }
}
}  // namespace detail

Task<void> submit(std::string label, Task<ApiResponse> request) {
    const ApiResponse response = co_await std::move(request);
    if (response.statusCode != 200) {
        throw ApiClientError::status(label, response.statusCode, response.body);
    }
}

}  // namespace kinlo
