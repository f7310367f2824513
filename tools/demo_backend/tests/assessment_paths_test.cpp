// The demo catalogue read the way the module reads it: decoded by its wire records and grouped by
// its repository, it must reach every path of the assessment screens.
#include <algorithm>
#include <map>
#include <set>

#include "assessments_repository/assessments_repository.h"
#include "backend_fixture.h"
#include "kinlo_api/models/assessments/assessments_dimensions.h"

namespace kinlo::demo::testing {
namespace {

namespace repo = kinlo::assessments_repository;

template <class Decode>
auto decodeResult(const Json& result, Decode decode) {
    const auto document = kinlo::json::Document::parse(result.dump());
    return decode(document.root());
}

class AssessmentPathsTest : public BackendTest {
protected:
    std::vector<repo::AssessmentCategory> catalogue(const std::string& userId) {
        auto assessments = decodeResult(kinloResult("/api/v1/assessments"), [](kinlo::json::Element e) {
            return kinlo::json::decodeArray(kinlo::json::requireArray(e, "result"), "result",
                                            kinlo::Assessment::fromJson);
        });
        const auto values = decodeResult(kinloResult("/api/v1/assessment_values?user_id=" + userId),
                                         [](kinlo::json::Element e) {
                                             return kinlo::json::decodeArray(kinlo::json::requireArray(e, "result"),
                                                                             "result", kinlo::UserAssessmentValue::fromJson);
                                         });
        const auto dimensions =
            decodeResult(kinloResult("/api/v1/assessments_dimensions"), kinlo::AssessmentsDimensions::fromJson);
        _assessments = repo::AssessmentsRepository::markAnswered(std::move(assessments), values);
        return repo::AssessmentsRepository::groupCatalogue(_assessments, dimensions.assessmentCategories);
    }

    void expectServed(const std::string& url) {
        const std::string base = _server->baseUrl();
        ASSERT_EQ(url.rfind(base, 0), 0u) << url;
        const auto answer = get(url.substr(base.size()));
        EXPECT_EQ(answer->status, 200) << url;
        EXPECT_FALSE(answer->body.empty()) << url;
    }

    std::vector<kinlo::Assessment> _assessments;
};

TEST_F(AssessmentPathsTest, TheCatalogueReachesEveryScreenPath) {
    const auto categories = catalogue("demo-user");
    bool named = false;
    bool unnamed = false;
    std::set<std::size_t> seriesSizes;
    std::set<kinlo::AssessmentType> singleTypes;
    bool twoSidedSingle = false;
    bool oneSidedSingle = false;
    bool completeSingle = false;
    for (const auto& category : categories) {
        (category.name.empty() ? unnamed : named) = true;
        for (const auto& info : category.assessmentInfos) {
            expectServed(info.thumbnailUrl);
            if (info.serieId) {
                seriesSizes.insert(info.assessments.size());
                continue;
            }
            const auto found = std::find_if(_assessments.begin(), _assessments.end(),
                                            [&](const auto& a) { return a.id == *info.assessmentId; });
            ASSERT_NE(found, _assessments.end());
            singleTypes.insert(found->assessmentType);
            (found->isBilateral ? twoSidedSingle : oneSidedSingle) = true;
            completeSingle = completeSingle || info.isComplete;
        }
    }
    EXPECT_TRUE(named);
    EXPECT_TRUE(unnamed);
    EXPECT_TRUE(seriesSizes.contains(3));
    EXPECT_TRUE(seriesSizes.contains(1));
    EXPECT_EQ(singleTypes.size(), 4u) << "each control answers a single assessment";
    EXPECT_TRUE(twoSidedSingle);
    EXPECT_TRUE(oneSidedSingle);
    EXPECT_TRUE(completeSingle) << "the demo user has an answer stored";

    std::set<kinlo::AssessmentType> allTypes;
    for (const auto& assessment : _assessments) {
        allTypes.insert(assessment.assessmentType);
        if (!assessment.assessmentVideo.empty()) expectServed(assessment.assessmentVideo);
        for (const auto& value : assessment.availableAssessmentValues) {
            if (!value.assessmentValueImage.empty()) expectServed(value.assessmentValueImage);
        }
    }
    EXPECT_EQ(allTypes.size(), 4u);
}

TEST_F(AssessmentPathsTest, ASubmittedSeriesBecomesComplete) {
    auto seriesComplete = [&](std::int64_t serieId) {
        for (const auto& category : catalogue("walker")) {
            for (const auto& info : category.assessmentInfos) {
                if (info.serieId == serieId) return info.isComplete;
            }
        }
        ADD_FAILURE() << "no series " << serieId;
        return false;
    };
    EXPECT_FALSE(seriesComplete(2));
    ASSERT_EQ(post("/api/v1/assessment_values", R"([{"user_id":"walker","assessment_values":{"108":"2"}}])")->status,
              200);
    EXPECT_TRUE(seriesComplete(2));
}

}  // namespace
}  // namespace kinlo::demo::testing
