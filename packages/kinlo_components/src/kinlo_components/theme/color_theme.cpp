#include "kinlo_components/theme/color_theme.h"

#include "kinlo_components/utils/extensions.h"
#include "kinlo_components/utils/helpers.h"

namespace kinlo {

namespace {

using Json = nlohmann::ordered_json;

// Light colours follow their base at opacity 0.1.
constexpr std::uint8_t kLightAlpha = 0x1A;

const Json* member(const Json* map, std::string_view key) {
    if (map == nullptr || !map->is_object()) return nullptr;
    const auto it = map->find(std::string(key));
    if (it == map->end() || it->is_null()) return nullptr;
    return &*it;
}

// The host's colour under `key` as a swatch; nothing when missing or unreadable.
std::optional<ThemeColor> hostColor(const Json* colors, const char* key) {
    const Json* value = member(colors, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    try {
        return ThemeColor(toMaterialColor(fromHex(value->get_ref<const std::string&>())));
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

ThemeColor hostColorOr(const Json* colors, const char* key, const ThemeColor& fallback) {
    return hostColor(colors, key).value_or(fallback);
}

ThemeColor lightOf(const ThemeColor& base) {
    return ThemeColor(base.color().withAlpha(kLightAlpha));
}

std::string optionalText(const std::optional<ThemeColor>& color) {
    return color ? color->toString() : "null";
}

}  // namespace

std::string ColorTheme::toString() const {
    return "ColorTheme(kinloBeige: " + kinloBeige.toString() + ", kinloNavy: " + kinloNavy.toString() +
           ", kinloBlack: " + kinloBlack.toString() + ", prescriptions: " + prescriptions.toString() +
           ", prescriptionsLight: " + prescriptionsLight.toString() +
           ", assessments: " + assessments.toString() + ", assessmentsLight: " + assessmentsLight.toString() +
           ", session: " + session.toString() + ", sessionLight: " + sessionLight.toString() +
           ", iconsColor: " + iconsColor.toString() +
           ", hideDropShadow: " + (hideDropShadow ? "true" : "false") +
           ", buttonBackgroundColor: " + optionalText(buttonBackgroundColor) +
           ", sliderInputColor: " + optionalText(sliderInputColor) +
           ", sliderInputBackgroundColor: " + optionalText(sliderInputBackgroundColor) +
           ", sliderInputIconColor: " + optionalText(sliderInputIconColor) + ")";
}

ColorTheme buildColorTheme(const Json* colors) {
    const ColorTheme defaults;
    ColorTheme theme;
    theme.kinloBeige = hostColorOr(colors, "kinlo_beige", defaults.kinloBeige);
    theme.kinloNavy = hostColorOr(colors, "kinlo_navy", defaults.kinloNavy);
    theme.kinloBlack = hostColorOr(colors, "kinlo_black", defaults.kinloBlack);
    theme.prescriptions = hostColorOr(colors, "prescriptions", defaults.prescriptions);
    theme.prescriptionsLight = hostColorOr(colors, "prescriptions_light", lightOf(theme.prescriptions));
    theme.assessments = hostColorOr(colors, "assessments", defaults.assessments);
    theme.assessmentsLight = hostColorOr(colors, "assessments_light", lightOf(theme.assessments));
    theme.session = hostColorOr(colors, "session_builder", defaults.session);
    theme.sessionLight = hostColorOr(colors, "session_builder_light", lightOf(theme.session));
    theme.iconsColor = hostColorOr(colors, "icons_color", defaults.iconsColor);
    if (const Json* hide = member(colors, "hide_drop_shadow"); hide != nullptr && hide->is_boolean()) {
        theme.hideDropShadow = hide->get<bool>();
    }
    theme.buttonBackgroundColor = hostColor(colors, "button_background_color");
    theme.sliderInputColor = hostColor(colors, "slider_input_color");
    theme.sliderInputBackgroundColor = hostColor(colors, "slider_input_background_color");
    theme.sliderInputIconColor = hostColor(colors, "slider_input_icon_color");
    return theme;
}

TextTheme buildTextTheme(const Json* textStyles) {
    TextTheme theme = defaultTextTheme();
    for (const TextRole& role : kTextRoles) {
        const Json* value = member(textStyles, role.hostKey);
        if (value == nullptr) continue;
        try {
            theme.*role.member = getTextStyle(*value);
        } catch (const FormatError&) {
            // Keep the role's default.
        }
    }
    return theme;
}

}  // namespace kinlo
