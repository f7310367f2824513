#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assessments_repository/assessments_failures.h"
#include "kinlo_api/api_client_error.h"
#include "kinlo_components/features/assessment/presentation/assessment_providers.h"
#include "kinlo_components/features/assessments/presentation/assessments_provider.h"
#include "kinlo_components/features/assessments/tests/assessment_test_support.h"

namespace kinlo::testing {
namespace {

namespace repo = assessments_repository;
using CatalogueState = AsyncValue<Catalogue>;

Json toExpectedShape(const Catalogue& catalogue) {
    Json categories = Json::array();
    for (const auto& category : catalogue) {
        Json entries = Json::array();
        for (const auto& info : category.assessmentInfos) {
            Json entry = Json::object();
            if (info.serieId) {
                entry["serie"] = *info.serieId;
                entry["complete"] = info.isComplete;
                Json members = Json::array();
                for (const auto& member : info.assessments) members.push_back(member.id);
                entry["members"] = members;
            } else {
                entry["assessment"] = *info.assessmentId;
                entry["complete"] = info.isComplete;
            }
            entries.push_back(entry);
        }
        categories.push_back(
            Json{{"id", category.id}, {"name", category.name}, {"order", category.order}, {"entries", entries}});
    }
    return categories;
}

std::string failureName(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const repo::GetAssessmentsFailure&) {
        return "GetAssessmentsFailure";
    } catch (const repo::GetAssessmentCategoriesFailure&) {
        return "GetAssessmentCategoriesFailure";
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
}

// The ApiClientError a failure kind replaced.
std::string nestedCause(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        try {
            std::rethrow_if_nested(failure);
        } catch (const ApiClientError& cause) {
            return cause.cause();
        }
    }
    return "";
}

class CatalogueCase : public AssessmentsHarness, public ::testing::TestWithParam<std::string> {
protected:
    // Scripts the backend from the fixture: assessments (or a raw body), then values and dimensions
    // when the fixture has values.
    void script(const Json& fixture) {
        Json assessments = Json::array();
        for (const auto& fields : fixture.at("assessments")) assessments.push_back(wireAssessment(fields));
        auto values = [](const Json& list) {
            Json out = Json::array();
            for (const auto& value : list) out.push_back(wireValue(value.at("assessment_id").get<std::int64_t>()));
            return out;
        };
        if (fixture.contains("assessments_body")) {
            http.reply(200, fixture["assessments_body"].get<std::string>());
            return;
        }
        http.reply(200, resultBody(assessments));
        // A catalogue that fails on its assessments asks for nothing more.
        if (!fixture.contains("values")) return;
        http.reply(200, resultBody(values(fixture.at("values"))));
        if (fixture.contains("dimensions_status")) {
            http.reply(fixture["dimensions_status"].get<int>(), R"({"error":"boom"})");
            return;
        }
        http.reply(200, resultBody(fixture.at("dimensions")));
        http.reply(200, resultBody(values(fixture.value("second_values", fixture.at("values")))));
    }
};

TEST_P(CatalogueCase, GroupsCountsAndOffersTheNextAssessment) {
    const Json fixture = readJsonFile(std::string(KINLO_CATALOGUE_TEST_DATA) + "/" + GetParam() + ".json");
    const Json& expect = fixture.at("expect");
    script(fixture);

    Subscription page = container.listen(assessmentsProvider, [](const CatalogueState&) {});
    EXPECT_TRUE(container.read(assessmentsProvider).isLoading());
    EXPECT_EQ(container.read(assessmentsCounterProvider), (AssessmentsCounter{0, 0}));
    settle();

    const CatalogueState state = container.read(assessmentsProvider);
    if (expect.contains("failure")) {
        ASSERT_EQ(state.kind(), CatalogueState::Kind::error);
        EXPECT_EQ(failureName(state.errorPtr()), expect["failure"].get<std::string>());
        EXPECT_EQ(nestedCause(state.errorPtr()), expect["cause"].get<std::string>());
    } else {
        ASSERT_EQ(state.kind(), CatalogueState::Kind::data) << failureName(state.errorPtr());
        EXPECT_EQ(toExpectedShape(state.value()), expect.at("categories"))
            << toExpectedShape(state.value()).dump(1);
        EXPECT_EQ(requestLines(), (std::vector<std::string>{"GET /api/v1/assessments", "GET /api/v1/assessment_values?user_id=u1",
                                                            "GET /api/v1/assessments_dimensions",
                                                            "GET /api/v1/assessment_values?user_id=u1"}));
    }
    EXPECT_EQ(http.scriptedReplies(), 0u);

    const AssessmentsCounter counter = container.read(assessmentsCounterProvider);
    EXPECT_EQ((Json{counter.completed, counter.total}), expect.at("counter"));
    for (const auto& next : expect.at("next")) {
        const auto id = next[0].get<std::int64_t>();
        const std::optional<std::int64_t> offered = container.read(nextAssessmentIdProvider(id));
        const std::optional<std::int64_t> wanted =
            next[1].is_null() ? std::nullopt : std::optional<std::int64_t>(next[1].get<std::int64_t>());
        EXPECT_EQ(offered, wanted) << "next after " << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CatalogueCase,
                         ::testing::Values("no_categories", "category_with_two_series", "two_seriesless_categories",
                                           "orphan_series", "dimensions_status_500", "unknown_assessment_type",
                                           "assessments_not_json"));

class CatalogueUnitTest : public AssessmentsHarness, public ::testing::Test {
protected:
    const Json assessments = Json::array({wireAssessment({{"id", 1}, {"assessment_thumbnail", "1.jpg"}}),
                                          wireAssessment({{"id", 2}, {"assessment_thumbnail", "2.jpg"}})});
    const Json noCategories = Json{{"assessment_series", Json::array()}, {"assessment_categories", Json::array()}};
};

TEST_F(CatalogueUnitTest, RequestsRunOneAfterAnother) {
    replyCatalogue(assessments, Json::array(), noCategories);
    Subscription page = container.listen(assessmentsProvider, [](const CatalogueState&) {});
    container.read(assessmentsProvider);
    for (std::size_t sent = 1; sent <= 4; ++sent) {
        EXPECT_EQ(http.requests().size(), sent);
        scheduler.advance(kLatency);
    }
    EXPECT_EQ(container.read(assessmentsProvider).kind(), CatalogueState::Kind::data);
    EXPECT_EQ(http.requests()[1].headers.at(0).value, "Apikey key-1");
}

TEST_F(CatalogueUnitTest, ReloadsForANewUserButNotForANewKey) {
    replyCatalogue(assessments, Json::array(), noCategories);
    Subscription page = container.listen(assessmentsProvider, [](const CatalogueState&) {});
    container.read(assessmentsProvider);
    settle();
    configure("u1", "key-2");
    settle();
    EXPECT_EQ(http.requests().size(), 4u);
    EXPECT_EQ(container.read(assessmentsProvider).kind(), CatalogueState::Kind::data);

    replyCatalogue(assessments, Json::array({wireValue(1, "u2")}), noCategories);
    configure("u2", "key-2");
    const CatalogueState reloading = container.read(assessmentsProvider);
    EXPECT_TRUE(reloading.isLoading());
    EXPECT_TRUE(reloading.isReloading());
    settle();
    EXPECT_EQ(http.requests().size(), 8u);
    EXPECT_EQ(http.requests()[4].headers.at(0).value, "Apikey key-2");
    EXPECT_NE(http.requests()[5].url.find("user_id=u2"), std::string::npos);
    EXPECT_EQ(container.read(assessmentsCounterProvider), (AssessmentsCounter{1, 2}));
}

TEST_F(CatalogueUnitTest, ARefreshKeepsTheListButTheCounterShowsNothing) {
    replyCatalogue(assessments, Json::array(), noCategories);
    Subscription page = container.listen(assessmentsProvider, [](const CatalogueState&) {});
    container.read(assessmentsProvider);
    settle();
    EXPECT_EQ(container.read(assessmentsCounterProvider), (AssessmentsCounter{0, 2}));

    replyCatalogue(assessments, Json::array({wireValue(2)}), noCategories);
    container.invalidate(assessmentsProvider);
    const CatalogueState refreshing = container.read(assessmentsProvider);
    EXPECT_TRUE(refreshing.isRefreshing());
    EXPECT_EQ(refreshing.value().at(0).assessmentInfos.size(), 2u);
    EXPECT_EQ(container.read(assessmentsCounterProvider), (AssessmentsCounter{0, 0}));
    EXPECT_EQ(container.read(nextAssessmentIdProvider(1)), std::nullopt);
    settle();
    EXPECT_EQ(container.read(assessmentsCounterProvider), (AssessmentsCounter{1, 2}));
    EXPECT_EQ(container.read(nextAssessmentIdProvider(1)), 2);
}

TEST_F(CatalogueUnitTest, NextIdDoesNotStartACatalogueNobodyHolds) {
    EXPECT_EQ(container.read(nextAssessmentIdProvider(1)), std::nullopt);
    scheduler.runPending();
    EXPECT_FALSE(container.exists(assessmentsProvider));
    EXPECT_TRUE(http.requests().empty());
}

TEST_F(CatalogueUnitTest, TheCatalogueIsDiscardedWithItsLastWatcher) {
    replyCatalogue(assessments, Json::array(), noCategories);
    {
        Subscription page = container.listen(assessmentsProvider, [](const CatalogueState&) {});
        container.read(assessmentsProvider);
        settle();
    }
    scheduler.runPending();
    EXPECT_FALSE(container.exists(assessmentsProvider));
}

}  // namespace
}  // namespace kinlo::testing
