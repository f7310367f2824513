#include "kinlo_runtime/channel/method_codec.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <limits>

namespace kinlo {

namespace {

enum Tag : std::uint8_t {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kFloat64 = 6,
    kString = 7,
    kUint8List = 8,
    kInt32List = 9,
    kInt64List = 10,
    kFloat64List = 11,
    kList = 12,
    kMap = 13,
};

enum EnvelopeKind : std::uint8_t { kSuccess = 0, kError = 1 };

std::strong_ordering compareDoubles(double a, double b) {
    return std::strong_order(a, b);
}

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

bool validUtf8(std::string_view text) {
    return simdjson::validate_utf8(text.data(), text.size());
}

class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : _out(out) {}

    void byte(std::uint8_t value) { _out.push_back(value); }

    template <class T>
    void little(T value) {
        auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            _out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }

    void size(std::size_t count) {
        if (count < 254) {
            byte(static_cast<std::uint8_t>(count));
        } else if (count <= 0xffff) {
            byte(254);
            little(static_cast<std::uint16_t>(count));
        } else if (count <= 0xffffffffu) {
            byte(255);
            little(static_cast<std::uint32_t>(count));
        } else {
            throw CodecError("value too large to encode: " + std::to_string(count) + " elements");
        }
    }

    // Alignment is relative to the start of the message.
    void align(std::size_t to) {
        while (_out.size() % to != 0) _out.push_back(0);
    }

    void value(const EncodableValue& value, int depth) {
        if (depth > kMaxCodecDepth)
            throw CodecError("value nested deeper than " + std::to_string(kMaxCodecDepth));
        std::visit(Overloaded{
                       [&](std::monostate) { byte(kNull); },
                       [&](bool flag) { byte(flag ? kTrue : kFalse); },
                       [&](std::int32_t number) {
                           byte(kInt32);
                           little(number);
                       },
                       [&](std::int64_t number) {
                           byte(kInt64);
                           little(number);
                       },
                       [&](double number) {
                           byte(kFloat64);
                           align(8);
                           little(std::bit_cast<std::uint64_t>(number));
                       },
                       [&](const std::string& text) {
                           if (!validUtf8(text)) throw CodecError("string is not valid UTF-8");
                           byte(kString);
                           size(text.size());
                           _out.insert(_out.end(), text.begin(), text.end());
                       },
                       [&](const std::vector<std::uint8_t>& list) {
                           byte(kUint8List);
                           size(list.size());
                           _out.insert(_out.end(), list.begin(), list.end());
                       },
                       [&](const std::vector<std::int32_t>& list) {
                           byte(kInt32List);
                           size(list.size());
                           align(4);
                           for (auto item : list) little(item);
                       },
                       [&](const std::vector<std::int64_t>& list) {
                           byte(kInt64List);
                           size(list.size());
                           align(8);
                           for (auto item : list) little(item);
                       },
                       [&](const std::vector<double>& list) {
                           byte(kFloat64List);
                           size(list.size());
                           align(8);
                           for (auto item : list) little(std::bit_cast<std::uint64_t>(item));
                       },
                       [&](const EncodableList& list) {
                           byte(kList);
                           size(list.size());
                           for (const auto& item : list) this->value(item, depth + 1);
                       },
                       [&](const EncodableMap& map) {
                           byte(kMap);
                           size(map.size());
                           for (const auto& [key, item] : map) {
                               this->value(key, depth + 1);
                               this->value(item, depth + 1);
                           }
                       },
                   },
                   value.variant());
    }

private:
    std::vector<std::uint8_t>& _out;
};

// Every read is bounds-checked before it happens; a count is checked against the bytes left before
// anything is allocated for it, so a forged size cannot make the decoder reserve gigabytes.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : _bytes(bytes) {}

    std::size_t remaining() const { return _bytes.size() - _pos; }

    void need(std::uint64_t count) const {
        if (count > remaining()) {
            throw CodecError("truncated message: needs " + std::to_string(count) + " bytes at offset " +
                             std::to_string(_pos) + ", " + std::to_string(remaining()) + " left");
        }
    }

    std::uint8_t byte() {
        need(1);
        return _bytes[_pos++];
    }

