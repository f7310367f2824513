#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assessments_repository/models/assessment_category.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

using Catalogue = std::vector<assessments_repository::AssessmentCategory>;

// The catalogue of the configured user. Rebuilt when the user id changes or on invalidate (after a
// submission); a new API key or base URL alone does not reload it.
extern const FutureProvider<Catalogue> assessmentsProvider;

// Entries with an answer stored, and all entries, over all categories; (0, 0) unless loaded.
struct AssessmentsCounter {
    std::int64_t completed = 0;
    std::int64_t total = 0;
    std::string toString() const;
    friend bool operator==(const AssessmentsCounter&, const AssessmentsCounter&) = default;
};

AssessmentsCounter countCatalogue(const Catalogue& catalogue);

extern const Provider<AssessmentsCounter> assessmentsCounterProvider;

}  // namespace kinlo
