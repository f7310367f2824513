#include "kinlo_components/utils/helpers.h"

#include <cstdint>

#include "kinlo_components/utils/extensions.h"

namespace kinlo {

namespace {

void appendSidePieces(std::vector<TextPiece>& pieces, std::string_view side, const TextStyle& normalStyle,
                      const TextStyle& sideStyle) {
    pieces.push_back({" " + std::string(side), sideStyle});
    pieces.push_back({" Side", normalStyle});
}

// Null counts as missing, as in the host's own reading of these objects.
const nlohmann::ordered_json* member(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// For error texts: the value's kind (a host string need not even be printable).
std::string shown(const nlohmann::ordered_json& value) {
    return value.is_number_integer() ? value.dump() : std::string(value.type_name());
}

int fontWeight(const nlohmann::ordered_json& weight) {
    // Parsed non-negative numbers are held unsigned, and may not fit a signed integer.
    if (weight.is_number_unsigned() && weight.get<std::uint64_t>() > 900) return 400;
    const auto number = weight.get<std::int64_t>();
    return number >= 100 && number <= 900 && number % 100 == 0 ? static_cast<int>(number) : 400;
}

}  // namespace

std::vector<TextPiece> generateListText(std::string_view side, bool appendSideWithoutPlaceholder,
                                        const TextStyle& normalStyle, const TextStyle& sideStyle,
                                        std::string_view question) {
    std::vector<TextPiece> pieces;
    if (question.find("{side}") != std::string_view::npos) {
        // Every placeholder is replaced and the text between them kept, so a question that names
        // the side twice loses none of its words.
        std::string rest(question);
        while (!rest.empty()) {
            std::vector<std::string> parts = controlledSplit(rest);
            if (!parts.front().empty()) pieces.push_back({std::move(parts.front()), normalStyle});
            if (parts.size() == 1) break;
            appendSidePieces(pieces, side, normalStyle, sideStyle);
            rest = std::move(parts.back());
        }
        return pieces;
    }
    pieces.push_back({std::string(question), normalStyle});
    if (appendSideWithoutPlaceholder) appendSidePieces(pieces, side, normalStyle, sideStyle);
    return pieces;
}

std::string addBreakLinesToList(const std::vector<std::string>& texts) {
    if (texts.empty()) return "None";
    std::string result = texts.front();
    for (std::size_t i = 1; i < texts.size(); ++i) result += "\n" + texts[i];
    return result;
}

TextStyle getTextStyle(const nlohmann::ordered_json& value) {
    if (!value.is_object()) throw FormatError("text style: expected an object, got " + shown(value));
    TextStyle style;

    if (const auto* weight = member(value, "weight")) {
        if (!weight->is_number_integer()) {
            throw FormatError("text style: \"weight\" must be an integer, got " + shown(*weight));
        }
        style.weight = fontWeight(*weight);
    }

    if (const auto* size = member(value, "size")) {
        if (!size->is_number_integer()) {
            throw FormatError("text style: \"size\" must be an integer, got " + shown(*size));
        }
        const double pixels = size->is_number_unsigned() ? static_cast<double>(size->get<std::uint64_t>())
                                                         : static_cast<double>(size->get<std::int64_t>());
        if (pixels <= 0) throw FormatError("text style: \"size\" must be positive, got " + shown(*size));
        style.size = pixels;
    }

    std::string font = "null";
    if (const auto* given = member(value, "font")) {
        if (!given->is_string()) {
            throw FormatError("text style: \"font\" must be a string, got " + shown(*given));
        }
        font = given->get<std::string>();
    }
    style.family = std::string(kPackageFontPrefix) + font;
    return style;
}

}  // namespace kinlo
