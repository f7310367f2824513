#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "http_helpers.h"

namespace kinlo::demo {

// A fixture file that is missing, malformed or inconsistent; the server refuses to start on it.
class FixtureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads `dir`/`name` as JSON.
Json loadFixture(const std::filesystem::path& dir, std::string_view name);

// Accessors for fixture content that name the offending place when the content is not as expected.
const Json& requireMember(const Json& object, std::string_view key, std::string_view where);
const Json& requireArray(const Json& object, std::string_view key, std::string_view where);
std::int64_t requireInt(const Json& object, std::string_view key, std::string_view where);
std::string requireString(const Json& object, std::string_view key, std::string_view where);

}  // namespace kinlo::demo
