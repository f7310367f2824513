#pragma once

#include <string>

#include "kinlo_components/utils/color.h"

namespace kinlo {

inline constexpr std::uint32_t kDefaultPrimaryColor = 0xFF3E66B9;

// The root theme's primary colour from the configured text; a text that is not a hexadecimal
// colour keeps the default, so a bad host value never stops the module from drawing.
Color resolvePrimaryColor(const std::string& primaryColor);

}  // namespace kinlo
