/*
 * Tests how groupCatalogue shares one set of assessments out over several categories. The helpers
 * build assessments whose texts follow from their ids, and reduce an entry to the ids of its
 * members. The test lists one series in two categories, leaves the two others without a series,
 * and compares the members that come back with a copy taken before the call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assessments_repository/assessments_repository.h"

namespace kinlo::assessments_repository {
namespace {

// Texts derive from the id, so the checks can rebuild them: id 2 gives "Check 2", "About check 2"
// and "2.mp4".
Assessment assessment(std::int64_t id, std::optional<std::int64_t> series, std::string thumbnail) {
    Assessment a;
    a.id = id;
    a.label = "Check " + std::to_string(id);
    a.description = "About check " + std::to_string(id);
    a.assessmentThumbnail = std::move(thumbnail);
    a.assessmentVideo = std::to_string(id) + ".mp4";
    a.assessmentSeriesId = series;
    return a;
}

std::vector<std::int64_t> memberIds(const AssessmentInfo& entry) {
    std::vector<std::int64_t> ids;
    for (const Assessment& a : entry.assessments) ids.push_back(a.id);
    return ids;
}

// Entries are shared out between categories: a series listed twice and an assessment that is both a
// series member and a single entry must arrive whole everywhere they are listed.
TEST(GroupCatalogue, ASeriesListedTwiceAndASeriesMemberWithAThumbnailAreWholeInEveryListing) {
    const AssessmentSerie serie{.id = 10, .name = "Hips", .order = 1, .description = "", .thumbnailUrl = ""};
    const std::vector<kinlo::AssessmentCategory> categories = {
        {.id = 1, .name = "Lower body", .order = 0, .assessmentSeries = {serie}},
        {.id = 2, .name = "Everything", .order = 1, .assessmentSeries = {}},
        {.id = 3, .name = "Mobility", .order = 2, .assessmentSeries = {serie}},
        {.id = 4, .name = "Singles", .order = 3, .assessmentSeries = {}},
    };
    // Assessment 1 is in the listed series and has a thumbnail, 2 has no series, 3 is in the
    // series without a thumbnail, and 4 names series 99, which no category lists.
    std::vector<Assessment> assessments = {assessment(1, 10, "1.jpg"), assessment(2, std::nullopt, "2.jpg"),
                                           assessment(3, 10, ""), assessment(4, 99, "4.jpg")};
    // Only assessment 3 has user data, and the series entry is still expected to be complete.
    assessments[2].hasUserData = true;
    const auto original = assessments;

    const auto groups = AssessmentsRepository::groupCatalogue(assessments, categories);

    // Stops the test on a wrong size, since the loops below index groups up to 3.
    ASSERT_EQ(groups.size(), 4u);
    for (std::size_t c : {0u, 2u}) {
        ASSERT_EQ(groups[c].assessmentInfos.size(), 1u) << c;
        const AssessmentInfo& entry = groups[c].assessmentInfos[0];
        EXPECT_EQ(entry.serieId, 10) << c;
        EXPECT_TRUE(entry.isComplete) << c;
        EXPECT_EQ(memberIds(entry), (std::vector<std::int64_t>{1, 3})) << c;
        EXPECT_EQ(entry.assessments[0], original[0]) << c;
        EXPECT_EQ(entry.assessments[1], original[2]) << c;
    }
    // Every assessment with a thumbnail, of a series too; one of an unlisted series stands alone.
    for (std::size_t c : {1u, 3u}) {
        std::vector<std::int64_t> ids;
        for (const AssessmentInfo& entry : groups[c].assessmentInfos) {
            ids.push_back(*entry.assessmentId);
            EXPECT_EQ(entry.name, "Check " + std::to_string(*entry.assessmentId)) << c;
            EXPECT_EQ(entry.description, "About check " + std::to_string(*entry.assessmentId)) << c;
            EXPECT_EQ(entry.thumbnailUrl, std::to_string(*entry.assessmentId) + ".jpg") << c;
        }
        // Assessment 3 is absent because its thumbnail is empty; the rest keep their input order.
        EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 4})) << c;
    }
}

}  // namespace
}  // namespace kinlo::assessments_repository
