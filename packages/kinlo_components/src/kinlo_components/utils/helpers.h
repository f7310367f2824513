#pragma once

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "kinlo_components/theme/text_style.h"

namespace kinlo {

class Container;

// One run of a rich text.
struct TextPiece {
    std::string text;
    TextStyle style;

    friend bool operator==(const TextPiece&, const TextPiece&) = default;
};

// The pieces of a question that names a body side: "{side}" becomes " <side>" in `sideStyle`
// followed by " Side" in `normalStyle`. A question without the placeholder gets the side appended
// only when `appendSideWithoutPlaceholder` is true.
std::vector<TextPiece> generateListText(std::string_view side, bool appendSideWithoutPlaceholder,
                                        const TextStyle& normalStyle, const TextStyle& sideStyle,
                                        std::string_view question);

// The texts one per line; "None" for no texts.
std::string addBreakLinesToList(const std::vector<std::string>& texts);

// True when some element of `first` is also in `second`.
template <std::ranges::input_range A, std::ranges::input_range B>
bool elementsAppearInBothList(const A& first, const B& second) {
    return std::ranges::any_of(first, [&second](const auto& element) {
        return std::ranges::find(second, element) != std::ranges::end(second);
    });
}

// One host text-style object {"font", "weight", "size"} as a text style. Weights other than
// 100..900 in steps of 100 give 400; without "font" the family ends in "null". Throws FormatError
// when the value is not an object, "font" is not a string or "size"/"weight" is not an integer,
// or the size is not positive.
TextStyle getTextStyle(const nlohmann::ordered_json& value);

// Leaves the module: sends the usage counters to the host (without waiting for its answer) and
// asks the platform to return to the host. Called again while it runs (by the host, from inside
// either step), it does nothing.
void exitSDK(Container& container);

}  // namespace kinlo
