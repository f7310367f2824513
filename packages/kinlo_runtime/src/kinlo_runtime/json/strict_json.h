#pragma once

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Typed, strict reading of every JSON text the module receives. An integer field takes only a JSON
// integer (7.0 is refused), a null member counts as missing, and every failure is a JsonError whose
// text starts with the key or path it concerns.
namespace kinlo::json {

using Element = simdjson::dom::element;
using Object = simdjson::dom::object;
using Array = simdjson::dom::array;

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A parsed JSON text. Elements taken from root() stay valid while the document lives (moves included).
class Document {
public:
    // Nesting deeper than this is refused, so hostile input cannot exhaust the stack of a recursive reader.
    static constexpr std::size_t kMaxDepth = 256;

    static Document parse(std::string_view text);
    // As parse, reading `text` where it is when its capacity leaves the reader's padding after it,
    // as paddedText leaves it, so that a large body is not copied once more. `text` must then
    // outlive the document and stay unchanged.
    static Document parseInPlace(const std::string& text);
    // Re-reads a held value through the same strict path as received text.
    static Document fromJson(const nlohmann::ordered_json& value);

    Element root() const { return _root; }

private:
    Document(std::unique_ptr<simdjson::dom::parser> parser, Element root)
        : _parser(std::move(parser)), _root(root) {}

    // On the heap: elements point at the parser's document, which must not move.
    std::unique_ptr<simdjson::dom::parser> _parser;
    Element _root;
};

// A copy of `text` that Document::parseInPlace reads where it is: its capacity leaves the reader's
// padding after the text, written with zeros.
std::string paddedText(std::string_view text);

// "a string", "an integer", ... as used in error texts.
std::string_view typeName(Element value);

// Element readers; `what` names the value in the error text. Leave it empty inside decodeArray, which
// names the element itself ("items[2]: expected a string").
Object requireObject(Element value, std::string_view what);
Array requireArray(Element value, std::string_view what);
std::string requireString(Element value, std::string_view what);
// As requireString, without a copy: the view lives as long as the document.
std::string_view requireStringView(Element value, std::string_view what);
std::int64_t requireInt(Element value, std::string_view what);
double requireDouble(Element value, std::string_view what);
bool requireBool(Element value, std::string_view what);

// The member `key`, or nothing when it is missing or null.
std::optional<Element> member(Object object, std::string_view key);
Element requireMember(Object object, std::string_view key);

std::string requireString(Object object, std::string_view key);
std::optional<std::string> optionalString(Object object, std::string_view key);
std::string stringOr(Object object, std::string_view key, std::string fallback);

std::int64_t requireInt(Object object, std::string_view key);
std::optional<std::int64_t> optionalInt(Object object, std::string_view key);
std::int64_t intOr(Object object, std::string_view key, std::int64_t fallback);

// Integers are accepted and converted.
double requireDouble(Object object, std::string_view key);
std::optional<double> optionalDouble(Object object, std::string_view key);
double doubleOr(Object object, std::string_view key, double fallback);

bool requireBool(Object object, std::string_view key);
std::optional<bool> optionalBool(Object object, std::string_view key);
bool boolOr(Object object, std::string_view key, bool fallback);

// The defaulted readers chosen by the fallback's type: valueOr(obj, "size", 10), valueOr(obj, "name", "").
template <class T>
auto valueOr(Object object, std::string_view key, T fallback) {
    if constexpr (std::is_same_v<T, bool>) {
        return boolOr(object, key, fallback);
    } else if constexpr (std::is_integral_v<T>) {
        return intOr(object, key, fallback);
    } else if constexpr (std::is_floating_point_v<T>) {
        return doubleOr(object, key, fallback);
    } else {
        return stringOr(object, key, std::string(fallback));
    }
}

Object requireObject(Object object, std::string_view key);
std::optional<Object> optionalObject(Object object, std::string_view key);

Array requireArray(Object object, std::string_view key);
std::optional<Array> optionalArray(Object object, std::string_view key);

// Prefixes a failure inside element `index` of `what` with "what[index]: ".
[[noreturn]] void rethrowAt(const JsonError& error, std::string_view what, std::size_t index);

// Decodes every element with `decode(Element)`; a failure names the element's index.
template <class Decode>
auto decodeArray(Array array, std::string_view what, Decode&& decode) {
    using T = std::decay_t<decltype(decode(std::declval<Element>()))>;
    std::vector<T> out;
    out.reserve(array.size());
    std::size_t index = 0;
    for (Element element : array) {
        try {
            out.push_back(decode(element));
        } catch (const JsonError& error) {
            rethrowAt(error, what, index);
        }
        ++index;
    }
    return out;
}

// The member `key` decoded element by element; required, or an empty list when missing or null.
template <class Decode>
auto decodeArrayMember(Object object, std::string_view key, Decode&& decode) {
    return decodeArray(requireArray(object, key), key, std::forward<Decode>(decode));
}
template <class Decode>
auto decodeArrayMemberOrEmpty(Object object, std::string_view key, Decode&& decode) {
    using T = std::decay_t<decltype(decode(std::declval<Element>()))>;
    auto array = optionalArray(object, key);
    if (!array) return std::vector<T>{};
    return decodeArray(*array, key, std::forward<Decode>(decode));
}

// The value as the module holds it: objects keep their keys in document order.
nlohmann::ordered_json toOrderedJson(Element value);

}  // namespace kinlo::json
