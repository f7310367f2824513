#include "kinlo_components/features/assessments/presentation/catalogue_entry.h"

#include "kinlo_components/persistence/usage_data_manager.h"

namespace kinlo {

std::optional<Route> startCatalogueEntry(Container& container, const assessments_repository::AssessmentInfo& entry) {
    container.read(usageDataManagerProvider.notifier()).incrementAssessmentsStarted();
    if (entry.assessmentId) return routes::assessment(*entry.assessmentId);
    if (entry.serieId) return routes::assessmentSeries(*entry.serieId);
    return std::nullopt;
}

Route continueToNextAssessment(Container& container, std::int64_t nextAssessmentId) {
    container.read(usageDataManagerProvider.notifier()).incrementAssessmentsStarted();
    return routes::assessment(nextAssessmentId);
}

}  // namespace kinlo
