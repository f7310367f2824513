#pragma once

#include <stdexcept>
#include <string>

namespace kinlo {

// The failure of a `KinloApi` resource operation; its text is the cause alone.
class ApiClientError : public std::runtime_error {
public:
    explicit ApiClientError(const std::string& cause) : std::runtime_error(cause) {}

    std::string cause() const { return what(); }

    static ApiClientError invalidResponse(const std::string& label, const std::string& body) {
        return ApiClientError(label + " returned invalid response \"" + body + "\"");
    }

    static ApiClientError status(const std::string& label, int statusCode, const std::string& body) {
        return ApiClientError(label + " returned status " + std::to_string(statusCode) +
                              " with the following response: \"" + body + "\"");
    }
};

}  // namespace kinlo
