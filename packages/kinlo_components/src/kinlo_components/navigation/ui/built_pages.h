#pragma once

#include <set>
#include <string>

namespace kinlo {

// The page views of this build: the PAGES of every kinlo_feature() call (generated).
const std::set<std::string>& builtPages();

}  // namespace kinlo
