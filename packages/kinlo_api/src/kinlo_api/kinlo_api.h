#pragma once

#include <boost/url/url.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_api/form_encoding.h"
#include "kinlo_runtime/platform/http_transport.h"
#include "kinlo_runtime/task.h"

namespace kinlo {

// A response as the resources read it: the status and the body decoded to UTF-8 text.
struct ApiResponse {
    int statusCode = 0;
    std::string body;
    bool operator==(const ApiResponse&) const = default;
};

// Adds (or replaces) "content-type" with the JSON media type; the body is sent as UTF-8.
std::vector<HttpHeader>& addContentTypeJson(std::vector<HttpHeader>& headers);

// The client of the assessment, prescription and relief resources: one-shot requests under the
// configured base URL, authorised with the API key. Resources keep a reference to it, so it is
// neither copied nor moved; hold it by pointer.
class KinloApi {
public:
    KinloApi(std::string apiKey, std::string baseUrl, HttpTransport& transport);
    KinloApi(const KinloApi&) = delete;
    KinloApi& operator=(const KinloApi&) = delete;

    // `path` begins with "/" and replaces the base URL's path. Parameters, when given, replace
    // its query. The returned task does not refer to this object.
    Task<ApiResponse> get(const std::string& path,
                          const std::optional<QueryParameters>& queryParameters = std::nullopt) const;
    // `jsonBody` is JSON text already encoded by the caller.
    Task<ApiResponse> post(const std::string& path, std::string jsonBody) const;

private:
    std::string requestUrl(const std::string& path,
                           const std::optional<QueryParameters>& queryParameters) const;
    std::vector<HttpHeader> authorizationHeaders() const;
    Task<ApiResponse> send(std::string method, const std::string& path,
                           const std::optional<QueryParameters>& queryParameters, std::string body,
                           bool json) const;

    // Empty when the configured text is not a URI; every request then fails as refused.
    std::optional<boost::urls::url> _base;
    std::string _baseText;
    std::string _apiKey;
    HttpTransport& _transport;
};

}  // namespace kinlo
