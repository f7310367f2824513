#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// The host channel's standard method-call encoding: one type-tagged value per message, little endian,
// sizes as a variable-length prefix, and the success and error envelopes of replies.
namespace kinlo {

class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

using EncodableVariant =
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string,
                 std::vector<std::uint8_t>, std::vector<std::int32_t>, std::vector<std::int64_t>,
                 std::vector<double>, EncodableList, EncodableMap>;

// One value of the encoding. Doubles compare by IEEE total order (NaN equals itself, -0.0 differs from
// 0.0), so two values are equal exactly when they encode to the same bytes, and any value can be a map key.
struct EncodableValue : EncodableVariant {
    using EncodableVariant::EncodableVariant;
    using EncodableVariant::operator=;

    EncodableValue() = default;
    // Without this a string literal would pick the bool alternative.
    EncodableValue(const char* text) : EncodableVariant(std::string(text)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(*this); }

    const EncodableVariant& variant() const { return *this; }
    EncodableVariant& variant() { return *this; }

    friend std::strong_ordering operator<=>(const EncodableValue& a, const EncodableValue& b);
    friend bool operator==(const EncodableValue& a, const EncodableValue& b) { return std::is_eq(a <=> b); }
};

struct MethodCall {
    std::string method;
    EncodableValue argument;

    friend bool operator==(const MethodCall&, const MethodCall&) = default;
};

// A decoded reply: `value` on success; `code`, `message` (empty when the host sent null) and `details`
// on error.
struct MethodEnvelope {
    bool success = true;
    EncodableValue value;
    std::string code;
    std::string message;
    EncodableValue details;

    friend bool operator==(const MethodEnvelope&, const MethodEnvelope&) = default;
};

// Decoding refuses nesting deeper than this instead of recursing without bound.
inline constexpr int kMaxCodecDepth = 128;

std::vector<std::uint8_t> encodeValue(const EncodableValue& value);
// The whole buffer must be exactly one value.
EncodableValue decodeValue(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> encodeMethodCall(const MethodCall& call);
MethodCall decodeMethodCall(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> encodeSuccessEnvelope(const EncodableValue& value);
// No `message` is written as null.
std::vector<std::uint8_t> encodeErrorEnvelope(const std::string& code,
                                              const std::optional<std::string>& message,
                                              const EncodableValue& details = {});
MethodEnvelope decodeEnvelope(std::span<const std::uint8_t> bytes);

}  // namespace kinlo
