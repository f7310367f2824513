#include <gtest/gtest.h>

#include "kinlo_components/features/assessments/presentation/catalogue_entry.h"
#include "kinlo_components/features/assessments/tests/assessment_test_support.h"

namespace kinlo::testing {
namespace {

using assessments_repository::AssessmentInfo;

class CatalogueEntryTest : public AssessmentsHarness, public ::testing::Test {};

TEST_F(CatalogueEntryTest, EveryTapCountsAStartBeforeItsPageOpens) {
    const AssessmentInfo single{.id = 12, .isComplete = true, .assessmentId = 12};
    const AssessmentInfo series{.id = 3, .serieId = 3};
    const AssessmentInfo neither{.id = 9};

    EXPECT_EQ(startCatalogueEntry(container, single), routes::assessment(12));
    EXPECT_EQ(startCatalogueEntry(container, series), routes::assessmentSeries(3));
    EXPECT_EQ(startCatalogueEntry(container, neither), std::nullopt);
    EXPECT_EQ(usage().assessmentsStarted, 3);

    EXPECT_EQ(continueToNextAssessment(container, 13), routes::assessment(13));
    EXPECT_EQ(usage().assessmentsStarted, 4);
    EXPECT_EQ(usage().assessmentsSubmitted, 0);
    EXPECT_TRUE(http.requests().empty());
}

}  // namespace
}  // namespace kinlo::testing
