#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kinlo {

struct UsageDataChanges;

// The usage counters of one configuration period, sent to the host on exit.
struct UsageData {
    std::int64_t assessmentsStarted = 0;
    std::int64_t assessmentsSubmitted = 0;
    std::int64_t exercisesViewed = 0;  // nothing counts it; always 0
    std::int64_t workoutsStarted = 0;
    std::int64_t workoutsCompleted = 0;

    // The five keys in field order.
    nlohmann::ordered_json toMap() const;
    // Compact, e.g. {"assessmentsStarted":0,...}.
    std::string toJson() const;
    UsageData copyWith(const UsageDataChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const UsageData&, const UsageData&) = default;
};

struct UsageDataChanges {
    std::optional<std::int64_t> assessmentsStarted{};
    std::optional<std::int64_t> assessmentsSubmitted{};
    std::optional<std::int64_t> workoutsCompleted{};
    std::optional<std::int64_t> workoutsStarted{};
};

}  // namespace kinlo
