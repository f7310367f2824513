/*
 * Derives the colour theme and the text theme from the module keys. Each build() watches the
 * module keys through a selector that picks out one JSON field, then hands that JSON to the
 * matching builder function. Both notifiers are exposed as providers declared with the keepAlive
 * lifetime.
 */
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/theme/color_theme_provider.h"
#include "kinlo_components/theme/text_theme_provider.h"

namespace kinlo {

ColorTheme ColorThemeNotifier::build(Ref ref) {
    const SharedJson colors = ref.watch(moduleKeys(), [](const ModuleKeys& keys) { return keys.colorTheme; });
    return buildColorTheme(colors.get());
}

TextTheme TextThemeNotifier::build(Ref ref) {
    const SharedJson styles = ref.watch(moduleKeys(), [](const ModuleKeys& keys) { return keys.textTheme; });
    return buildTextTheme(styles.get());
}

const NotifierProvider<ColorThemeNotifier> colorThemeNotifierProvider("colorThemeNotifierProvider",
                                                                      Lifetime::keepAlive);
const NotifierProvider<TextThemeNotifier> textThemeNotifierProvider("textThemeNotifierProvider",
                                                                    Lifetime::keepAlive);

}  // namespace kinlo
