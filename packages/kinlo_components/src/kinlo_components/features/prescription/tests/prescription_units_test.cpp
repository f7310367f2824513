#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kinlo_components/features/prescription/presentation/prescription_audio_settings_controller.h"
#include "kinlo_components/features/prescription/presentation/prescription_providers.h"
#include "kinlo_components/features/prescriptions/tests/prescription_test_support.h"
#include "kinlo_components/features/workout/presentation/audio_settings_controller.h"
#include "prescriptions_repository/prescriptions_failures.h"

namespace kinlo::testing {
namespace {

// (index, exercise id) of an answer, or none.
using Neighbour = std::optional<std::pair<std::int64_t, std::int64_t>>;

Neighbour neighbourOf(const NextPrescription& next) {
    EXPECT_EQ(next.nextIndex.has_value(), next.nextPrescribedExercise.has_value()) << next.toString();
    if (!next.nextIndex) return std::nullopt;
    return std::make_pair(*next.nextIndex, next.nextPrescribedExercise->id);
}

Neighbour neighbourOf(const PreviousPrescription& previous) {
    EXPECT_EQ(previous.previousIndex.has_value(), previous.previousPrescribedExercise.has_value())
        << previous.toString();
    if (!previous.previousIndex) return std::nullopt;
    return std::make_pair(*previous.previousIndex, previous.previousPrescribedExercise->id);
}

enum class ListAt { loaded, loading, failed };

struct NeighbourCase {
    std::string name;
    std::vector<std::vector<std::int64_t>> segments;
    ListAt list;
    std::optional<std::int64_t> index;
    Neighbour next;
    Neighbour previous;
};

class Neighbours : public AssessmentsHarness, public ::testing::TestWithParam<NeighbourCase> {};

TEST_P(Neighbours, AnswerFromTheFlattenedList) {
    const NeighbourCase& c = GetParam();
    if (c.list == ListAt::failed) {
        http.reply(500, "down");
    } else {
        http.reply(200, resultBody(wireSegments(c.segments)));
    }
    // The exercise id in the key takes no part in the answer.
    const PrescriptionPosition position{999, c.index};
    Subscription next = container.listen(nextPrescriptionProvider(position), [](const NextPrescription&) {});
    Subscription previous =
        container.listen(previousPrescriptionProvider(position), [](const PreviousPrescription&) {});
    if (c.list != ListAt::loading) settle();
    EXPECT_EQ(neighbourOf(container.read(nextPrescriptionProvider(position))), c.next);
    EXPECT_EQ(neighbourOf(container.read(previousPrescriptionProvider(position))), c.previous);
    // Nothing left in flight when the test ends.
    settle();
}

constexpr auto none = std::nullopt;
using P = std::pair<std::int64_t, std::int64_t>;

INSTANTIATE_TEST_SUITE_P(
    Lists, Neighbours,
    ::testing::Values(
        NeighbourCase{"OneExercise", {{7}}, ListAt::loaded, 0, P{0, 7}, none},
        NeighbourCase{"ThreeFirst", {{1, 2}, {}, {3}}, ListAt::loaded, 0, P{1, 2}, none},
        NeighbourCase{"ThreeAcrossSegments", {{1, 2}, {}, {3}}, ListAt::loaded, 1, P{2, 3}, P{0, 1}},
        NeighbourCase{"ThreeLastWraps", {{1, 2}, {}, {3}}, ListAt::loaded, 2, P{0, 1}, P{1, 2}},
        NeighbourCase{"AtTheLength", {{1, 2}, {3}}, ListAt::loaded, 3, none, none},
        NeighbourCase{"PastTheEnd", {{1, 2}, {3}}, ListAt::loaded, 9, none, none},
        NeighbourCase{"Negative", {{1, 2}, {3}}, ListAt::loaded, -1, none, none},
        NeighbourCase{"EmptyList", {{}}, ListAt::loaded, 0, none, none},
        NeighbourCase{"NoIndex", {{1, 2}, {3}}, ListAt::loaded, none, none, none},
        NeighbourCase{"ListLoading", {{1, 2}, {3}}, ListAt::loading, 1, none, none},
        NeighbourCase{"ListFailed", {{1, 2}, {3}}, ListAt::failed, 1, none, none}),
    [](const auto& info) { return info.param.name; });

class PrescriptionUnitTest : public AssessmentsHarness, public ::testing::Test {};

TEST_F(PrescriptionUnitTest, NeighboursFollowTheListThroughAReload) {
    http.reply(200, resultBody(wireSegments({{1, 2}})));
    const PrescriptionPosition position{1, 0};
    Subscription next = container.listen(nextPrescriptionProvider(position), [](const NextPrescription&) {});
    settle();
    EXPECT_EQ(neighbourOf(container.read(nextPrescriptionProvider(position))), (P{1, 2}));

    http.reply(200, resultBody(wireSegments({{1}, {5}})));
    configure("u2", "key-1");
    EXPECT_EQ(neighbourOf(container.read(nextPrescriptionProvider(position))), std::nullopt);
    settle();
    EXPECT_EQ(neighbourOf(container.read(nextPrescriptionProvider(position))), (P{1, 5}));
}

TEST_F(PrescriptionUnitTest, OneExerciseByIdAndItsFailures) {
    http.reply(200, resultBody(wireExercise(12)));
    Subscription page =
        container.listen(getPrescribedExerciseProvider(12), [](const AsyncValue<PrescribedExercise>&) {});
    container.read(getPrescribedExerciseProvider(12));
    settle();
    EXPECT_EQ(container.read(getPrescribedExerciseProvider(12)).value().name, "Exercise 12");
    EXPECT_EQ(requestLines(), (std::vector<std::string>{"GET /api/v1/partner_exercises/12"}));

    for (const int status : {404, 500}) {
        const std::int64_t id = status;
        http.reply(status, "no");
        Subscription other =
            container.listen(getPrescribedExerciseProvider(id), [](const AsyncValue<PrescribedExercise>&) {});
        container.read(getPrescribedExerciseProvider(id));
        settle();
        const auto state = container.read(getPrescribedExerciseProvider(id));
        ASSERT_TRUE(state.hasError()) << status;
        EXPECT_THROW(std::rethrow_exception(state.errorPtr()), prescriptions_repository::GetPrescribedExerciseFailure);
    }
    // Loaded once per key while held.
    EXPECT_EQ(http.requests().size(), 3u);
}

TEST_F(PrescriptionUnitTest, AudioSettingsLiveForTheModuleAndApartFromTheWorkouts) {
    auto& prescription = container.read(prescriptionAudioSettingsControllerProvider.notifier());
    EXPECT_EQ(prescription.state(), (AudioSettings{true, true, true}));
    prescription.setAudioName();
    prescription.setFormTips();
    prescription.setFormTips();
    scheduler.runPending();
    EXPECT_TRUE(container.exists(prescriptionAudioSettingsControllerProvider));
    EXPECT_EQ(container.read(prescriptionAudioSettingsControllerProvider), (AudioSettings{false, true, true}));

    auto& workout = container.read(audioSettingsControllerProvider.notifier());
    EXPECT_EQ(workout.state(), (AudioSettings{true, true, true}));
    workout.setTimingCues();
    scheduler.runPending();
    EXPECT_EQ(container.read(audioSettingsControllerProvider), (AudioSettings{true, false, true}));
    EXPECT_EQ(container.read(prescriptionAudioSettingsControllerProvider), (AudioSettings{false, true, true}));
}

TEST(AudioSettingsTexts, EachDialogHasItsOwnDescriptionAndButton) {
    const AudioSettingsTexts& p = prescriptionAudioSettingsTexts();
    const AudioSettingsTexts& w = workoutAudioSettingsTexts();
    EXPECT_EQ(p.description, "Select the types of audio you'd like to hear during each exercise.");
    EXPECT_EQ(w.description, "Select the types of audio you\xE2\x80\x99" "d like to hear during each exercise.");
    EXPECT_EQ(p.confirm, "CONFIRM");
    EXPECT_EQ(w.confirm, "Confirm");
    for (const AudioSettingsTexts* texts : {&p, &w}) {
        EXPECT_EQ(texts->title, "Audio Settings");
        EXPECT_EQ(texts->audioName.title, "Exercise Name");
        EXPECT_EQ(texts->audioName.subtitle, "Exercise name at beginning of set");
        EXPECT_EQ(texts->timingCues.title, "Timing Cues");
        EXPECT_EQ(texts->timingCues.subtitle, "Countdowns and half-way notifications");
        EXPECT_EQ(texts->formTips.title, "Form Tips");
        EXPECT_EQ(texts->formTips.subtitle, "Guidance on setting up each exercise ");
    }
}

}  // namespace
}  // namespace kinlo::testing
