#pragma once

#include <string_view>

namespace kinlo {

// Whether the module, built against Qt `built`, may run on the Qt loaded at run time (`running`):
// only the same release, since it uses private Qt classes whose layout any release may change.
// Versions are "major.minor.patch"; anything else never matches.
bool sameQtRelease(std::string_view built, std::string_view running);

}  // namespace kinlo
