#pragma once

namespace kinlo {

// Corner radii shared by the module's rounded shapes, the same on all four corners.
inline constexpr double kSmallBorderRadiusCircular = 10;
inline constexpr double kMediumBorderRadiusCircular = 20;
inline constexpr double kBigBorderRadiusCircular = 50;

}  // namespace kinlo
