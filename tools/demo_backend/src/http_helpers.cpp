/*
 * Sits between HTTP and JSON: ids, queries and bodies are decoded on the way in, and two answer
 * envelopes, both written by sendJson, are built on the way out. Bad client input is reported
 * through an empty optional or an error text, not an exception. Links in the content pass through
 * withBaseUrl, which fills their placeholder with an address chosen per request.
 */
#include "http_helpers.h"

#include <charconv>

namespace kinlo::demo {

namespace {

constexpr std::string_view kBasePlaceholder = "{base}";

bool isWildcard(const std::string& host) {
    return host.empty() || host == "0.0.0.0" || host == "::";
}

// Gives -1 for a character that is no hex digit, so callers must test the result before computing
// with it.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding: "+" is a space and "%XY" a byte; a malformed escape is kept as written.
std::string formDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // For example "%41" becomes 4 * 16 + 1 = 65, the letter A. The index then skips both
            // digits, and the loop's own step passes the "%".
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

void replaceBase(Json& value, std::string_view baseUrl) {
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        // The search resumes behind the inserted text, so a base URL that itself held the
        // placeholder could not make this loop endless.
        for (auto at = text.find(kBasePlaceholder); at != std::string::npos;
             at = text.find(kBasePlaceholder, at + baseUrl.size())) {
            text.replace(at, kBasePlaceholder.size(), baseUrl);
        }
    } else if (value.is_structured()) {
        // Iterating an object visits its values, so placeholders in keys stay untouched.
        for (auto& element : value) replaceBase(element, baseUrl);
    }
}

}  // namespace

std::string ServerContext::baseUrl() const {
    const std::string host = _host.find(':') != std::string::npos ? "[" + _host + "]" : _host;
    return "http://" + host + ":" + std::to_string(_port);
}

std::string ServerContext::baseUrlFor(const httplib::Request& request) const {
    // A wildcard address is no usable destination for a link, so the name the client itself used
    // is echoed back. Without a Host header the bound address is used after all.
    if (isWildcard(_host) && request.has_header("Host")) return "http://" + request.get_header_value("Host");
    return baseUrl();
}

// Works on its own copy, so stored content keeps its placeholders for later requests that arrive
// under another host name.
Json withBaseUrl(Json value, std::string_view baseUrl) {
    replaceBase(value, baseUrl);
    return value;
}

void sendJson(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    // Recorded requests may hold bytes that are not UTF-8; they are replaced rather than failing the answer.
    response.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace),
                         "application/json; charset=utf-8");
}

void sendResult(httplib::Response& response, Json result) {
    sendJson(response, 200, Json{{"result", std::move(result)}});
}

void sendResultError(httplib::Response& response, int status, const std::string& message) {
    sendJson(response, status, Json{{"result", nullptr}, {"error_message", message}});
}

void sendSuccess(httplib::Response& response, Json result) {
    sendJson(response, 200,
             Json{{"success", true}, {"result", std::move(result)}, {"error_message", nullptr}});
}

void sendFailure(httplib::Response& response, int status, const std::string& message) {
    sendJson(response, status, Json{{"success", false}, {"result", nullptr}, {"error_message", message}});
}

std::optional<std::int64_t> parseId(std::string_view text) {
    // Eighteen digits always fit in 64 signed bits, so longer text is refused before parsing, even
    // if it is only leading zeros.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // from_chars stops at the first non-digit, so "12a" yields 12 but is refused because the end
    // was not reached. It also accepts a minus sign, hence the separate test.
    if (error != std::errc{} || end != text.data() + text.size() || text.front() == '-') return std::nullopt;
    return id;
}

std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view target) {
    std::vector<std::pair<std::string, std::string>> query;
    const auto mark = target.find('?');
    if (mark == std::string_view::npos) return query;
    std::string_view rest = target.substr(mark + 1);
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        // Traced on "a=1&&b": the pair "a=1" is stored, the empty pair is skipped, and "b" is
        // stored with an empty value.
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        if (pair.empty()) continue;
        // Splitting comes before decoding, so an encoded "%26" or "%3D" stays part of the data
        // instead of acting as a separator.
        const auto eq = pair.find('=');
        if (eq == std::string_view::npos) {
            query.emplace_back(formDecode(pair), "");
        } else {
            query.emplace_back(formDecode(pair.substr(0, eq)), formDecode(pair.substr(eq + 1)));
        }
    }
    return query;
}

std::optional<std::string> userIdOf(const httplib::Request& request) {
    for (const auto& [key, value] : parseQuery(request.target)) {
        // The first non-empty value wins: "user_id=&user_id=7" gives "7".
        if (key == "user_id" && !value.empty()) return value;
    }
    return std::nullopt;
}

JsonBody readJsonBody(const httplib::Request& request) {
    const std::string type = request.get_header_value("Content-Type");
    // Only the prefix is compared, so parameters such as "; charset=utf-8" are accepted. A request
    // without the header is refused.
    if (type.rfind("application/json", 0) != 0) {
        return {Json(), "expected content-type application/json, got \"" + type + "\""};
    }
    // The last argument turns exceptions off; a syntax error comes back as a discarded value
    // instead.
    Json value = Json::parse(request.body, nullptr, false);
    if (value.is_discarded()) return {Json(), "body is not valid JSON"};
    return {std::move(value), ""};
}

const Json* findById(const Json& array, std::int64_t id) {
    if (!array.is_array()) return nullptr;
    for (const auto& element : array) {
        // On an element that is not an object, find returns end(), so such elements are passed
        // over. The returned pointer stays valid only while `array` is unchanged.
        const auto found = element.find("id");
        if (found != element.end() && found->is_number_integer() && found->get<std::int64_t>() == id) {
            return &element;
        }
    }
    return nullptr;
}

}  // namespace kinlo::demo
