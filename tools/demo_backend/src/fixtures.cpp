/*
 * Turns sample content files into JSON and checks their shape, so that bad content surfaces as a
 * FixtureError naming the place. The typed accessors go through requireMember, which rejects a
 * non-object and then a missing key, before each adds its own type check.
 */
#include "fixtures.h"

#include <fstream>
#include <sstream>

namespace kinlo::demo {

Json loadFixture(const std::filesystem::path& dir, std::string_view name) {
    const auto file = dir / name;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw FixtureError("cannot read fixture " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    try {
        return Json::parse(text.str());
    } catch (const Json::parse_error& error) {
        throw FixtureError("fixture " + file.string() + " is not valid JSON: " + error.what());
    }
}

// The result refers into `object`, so the caller must keep that document alive and unmodified
// while using it. The same holds for requireArray.
const Json& requireMember(const Json& object, std::string_view key, std::string_view where) {
    if (!object.is_object()) throw FixtureError(std::string(where) + " is not an object");
    const auto found = object.find(key);
    if (found == object.end())
        throw FixtureError(std::string(where) + " has no \"" + std::string(key) + "\"");
    return *found;
}

const Json& requireArray(const Json& object, std::string_view key, std::string_view where) {
    const Json& value = requireMember(object, key, where);
    if (!value.is_array()) {
        throw FixtureError(std::string(where) + ": \"" + std::string(key) + "\" is not an array");
    }
    return value;
}

std::int64_t requireInt(const Json& object, std::string_view key, std::string_view where) {
    const Json& value = requireMember(object, key, where);
    // A number written as 3 passes, while 3.0 is parsed as floating point and refused, so no value
    // is silently truncated.
    if (!value.is_number_integer()) {
        throw FixtureError(std::string(where) + ": \"" + std::string(key) + "\" is not an integer");
    }
    return value.get<std::int64_t>();
}

std::string requireString(const Json& object, std::string_view key, std::string_view where) {
    const Json& value = requireMember(object, key, where);
    if (!value.is_string()) {
        throw FixtureError(std::string(where) + ": \"" + std::string(key) + "\" is not a string");
    }
    return value.get<std::string>();
}

}  // namespace kinlo::demo
