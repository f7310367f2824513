#include "kinlo_components/theme/root_theme.h"

#include "kinlo_components/utils/extensions.h"

namespace kinlo {

Color resolvePrimaryColor(const std::string& primaryColor) {
    try {
        return fromHex(primaryColor);
    } catch (const FormatError&) {
        return Color(kDefaultPrimaryColor);
    }
}

RootStyles rootStyles(Color primary, bool isAppBarTransparent, bool hideDropShadow) {
    RootStyles styles;
    styles.appBarBackground = isAppBarTransparent ? Color(0x00000000) : primary;
    styles.appBarForeground = isAppBarTransparent ? primary : Color(0xFFFFFFFF);
    styles.filledButtonElevation = hideDropShadow ? 0 : 6;
    styles.outlinedButtonBorder = primary;
    return styles;
}

}  // namespace kinlo
