#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kinlo_components/features/prescriptions/presentation/prescriptions_provider.h"
#include "kinlo_components/features/prescriptions/tests/prescription_test_support.h"
#include "kinlo_components/services/prescriptions_repository_provider.h"
#include "prescriptions_repository/prescriptions_failures.h"

namespace kinlo::testing {
namespace {

using ListState = AsyncValue<Prescriptions>;

std::vector<std::int64_t> idsOf(const Prescriptions& list) {
    std::vector<std::int64_t> ids;
    for (const auto& exercise : flattenPrescriptions(list)) ids.push_back(exercise.id);
    return ids;
}

class PrescriptionsUnitTest : public AssessmentsHarness, public ::testing::Test {
protected:
    Subscription watchList() {
        Subscription page = container.listen(prescriptionsProvider, [](const ListState&) {});
        container.read(prescriptionsProvider);
        return page;
    }
};

TEST_F(PrescriptionsUnitTest, LoadsTheUsersSegmentsWithoutEquipmentAndDropsEmptyOnes) {
    http.reply(200, resultBody(wireSegments({{}, {3, 1}, {}, {2}})));
    Subscription page = watchList();
    EXPECT_TRUE(container.read(prescriptionsProvider).isLoading());
    settle();
    const ListState state = container.read(prescriptionsProvider);
    ASSERT_EQ(state.kind(), ListState::Kind::data);
    ASSERT_EQ(state.value().size(), 2u);
    EXPECT_EQ(state.value()[0].label, "Segment 2");
    EXPECT_EQ(idsOf(state.value()), (std::vector<std::int64_t>{3, 1, 2}));
    EXPECT_EQ(requestLines(), (std::vector<std::string>{
                                  "GET /api/v1/body_segments/body_segment_exercises?user_id=u1&exclude_all_equipment=true"}));
    EXPECT_EQ(http.lastRequest().headers.at(0).value, "Apikey key-1");
}

TEST_F(PrescriptionsUnitTest, ReloadsForANewUserOnlyNotForANewKeyOrBaseUrl) {
    http.reply(200, resultBody(wireSegments({{1}})));
    Subscription page = watchList();
    settle();
    configure("u1", "key-2");
    container.read(moduleKeysManagerProvider.notifier()).updateModuleKeys(
        {.apiBaseUrl = "http://other.test", .apiKey = "key-3", .userId = "u1"});
    settle();
    EXPECT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(container.read(prescriptionsProvider).kind(), ListState::Kind::data);

    http.reply(200, resultBody(wireSegments({{4, 5}})));
    container.read(moduleKeysManagerProvider.notifier()).updateModuleKeys(
        {.apiBaseUrl = "http://other.test", .apiKey = "key-3", .userId = "u2"});
    const ListState reloading = container.read(prescriptionsProvider);
    EXPECT_TRUE(reloading.isLoading());
    EXPECT_TRUE(reloading.isReloading());
    settle();
    ASSERT_EQ(http.requests().size(), 2u);
    // The new user's request goes through the repository of the latest client.
    EXPECT_EQ(http.lastRequest().url,
              "http://other.test/api/v1/body_segments/body_segment_exercises?user_id=u2&exclude_all_equipment=true");
    EXPECT_EQ(http.lastRequest().headers.at(0).value, "Apikey key-3");
    EXPECT_EQ(idsOf(container.read(prescriptionsProvider).value()), (std::vector<std::int64_t>{4, 5}));
}

TEST_F(PrescriptionsUnitTest, FailuresAreErrorsNotEmptyLists) {
    for (const int status : {404, 500}) {
        http.reply(status, R"({"error":"none"})");
        Subscription page = watchList();
        settle();
        const ListState state = container.read(prescriptionsProvider);
        ASSERT_EQ(state.kind(), ListState::Kind::error) << status;
        EXPECT_THROW(std::rethrow_exception(state.errorPtr()), prescriptions_repository::GetBodySegmentExercisesFailure);
        page.reset();
        scheduler.runPending();
    }
    http.reply(200, resultBody(wireSegments({{}, {}})));
    Subscription page = watchList();
    settle();
    EXPECT_TRUE(container.read(prescriptionsProvider).value().empty());
}

TEST_F(PrescriptionsUnitTest, TheListIsDiscardedWithItsLastWatcherAndTheRepositoryIsNot) {
    http.reply(200, resultBody(wireSegments({{1}})));
    {
        Subscription page = watchList();
        settle();
    }
    scheduler.runPending();
    EXPECT_FALSE(container.exists(prescriptionsProvider));
    EXPECT_TRUE(container.exists(prescriptionsRepositoryProvider));
}

}  // namespace
}  // namespace kinlo::testing
