#include "kinlo_api/kinlo_api.h"

#include <boost/url/parse.hpp>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "kinlo_api/body_text.h"

namespace kinlo {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lowerA = static_cast<char>(std::tolower(static_cast<unsigned char>(a[i])));
        const auto lowerB = static_cast<char>(std::tolower(static_cast<unsigned char>(b[i])));
        if (lowerA != lowerB) return false;
    }
    return true;
}

Task<ApiResponse> exchange(HttpTransport& transport, HttpRequest request) {
    const HttpResponse response = co_await transport.send(std::move(request));
    co_return ApiResponse{response.status, decodeBodyText(response.body, response.contentType)};
}

Task<ApiResponse> failed(std::exception_ptr error) {
    std::rethrow_exception(error);
    co_return ApiResponse{};
}

}  // namespace

std::vector<HttpHeader>& addContentTypeJson(std::vector<HttpHeader>& headers) {
    std::erase_if(headers, [](const HttpHeader& h) { return sameName(h.name, "content-type"); });
    headers.push_back({"content-type", "application/json; charset=utf-8"});
    return headers;
}

KinloApi::KinloApi(std::string apiKey, std::string baseUrl, HttpTransport& transport)
    : _baseText(std::move(baseUrl)), _apiKey(std::move(apiKey)), _transport(transport) {
    if (auto parsed = boost::urls::parse_uri_reference(_baseText)) _base.emplace(*parsed);
}

Task<ApiResponse> KinloApi::get(const std::string& path,
                                const std::optional<QueryParameters>& queryParameters) const {
    return send("GET", path, queryParameters, {}, false);
}

Task<ApiResponse> KinloApi::post(const std::string& path, std::string jsonBody) const {
    return send("POST", path, std::nullopt, std::move(jsonBody), true);
}

Task<ApiResponse> KinloApi::send(std::string method, const std::string& path,
                                 const std::optional<QueryParameters>& queryParameters, std::string body,
                                 bool json) const {
    // Everything the request needs is copied now: the task may outlive this client.
    HttpRequest request;
    try {
        request = HttpRequest{std::move(method), requestUrl(path, queryParameters),
                              authorizationHeaders(), std::move(body)};
        if (json) addContentTypeJson(request.headers);
        // The key is the host's text: checked here too, whatever transport is beneath.
        requireSendable(request);
    } catch (...) {
        return failed(std::current_exception());
    }
    return exchange(_transport, std::move(request));
}

std::string KinloApi::requestUrl(const std::string& path,
                                 const std::optional<QueryParameters>& queryParameters) const {
    if (path.empty() || path.front() != '/') {
        throw std::invalid_argument(R"(request path ")" + path + R"(" does not begin with "/")");
    }
    if (!_base) throw HttpTransportError("invalid base URL \"" + _baseText + "\"");
    boost::urls::url url = *_base;
    url.set_path(path);
    if (queryParameters) {
        // Encoded by hand: 1.81's params() leaves "+" and "=" in values unescaped.
        if (queryParameters->empty()) {
            url.remove_query();
        } else {
            url.set_encoded_query(formEncodeQuery(*queryParameters));
        }
    }
    url.remove_fragment();
    return std::string(url.buffer());
}

std::vector<HttpHeader> KinloApi::authorizationHeaders() const {
    return {{"Authorization", "Apikey " + _apiKey}};
}

}  // namespace kinlo
