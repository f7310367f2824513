/*
 * Builds the debug text of a catalogue group, its entries included, by passing the fields through
 * debug_text::of.
 */
#include "assessments_repository/models/assessment_category.h"

#include "kinlo_api/models/assessments/debug_text.h"

namespace kinlo::assessments_repository {

std::string AssessmentCategory::toString() const {
    using debug_text::of;
    return "AssessmentCategory(id: " + of(id) + ", name: " + of(name) + ", order: " + of(order) +
           ", assessmentInfos: " + of(assessmentInfos) + ")";
}

}  // namespace kinlo::assessments_repository
