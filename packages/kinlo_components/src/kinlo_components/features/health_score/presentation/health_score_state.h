#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kinlo_components/features/health_score/domain/user_body_flag.h"

namespace kinlo {

// What the health score page shows: the score and the flags currently listed.
struct HealthScoreState {
    std::int64_t score = 0;
    // The short list or the full list, whichever is shown.
    std::vector<UserBodyFlag> userBodyFlags;
    // How many flags the backend returned.
    std::int64_t totalBodyFlags = 0;

    std::string toString() const;

    friend bool operator==(const HealthScoreState&, const HealthScoreState&) = default;
};

}  // namespace kinlo
