#pragma once

#include "kinlo_runtime/state/container.h"
#include "kinlo_components/theme/text_style.h"

namespace kinlo {

// The fifteen text roles from the host's "text_styles" map; follows only that map.
class TextThemeNotifier final : public Notifier<TextTheme> {
public:
    TextTheme build(Ref ref) override;
};

extern const NotifierProvider<TextThemeNotifier> textThemeNotifierProvider;

}  // namespace kinlo