    template <class T>
    T little() {
        need(sizeof(T));
        std::make_unsigned_t<T> bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bits |= static_cast<std::make_unsigned_t<T>>(_bytes[_pos + i]) << (8 * i);
        }
        _pos += sizeof(T);
        return static_cast<T>(bits);
    }

    std::size_t size() {
        auto first = byte();
        if (first < 254) return first;
        if (first == 254) return little<std::uint16_t>();
        return little<std::uint32_t>();
    }

    void align(std::size_t to) {
        std::size_t padding = (to - _pos % to) % to;
        need(padding);
        _pos += padding;
    }

    template <class T>
    std::vector<T> fixedList(std::size_t alignment) {
        auto count = size();
        align(alignment);
        need(static_cast<std::uint64_t>(count) * sizeof(T));
        std::vector<T> list;
        list.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            if constexpr (std::is_same_v<T, double>) {
                list.push_back(std::bit_cast<double>(little<std::uint64_t>()));
            } else {
                list.push_back(little<T>());
            }
        }
        return list;
    }

    std::string string() {
        auto length = size();
        need(length);
        std::string text(reinterpret_cast<const char*>(_bytes.data() + _pos), length);
        if (!validUtf8(text))
            throw CodecError("string at offset " + std::to_string(_pos) + " is not valid UTF-8");
        _pos += length;
        return text;
    }

    EncodableValue value(int depth = 1) {
        if (depth > kMaxCodecDepth)
            throw CodecError("value nested deeper than " + std::to_string(kMaxCodecDepth));
        auto at = _pos;
        switch (byte()) {
            case kNull:
                return {};
            case kTrue:
                return true;
            case kFalse:
                return false;
            case kInt32:
                return little<std::int32_t>();
            case kInt64:
                return little<std::int64_t>();
            case kFloat64:
                align(8);
                return std::bit_cast<double>(little<std::uint64_t>());
            case kString:
                return string();
            case kUint8List: {
                auto count = size();
                need(count);
                const auto bytes = _bytes.subspan(_pos, count);
                std::vector<std::uint8_t> list(bytes.begin(), bytes.end());
                _pos += count;
                return list;
            }
            case kInt32List:
                return fixedList<std::int32_t>(4);
            case kInt64List:
                return fixedList<std::int64_t>(8);
            case kFloat64List:
                return fixedList<double>(8);
            case kList: {
                auto count = size();
                need(count);  // each element takes at least one byte
                EncodableList list;
                list.reserve(count);
                for (std::size_t i = 0; i < count; ++i) list.push_back(value(depth + 1));
                return list;
            }
            case kMap: {
                auto count = size();
                need(static_cast<std::uint64_t>(count) * 2);
                EncodableMap map;
                for (std::size_t i = 0; i < count; ++i) {
                    auto keyAt = _pos;
                    auto key = value(depth + 1);
                    auto item = value(depth + 1);
                    if (!map.emplace(std::move(key), std::move(item)).second) {
                        throw CodecError("duplicate map key at offset " + std::to_string(keyAt));
                    }
                }
                return map;
            }
            default:
                throw CodecError("unknown type tag " + std::to_string(_bytes[at]) + " at offset " +
                                 std::to_string(at));
        }
    }

    void end() const {
        if (remaining() != 0) {
            throw CodecError(std::to_string(remaining()) + " trailing bytes at offset " +
                             std::to_string(_pos));
        }
    }

private:
    std::span<const std::uint8_t> _bytes;
    std::size_t _pos = 0;
};

}  // namespace

std::strong_ordering operator<=>(const EncodableValue& a, const EncodableValue& b) {
    if (a.index() != b.index()) return a.index() <=> b.index();
    return std::visit(
        [&b](const auto& left) -> std::strong_ordering {
            using T = std::decay_t<decltype(left)>;
            const auto& right = std::get<T>(b.variant());
            if constexpr (std::is_same_v<T, std::monostate>) {
                return std::strong_ordering::equal;
            } else if constexpr (std::is_same_v<T, double>) {
                return compareDoubles(left, right);
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                return std::lexicographical_compare_three_way(left.begin(), left.end(), right.begin(),
                                                              right.end(), compareDoubles);
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                return std::lexicographical_compare_three_way(
                    left.begin(), left.end(), right.begin(), right.end(),
                    [](const auto& x, const auto& y) -> std::strong_ordering {
                        if (auto order = x.first <=> y.first; std::is_neq(order)) return order;
                        return x.second <=> y.second;
                    });
            } else {
                return left <=> right;
            }
        },
        a.variant());
}

std::vector<std::uint8_t> encodeValue(const EncodableValue& value) {
    std::vector<std::uint8_t> out;
    Writer(out).value(value, 1);
    return out;
}

EncodableValue decodeValue(std::span<const std::uint8_t> bytes) {
    Reader reader(bytes);
    auto value = reader.value();
    reader.end();
    return value;
}

std::vector<std::uint8_t> encodeMethodCall(const MethodCall& call) {
    std::vector<std::uint8_t> out;
    Writer writer(out);
    writer.value(EncodableValue(call.method), 1);
    writer.value(call.argument, 1);
    return out;
}

MethodCall decodeMethodCall(std::span<const std::uint8_t> bytes) {
    Reader reader(bytes);
    auto method = reader.value();
    auto* name = std::get_if<std::string>(&method.variant());
    if (name == nullptr) throw CodecError("method name is not a string");
    MethodCall call{std::move(*name), reader.value()};
    reader.end();
    return call;
}

std::vector<std::uint8_t> encodeSuccessEnvelope(const EncodableValue& value) {
    std::vector<std::uint8_t> out;
    Writer writer(out);
    writer.byte(kSuccess);
    writer.value(value, 1);
    return out;
}

std::vector<std::uint8_t> encodeErrorEnvelope(const std::string& code,
                                              const std::optional<std::string>& message,
                                              const EncodableValue& details) {
    std::vector<std::uint8_t> out;
    Writer writer(out);
    writer.byte(kError);
    writer.value(EncodableValue(code), 1);
    writer.value(message ? EncodableValue(*message) : EncodableValue(), 1);
    writer.value(details, 1);
    return out;
}

MethodEnvelope decodeEnvelope(std::span<const std::uint8_t> bytes) {
    Reader reader(bytes);
    MethodEnvelope envelope;
    switch (auto kind = reader.byte()) {
        case kSuccess:
            envelope.value = reader.value();
            break;
        case kError: {
            envelope.success = false;
            auto code = reader.value();
            auto* codeText = std::get_if<std::string>(&code.variant());
            if (codeText == nullptr) throw CodecError("error code is not a string");
            envelope.code = std::move(*codeText);
            auto message = reader.value();
            if (auto* text = std::get_if<std::string>(&message.variant())) {
                envelope.message = std::move(*text);
            } else if (!message.isNull()) {
                throw CodecError("error message is neither a string nor null");
            }
            envelope.details = reader.value();
            break;
        }
        default:
            throw CodecError("unknown envelope kind " + std::to_string(kind));
    }
    reader.end();
    return envelope;
}

}  // namespace kinlo
