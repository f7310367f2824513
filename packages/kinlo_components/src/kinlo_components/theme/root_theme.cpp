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

}  // namespace kinlo
