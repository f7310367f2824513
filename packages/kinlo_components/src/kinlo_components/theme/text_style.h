#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "kinlo_components/utils/color.h"

namespace kinlo {

// Fonts named with this prefix are font assets of the kinlo_components package.
inline constexpr std::string_view kPackageFontPrefix = "packages/kinlo_components/";
inline constexpr std::string_view kDefaultFontFamily = "packages/kinlo_components/Montserrat";

// The family name a view asks its font database for: the package prefix removed.
inline std::string fontFamilyForDisplay(const std::string& family) {
    if (family.starts_with(kPackageFontPrefix)) return family.substr(kPackageFontPrefix.size());
    return family;
}

// One text role's style. Without a size the toolkit's standard size for the role applies; without a
// colour the theme's text colour does.
struct TextStyle {
    std::string family;
    std::optional<double> size;
    int weight = 400;
    std::optional<Color> color;

    TextStyle withColor(Color c) const {
        TextStyle copy = *this;
        copy.color = c;
        return copy;
    }

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// The fifteen text roles of the module.
struct TextTheme {
    TextStyle displayLarge;
    TextStyle displayMedium;
    TextStyle displaySmall;
    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;
    TextStyle labelMedium;
    TextStyle labelSmall;

    // Every role recoloured to `c`.
    TextTheme withColor(Color c) const;

    friend bool operator==(const TextTheme&, const TextTheme&) = default;
};

// A role of the text theme: its name in code, its key in the host's "text_styles" and its default.
struct TextRole {
    std::string_view name;
    std::string_view hostKey;
    TextStyle TextTheme::*member;
    double defaultSize;
    int defaultWeight;
};

inline constexpr std::array<TextRole, 15> kTextRoles{{
    {"displayLarge", "display_large", &TextTheme::displayLarge, 45, 800},
    {"displayMedium", "display_medium", &TextTheme::displayMedium, 45, 700},
    {"displaySmall", "display_small", &TextTheme::displaySmall, 36, 700},
    {"headlineLarge", "headline_large", &TextTheme::headlineLarge, 28, 700},
    {"headlineMedium", "headline_medium", &TextTheme::headlineMedium, 24, 700},
    {"headlineSmall", "headline_small", &TextTheme::headlineSmall, 18, 700},
    {"titleLarge", "title_large", &TextTheme::titleLarge, 16, 700},
    {"titleMedium", "title_medium", &TextTheme::titleMedium, 16, 400},
    {"titleSmall", "title_small", &TextTheme::titleSmall, 14, 700},
    {"bodyLarge", "body_large", &TextTheme::bodyLarge, 14, 400},
    {"bodyMedium", "body_medium", &TextTheme::bodyMedium, 12, 400},
    {"bodySmall", "body_small", &TextTheme::bodySmall, 12, 400},
    {"labelLarge", "label_large", &TextTheme::labelLarge, 15, 700},
    {"labelMedium", "label_medium", &TextTheme::labelMedium, 12, 700},
    {"labelSmall", "label_small", &TextTheme::labelSmall, 10, 700},
}};

inline TextStyle defaultTextStyle(const TextRole& role) {
    return TextStyle{std::string(kDefaultFontFamily), role.defaultSize, role.defaultWeight, std::nullopt};
}

inline TextTheme defaultTextTheme() {
    TextTheme theme;
    for (const TextRole& role : kTextRoles) theme.*role.member = defaultTextStyle(role);
    return theme;
}

inline TextTheme TextTheme::withColor(Color c) const {
    TextTheme copy = *this;
    for (const TextRole& role : kTextRoles) copy.*role.member = (copy.*role.member).withColor(c);
    return copy;
}

}  // namespace kinlo
