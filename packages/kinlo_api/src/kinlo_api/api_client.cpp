#include "kinlo_api/api_client.h"

#include <algorithm>
#include <utility>

#include "kinlo_api/body_text.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

namespace {

// JSON is UTF-8 unless the answer names another charset.
Task<std::string> fetchText(HttpTransport& transport, HttpRequest request) {
    // The default headers carry the host's key: checked here too, whatever transport is beneath.
    requireSendable(request);
    const std::string url = request.url;
    const HttpResponse response = co_await transport.send(std::move(request));
    std::string text = decodeBodyText(response.body, response.contentType, kUtf8);
    if (response.status < 200 || response.status > 299) {
        throw HttpClientError(response.status, url, text);
    }
    co_return text;
}

std::string collapseSlashes(const std::string& url) {
    const std::size_t schemeEnd = url.find("://");
    const std::size_t from = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    const std::size_t queryStart = std::min(url.find_first_of("?#", from), url.size());
    std::string out = url.substr(0, from);
    for (std::size_t i = from; i < queryStart; ++i) {
        if (url[i] == '/' && !out.empty() && out.back() == '/' && out.size() > from) continue;
        out += url[i];
    }
    out += url.substr(queryStart);
    return out;
}

// A refusal's body is read only for its reason: anything else in it, or a body that is not an
// envelope, leaves none.
std::optional<std::string> envelopeReason(const std::string& body) {
    try {
        const json::Document document = json::Document::parse(body);
        return json::optionalString(json::requireObject(document.root(), "response"), "error_message");
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

}  // namespace

HttpClientError::HttpClientError(int status, std::string url, const std::string& body)
    : HttpClientError(status, std::move(url), body, envelopeReason(body)) {}

HttpClientError::HttpClientError(int status, std::string url, std::string body,
                                 std::optional<std::string> errorMessage)
    : std::runtime_error("GET " + url + " returned status " + std::to_string(status) +
                         (errorMessage ? ": " + *errorMessage : std::string())),
      _status(status),
      _url(std::move(url)),
      _body(std::move(body)),
      _errorMessage(std::move(errorMessage)) {}

HttpClient::HttpClient(std::string baseUrl, std::vector<HttpHeader> defaultHeaders,
                       HttpTransport& transport)
    : _baseUrl(std::move(baseUrl)), _defaultHeaders(std::move(defaultHeaders)), _transport(&transport) {}

Task<std::string> HttpClient::get(const std::string& path,
                                  const std::optional<QueryParameters>& queryParameters) const {
    return fetchText(*_transport, HttpRequest{"GET", requestUrl(path, queryParameters), _defaultHeaders, {}});
}

std::string HttpClient::requestUrl(const std::string& path,
                                   const std::optional<QueryParameters>& queryParameters) const {
    std::string url = collapseSlashes(_baseUrl + path);
    if (queryParameters && !queryParameters->empty()) {
        url += url.find('?') == std::string::npos ? '?' : '&';
        url += formEncodeQuery(*queryParameters);
    }
    return url;
}

HttpClient makeHttpClient(const std::string& apiKey, const std::string& apiBaseUrl,
                          HttpTransport& transport) {
    return HttpClient(apiBaseUrl, {{"authorization", "Apikey " + apiKey}}, transport);
}

ApiClient::ApiClient(ReadKeys readKeys, HttpTransport& transport)
    : _readKeys(std::move(readKeys)), _transport(&transport) {}

HttpClient ApiClient::init() const {
    const ApiClientKeys keys = _readKeys();
    return makeHttpClient(keys.apiKey, keys.apiBaseUrl, *_transport);
}

}  // namespace kinlo
