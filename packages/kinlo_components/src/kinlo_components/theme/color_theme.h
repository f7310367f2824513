#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kinlo_components/theme/text_style.h"
#include "kinlo_components/utils/color.h"

namespace kinlo {

// A theme colour: a plain colour (the defaults) or a host colour with its ten-shade swatch.
class ThemeColor {
public:
    constexpr explicit ThemeColor(Color plain) : _color(plain) {}
    explicit ThemeColor(MaterialColor swatch) : _color(swatch.value), _swatch(swatch) {}

    Color color() const { return _color; }
    const std::optional<MaterialColor>& swatch() const { return _swatch; }

    std::string toString() const { return _swatch ? _swatch->toString() : _color.toHex(); }

    friend bool operator==(const ThemeColor&, const ThemeColor&) = default;

private:
    Color _color;
    std::optional<MaterialColor> _swatch;
};

// The module's colour roles; default-constructed it holds the defaults used without a host theme.
struct ColorTheme {
    ThemeColor kinloBeige{Color(0xFFF9F7F4)};
    ThemeColor kinloNavy{Color(0xFF172957)};
    ThemeColor kinloBlack{Color(0xFF4F4F4F)};
    ThemeColor prescriptions{Color(0xFF38BFA7)};
    ThemeColor prescriptionsLight{Color(0x1A38BFA7)};
    ThemeColor assessments{Color(0xFF3E66B9)};
    ThemeColor assessmentsLight{Color(0x1A3E66B9)};
    ThemeColor session{Color(0xFFF58E65)};
    ThemeColor sessionLight{Color(0x1AF58E65)};
    ThemeColor iconsColor{Color(0xFF172957)};
    bool hideDropShadow = false;
    std::optional<ThemeColor> buttonBackgroundColor;
    std::optional<ThemeColor> sliderInputColor;
    std::optional<ThemeColor> sliderInputBackgroundColor;
    std::optional<ThemeColor> sliderInputIconColor;

    std::string toString() const;

    friend bool operator==(const ColorTheme&, const ColorTheme&) = default;
};

// The colour roles from the host's "colors" map (nullptr: no map). A value that cannot be read
// (not a string, not hexadecimal, a non-boolean "hide_drop_shadow") keeps that role's default;
// this never throws.
ColorTheme buildColorTheme(const nlohmann::ordered_json* colors);

// The fifteen text roles from the host's "text_styles" map (nullptr: no map). A host style replaces
// its role's default whole; one that cannot be read keeps the default. Never throws.
TextTheme buildTextTheme(const nlohmann::ordered_json* textStyles);

struct BoxShadow {
    Color color;
    double dx = 0;
    double dy = 0;
    double blur = 0;
    double spread = 0;

    friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

// The module's usual shadows; every one goes through shadowOrNone before it is drawn.
inline constexpr BoxShadow kDropShadow{Color(0x29000000), 0, 3, 6, 0};
inline constexpr BoxShadow kHeadingTextShadow{Color(0x29000000), 0, 1, 2, 0};
inline constexpr BoxShadow kRoundedContainerShadow{Color(0x29000000), 2, 3, 6, 0};
inline constexpr BoxShadow kNoShadow{Color(0xFF000000), 0, 0, 0, 0};

// The shadow to draw: `shadow`, or nothing visible when the host hides drop shadows.
constexpr BoxShadow shadowOrNone(bool hideDropShadow, BoxShadow shadow) {
    return hideDropShadow ? kNoShadow : shadow;
}

// Filled buttons show their shadow through elevation.
constexpr double filledButtonElevation(bool hideDropShadow) {
    return hideDropShadow ? 0 : 6;
}

}  // namespace kinlo
