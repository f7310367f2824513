#include "kinlo_runtime/json/strict_json.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <vector>

namespace kinlo::json {

namespace {

using simdjson::dom::element_type;

[[noreturn]] void fail(std::string_view what, std::string_view problem) {
    std::string text(what);
    if (!text.empty()) text += ": ";
    text += problem;
    throw JsonError(text);
}

[[noreturn]] void expected(std::string_view what, std::string_view type) {
    fail(what, std::string("expected ") + std::string(type));
}

}  // namespace

namespace {

std::unique_ptr<simdjson::dom::parser> parserFor(std::size_t size) {
    auto parser = std::make_unique<simdjson::dom::parser>();
    // allocate() sets the depth limit; later growth keeps it.
    if (auto error = parser->allocate(std::max<std::size_t>(size, 64), Document::kMaxDepth); error) {
        throw JsonError(std::string("invalid JSON: ") + simdjson::error_message(error));
    }
    return parser;
}

}  // namespace

Document Document::parse(std::string_view text) {
    auto parser = parserFor(text.size());
    Element root;
    if (auto error = parser->parse(text.data(), text.size()).get(root); error) {
        throw JsonError(std::string("invalid JSON: ") + simdjson::error_message(error));
    }
    return {std::move(parser), root};
}

Document Document::parseInPlace(const std::string& text) {
    auto parser = parserFor(text.size());
    const bool padded = text.capacity() >= text.size() + simdjson::SIMDJSON_PADDING;
    Element root;
    if (auto error = parser->parse(text.data(), text.size(), !padded).get(root); error) {
        throw JsonError(std::string("invalid JSON: ") + simdjson::error_message(error));
    }
    return {std::move(parser), root};
}

std::string paddedText(std::string_view text) {
    std::string padded;
    padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    padded.assign(text);
    // Written, so that the reader never looks at bytes nobody wrote.
    padded.append(simdjson::SIMDJSON_PADDING, '\0');
    padded.resize(text.size());
    return padded;
}

Document Document::fromJson(const nlohmann::ordered_json& value) {
    return parse(value.dump());
}

std::string_view typeName(Element value) {
    switch (value.type()) {
        case element_type::ARRAY:
            return "an array";
        case element_type::OBJECT:
            return "an object";
        case element_type::INT64:
        case element_type::UINT64:
            return "an integer";
        case element_type::DOUBLE:
            return "a number";
        case element_type::STRING:
            return "a string";
        case element_type::BOOL:
            return "a boolean";
        case element_type::NULL_VALUE:
            return "null";
    }
    return "an unknown value";
}

Object requireObject(Element value, std::string_view what) {
    if (value.type() != element_type::OBJECT) expected(what, "an object");
    return value.get_object().value_unsafe();
}

Array requireArray(Element value, std::string_view what) {
    if (value.type() != element_type::ARRAY) expected(what, "an array");
    return value.get_array().value_unsafe();
}

std::string requireString(Element value, std::string_view what) {
    return std::string(requireStringView(value, what));
}

std::string_view requireStringView(Element value, std::string_view what) {
    std::string_view text;
    if (value.get_string().get(text)) expected(what, "a string");
    return text;
}

std::int64_t requireInt(Element value, std::string_view what) {
    switch (value.type()) {
        case element_type::INT64:
            return value.get_int64().value_unsafe();
        case element_type::UINT64:
            fail(what, "integer out of range");
        default:
            // A number with a fraction or exponent (7.0, 1e3) is not an integer here.
            expected(what, "an integer");
    }
}

double requireDouble(Element value, std::string_view what) {
    switch (value.type()) {
        case element_type::INT64:
            return static_cast<double>(value.get_int64().value_unsafe());
        case element_type::UINT64:
            return static_cast<double>(value.get_uint64().value_unsafe());
        case element_type::DOUBLE:
            return value.get_double().value_unsafe();
        default:
            expected(what, "a number");
    }
}

bool requireBool(Element value, std::string_view what) {
    bool flag = false;
    if (value.get_bool().get(flag)) expected(what, "a boolean");
    return flag;
}

std::optional<Element> member(Object object, std::string_view key) {
    Element value;
    if (object.at_key(key).get(value) || value.is_null()) return std::nullopt;
    return value;
}

Element requireMember(Object object, std::string_view key) {
    auto value = member(object, key);
    if (!value) fail(key, "missing");
    return *value;
}

namespace {
// A member read by `read` when it is there and not null.
template <class Read>
auto optionalMember(Object object, std::string_view key, Read read)
    -> std::optional<decltype(read(std::declval<Element>(), key))> {
    auto value = member(object, key);
    if (!value) return std::nullopt;
    return read(*value, key);
}
}  // namespace

std::string requireString(Object object, std::string_view key) {
    return requireString(requireMember(object, key), key);
}
std::optional<std::string> optionalString(Object object, std::string_view key) {
    return optionalMember(object, key, [](Element e, std::string_view k) { return requireString(e, k); });
}
std::string stringOr(Object object, std::string_view key, std::string fallback) {
    auto value = optionalString(object, key);
    return value ? std::move(*value) : std::move(fallback);
}

std::int64_t requireInt(Object object, std::string_view key) {
    return requireInt(requireMember(object, key), key);
}
std::optional<std::int64_t> optionalInt(Object object, std::string_view key) {
    return optionalMember(object, key, [](Element e, std::string_view k) { return requireInt(e, k); });
}
std::int64_t intOr(Object object, std::string_view key, std::int64_t fallback) {
    return optionalInt(object, key).value_or(fallback);
}

double requireDouble(Object object, std::string_view key) {
    return requireDouble(requireMember(object, key), key);
}
std::optional<double> optionalDouble(Object object, std::string_view key) {
    return optionalMember(object, key, [](Element e, std::string_view k) { return requireDouble(e, k); });
}
double doubleOr(Object object, std::string_view key, double fallback) {
    return optionalDouble(object, key).value_or(fallback);
}

bool requireBool(Object object, std::string_view key) {
    return requireBool(requireMember(object, key), key);
}
std::optional<bool> optionalBool(Object object, std::string_view key) {
    return optionalMember(object, key, [](Element e, std::string_view k) { return requireBool(e, k); });
}
bool boolOr(Object object, std::string_view key, bool fallback) {
    return optionalBool(object, key).value_or(fallback);
}

Object requireObject(Object object, std::string_view key) {
    return requireObject(requireMember(object, key), key);
}
std::optional<Object> optionalObject(Object object, std::string_view key) {
    return optionalMember(object, key, [](Element e, std::string_view k) { return requireObject(e, k); });
}

Array requireArray(Object object, std::string_view key) {
    return requireArray(requireMember(object, key), key);
}
std::optional<Array> optionalArray(Object object, std::string_view key) {
    return optionalMember(object, key, [](Element e, std::string_view k) { return requireArray(e, k); });
}

void rethrowAt(const JsonError& error, std::string_view what, std::size_t index) {
    std::string text(what);
    text += '[';
    text += std::to_string(index);
    text += "]: ";
    text += error.what();
    throw JsonError(text);
}

nlohmann::ordered_json toOrderedJson(Element value) {
    switch (value.type()) {
        case element_type::ARRAY: {
            auto out = nlohmann::ordered_json::array();
            // A named copy: value_unsafe() refers into the temporary result, which a range-for would outlive.
            Array array = value.get_array().value_unsafe();
            for (Element item : array) out.push_back(toOrderedJson(item));
            return out;
        }
        case element_type::OBJECT: {
            auto out = nlohmann::ordered_json::object();
            Object object = value.get_object().value_unsafe();
            // The ordered map's own insert searches every key, which makes a large object quadratic.
            // Members go straight into its vector; a set of the keys seen (views into the document,
            // which outlives this call) keeps the first of duplicate keys, the one member() finds.
            auto& members = static_cast<std::vector<nlohmann::ordered_json::object_t::value_type>&>(
                out.get_ref<nlohmann::ordered_json::object_t&>());
            members.reserve(object.size());
            std::unordered_set<std::string_view> seen;
            seen.reserve(object.size());
            for (auto field : object) {
                if (!seen.insert(field.key).second) continue;
                members.emplace_back(std::string(field.key), toOrderedJson(field.value));
            }
            return out;
        }
        case element_type::INT64:
            return value.get_int64().value_unsafe();
        case element_type::UINT64:
            return value.get_uint64().value_unsafe();
        case element_type::DOUBLE:
            return value.get_double().value_unsafe();
        case element_type::STRING:
            return std::string(value.get_string().value_unsafe());
        case element_type::BOOL:
            return value.get_bool().value_unsafe();
        case element_type::NULL_VALUE:
            return nullptr;
    }
    return nullptr;
}

}  // namespace kinlo::json
