#pragma once

#include <string>

#include "kinlo_components/utils/color.h"

namespace kinlo {

inline constexpr std::uint32_t kDefaultPrimaryColor = 0xFF3E66B9;

// The root theme's primary colour from the configured text; a text that is not a hexadecimal
// colour keeps the default, so a bad host value never stops the module from drawing.
Color resolvePrimaryColor(const std::string& primaryColor);

// The root view's app bar and button styles, from the primary colour P and the host's switches.
struct RootStyles {
    // A transparent bar draws its icons and title in P; otherwise the bar is P under white.
    Color appBarBackground;
    Color appBarForeground;
    // Every button: 300 x 50, a rounded rectangle of radius 50.
    double buttonWidth = 300;
    double buttonHeight = 50;
    double buttonRadius = 50;
    double filledButtonElevation = 6;
    // Outlined buttons: a border of this width in P, inside the button's edge.
    Color outlinedButtonBorder;
    double outlinedButtonBorderWidth = 1;
    // Theme changes animate linearly over this long.
    int themeAnimationMs = 200;

    friend bool operator==(const RootStyles&, const RootStyles&) = default;
};

RootStyles rootStyles(Color primary, bool isAppBarTransparent, bool hideDropShadow);

}  // namespace kinlo
