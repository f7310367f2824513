#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kinlo {

// Query parameters in the order they are sent.
using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// One component in application/x-www-form-urlencoded form: unreserved characters stay, a space
// becomes "+", every other byte (the "+", "=" and "&" included) is percent-encoded.
std::string formEncode(std::string_view text);

// "key=value&key=value", each key and value form-encoded; empty for no parameters.
std::string formEncodeQuery(const QueryParameters& parameters);

}  // namespace kinlo
