#pragma once

#include <cstdlib>

namespace kinlo {

// Under valgrind everything runs tens of times slower: bounds on how long something takes are
// checked in the plain runs, while the memcheck runs (KINLO_MEMCHECK set) look for memory errors.
inline bool timingsChecked() {
    static const bool checked = std::getenv("KINLO_MEMCHECK") == nullptr;
    return checked;
}

}  // namespace kinlo
