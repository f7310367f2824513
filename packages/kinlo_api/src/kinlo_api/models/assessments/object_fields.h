#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "kinlo_runtime/json/strict_json.h"

namespace kinlo::json {

// The members of a record's listed keys, found in one pass over the object instead of one search
// per key (catalogue bodies hold thousands of records). As with member(): the first occurrence of a
// key counts, a null member is absent, and unlisted keys are ignored.
template <std::size_t N>
class ObjectFields {
public:
    ObjectFields(Object object, const std::array<std::string_view, N>& keys) : _keys(keys) {
        std::array<bool, N> seen{};
        // Backends write the keys in one order: the key after the last match is tried first.
        std::size_t hint = 0;
        for (auto field : object) {
            const std::string_view key = field.key;
            // Wrapped by a compare, not a division: this loop runs for every member of every record.
            for (std::size_t step = 0, i = hint; step < N; ++step, i = i + 1 == N ? 0 : i + 1) {
                if (seen[i] || !sameKey(_keys[i], key)) continue;
                seen[i] = true;
                if (!field.value.is_null()) {
                    _values[i] = field.value;
                    _present[i] = true;
                }
                hint = i + 1 == N ? 0 : i + 1;
                break;
            }
        }
    }

    bool has(std::size_t i) const { return _present[i]; }
    Element require(std::size_t i) const {
        if (!_present[i]) throw JsonError(std::string(_keys[i]) + ": missing");
        return _values[i];
    }

    std::string requireString(std::size_t i) const { return json::requireString(require(i), _keys[i]); }
    std::string stringOr(std::size_t i, std::string fallback) const {
        return _present[i] ? json::requireString(_values[i], _keys[i]) : std::move(fallback);
    }
    std::optional<std::string> optionalString(std::size_t i) const {
        if (!_present[i]) return std::nullopt;
        return json::requireString(_values[i], _keys[i]);
    }
    // The checks of requireString and stringOr for a text the caller does not keep.
    void checkString(std::size_t i) const { json::requireStringView(require(i), _keys[i]); }
    void checkStringOrNull(std::size_t i) const {
        if (_present[i]) json::requireStringView(_values[i], _keys[i]);
    }
    std::int64_t requireInt(std::size_t i) const { return json::requireInt(require(i), _keys[i]); }
    std::optional<std::int64_t> optionalInt(std::size_t i) const {
        if (!_present[i]) return std::nullopt;
        return json::requireInt(_values[i], _keys[i]);
    }
    std::int64_t intOr(std::size_t i, std::int64_t fallback) const { return optionalInt(i).value_or(fallback); }
    bool requireBool(std::size_t i) const { return json::requireBool(require(i), _keys[i]); }
    // As json::decodeArray, building each element where it is stored instead of moving it there
    // (a catalogue holds thousands of nested values).
    template <class Decode>
    auto decodeArray(std::size_t i, Decode&& decode) const {
        using T = std::decay_t<decltype(decode(std::declval<Element>()))>;
        const Array array = json::requireArray(require(i), _keys[i]);
        std::vector<T> out;
        out.reserve(array.size());
        std::size_t index = 0;
        for (Element element : array) {
            try {
                out.emplace_back(Decoded<T, Decode>{decode, element});
            } catch (const JsonError& error) {
                rethrowAt(error, _keys[i], index);
            }
            ++index;
        }
        return out;
    }

    // The checks of decodeArray(i, decode), with `check` failing where `decode` would.
    template <class Check>
    void checkArray(std::size_t i, Check&& check) const {
        const Array array = json::requireArray(require(i), _keys[i]);
        std::size_t index = 0;
        for (Element element : array) {
            try {
                check(element);
            } catch (const JsonError& error) {
                rethrowAt(error, _keys[i], index);
            }
            ++index;
        }
    }

private:
    // Converts to the decoded value as a prvalue, so that emplace_back constructs it in place.
    template <class T, class Decode>
    struct Decoded {
        Decode& decode;
        Element element;
        operator T() const { return decode(element); }  // NOLINT(google-explicit-constructor)
    };

    // Keys are short: word-sized loads inline beat a call to memcmp for each field, and a loop over
    // bytes alike. Every load stays inside both texts (the last word overlaps the one before).
    static bool sameKey(std::string_view a, std::string_view b) {
        const std::size_t n = a.size();
        if (n != b.size()) return false;
        if (n >= 8) {
            for (std::size_t i = 0; i + 8 < n; i += 8) {
                if (word<std::uint64_t>(a, i) != word<std::uint64_t>(b, i)) return false;
            }
            return word<std::uint64_t>(a, n - 8) == word<std::uint64_t>(b, n - 8);
        }
        if (n >= 4) return word<std::uint32_t>(a, 0) == word<std::uint32_t>(b, 0) &&
                           word<std::uint32_t>(a, n - 4) == word<std::uint32_t>(b, n - 4);
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    template <class Word>
    static Word word(std::string_view text, std::size_t at) {
        Word value;
        std::memcpy(&value, text.data() + at, sizeof value);
        return value;
    }

    const std::array<std::string_view, N>& _keys;
    std::array<Element, N> _values{};
    std::array<bool, N> _present{};
};

}  // namespace kinlo::json
