#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include "kinlo_components/features/workout/domain/read_only_list.h"
#include "kinlo_runtime/json/strict_json.h"

// Readers of the workout records' nested members, on top of json::ObjectFields.
namespace kinlo::json {

// The required object member `index` decoded by `decode`; a failure inside it is prefixed with the
// member's key ("exercise_data: name: expected a string").
template <class Fields, class Decode>
auto requireRecord(const Fields& fields, std::size_t index, std::string_view key, Decode&& decode) {
    const Element value = fields.require(index);
    try {
        return decode(value);
    } catch (const JsonError& error) {
        throw JsonError(std::string(key) + ": " + error.what());
    }
}

// The array member `index` decoded element by element; empty when absent or null.
template <class Fields, class Decode>
auto listOrEmpty(const Fields& fields, std::size_t index, Decode&& decode)
    -> ReadOnlyList<std::decay_t<decltype(decode(std::declval<Element>()))>> {
    if (!fields.has(index)) return {};
    return fields.decodeArray(index, std::forward<Decode>(decode));
}

}  // namespace kinlo::json
