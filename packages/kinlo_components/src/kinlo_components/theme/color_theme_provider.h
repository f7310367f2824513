#pragma once

#include "kinlo_runtime/state/container.h"
#include "kinlo_components/theme/color_theme.h"

namespace kinlo {

// The module's colours from the host's "colors" map; follows only that map.
class ColorThemeNotifier final : public Notifier<ColorTheme> {
public:
    ColorTheme build(Ref ref) override;
};

extern const NotifierProvider<ColorThemeNotifier> colorThemeNotifierProvider;

}  // namespace kinlo
