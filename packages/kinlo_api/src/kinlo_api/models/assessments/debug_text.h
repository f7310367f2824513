#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Pieces of the records' debug texts: "Name(field: value, ...)", texts quoted, none as null.
namespace kinlo::debug_text {

inline std::string quoted(const std::string& text) {
    return nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
inline std::string of(std::int64_t value) { return std::to_string(value); }
inline std::string of(bool value) { return value ? "true" : "false"; }
inline std::string of(const std::string& text) { return quoted(text); }
inline std::string of(const std::optional<std::int64_t>& value) { return value ? of(*value) : "null"; }
inline std::string of(const std::optional<std::string>& value) { return value ? of(*value) : "null"; }

template <class T>
std::string of(const std::vector<T>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        if constexpr (requires { items[i].toString(); }) {
            out += items[i].toString();
        } else {
            out += of(items[i]);
        }
    }
    return out + "]";
}

}  // namespace kinlo::debug_text
