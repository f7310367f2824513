#include <set>

#include "backend_fixture.h"

namespace kinlo::demo::testing {
namespace {

using TemplateListTest = BackendTest;

TEST_F(TemplateListTest, TagsNarrowTheList) {
    const Json all = envelopeResult("/api/v1/workout_templates/list");
    const Json recommended = envelopeResult("/api/v1/workout_templates/list?tags=recommended");
    EXPECT_LT(recommended.size(), all.size());
    for (const auto& item : recommended) {
        EXPECT_TRUE(std::find(item["tags"].begin(), item["tags"].end(), "recommended") != item["tags"].end());
    }
    EXPECT_EQ(envelopeResult("/api/v1/workout_templates/list?tags=Recommended"), Json::array());
}

TEST_F(TemplateListTest, SummariesAgreeWithTheWorkoutsTheyGenerate) {
    for (const auto& summary : envelopeResult("/api/v1/workout_templates/list")) {
        const Json workout = envelopeResult("/api/v1/workout_templates/" + summary["id"].dump() +
                                            "/generate_workout?user_id=u1");
        const Json& body = workout["workout_template_body"];
        EXPECT_EQ(body["workout_name"], summary["name"]);
        EXPECT_EQ(body["workout_duration"], summary["duration"]);
        std::size_t slots = 0;
        std::set<std::int64_t> equipment;
        for (const auto& block : body["workout_blocks"]) {
            for (const auto& exercise : block["exercises"]) {
                ++slots;
                for (const auto& item : exercise["exercise_data"]["exercise_equipment"]) {
                    equipment.insert(item["id"].get<std::int64_t>());
                }
            }
        }
        EXPECT_EQ(summary["num_exercises"], slots) << summary["name"];
        EXPECT_EQ(summary["equipment_needed"], Json(equipment)) << summary["name"];
        EXPECT_EQ(body["required_equipment_labels"].size(), equipment.size()) << summary["name"];
    }
}

TEST_F(TemplateListTest, EachGeneratedWorkoutIsANewOne) {
    const Json first = envelopeResult("/api/v1/workout_templates/12/generate_workout?user_id=u1");
    const Json second = envelopeResult("/api/v1/workout_templates/12/generate_workout?user_id=u1");
    EXPECT_NE(first["id"], second["id"]);
    EXPECT_EQ(first["workout_template_body"], second["workout_template_body"]);
}

struct Generation {
    std::string name;
    std::string query;
    std::string workoutName;
    int duration;
};

class GenerateFromAttributesTest : public BackendTest, public ::testing::WithParamInterface<Generation> {};

TEST_P(GenerateFromAttributesTest, PicksTheBestTemplateTheUserHasEquipmentFor) {
    const Json workout =
        envelopeResult("/api/v1/workout_templates/generate_workout_from_attributes?" + GetParam().query);
    EXPECT_EQ(workout["workout_template_body"]["workout_name"], GetParam().workoutName);
    EXPECT_EQ(workout["workout_template_body"]["workout_duration"], GetParam().duration);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GenerateFromAttributesTest,
    ::testing::Values(
        Generation{"AllEquipment",
                   "duration=30&area_of_body=Lower+Body&modality=Strength&user_id=u1"
                   "&available_equipment%5B1%5D=1&available_equipment%5B3%5D=3",
                   "Lower Body Strength", 30},
        Generation{
            "MissingDumbbells",
            "duration=20&area_of_body=Lower+Body&modality=Strength&user_id=u1&available_equipment%5B3%5D=3",
            "Core Express", 20},
        Generation{"NoEquipment", "duration=15&area_of_body=Core&modality=Strength&user_id=u1",
                   "Morning Mobility", 15},
        Generation{"Band", "area_of_body=Upper+Body&user_id=u1&available_equipment%5B2%5D=2", "Desk Break",
                   10},
        Generation{"OnlyUser", "user_id=u1", "Morning Mobility", 10},
        Generation{"ShortDemo", "duration=10&area_of_body=Full+Body&modality=Cardio&user_id=u1",
                   "Quick Demo Circuit", 10}),
    [](const auto& info) { return info.param.name; });

struct Refusal {
    std::string name;
    std::string target;
    int status;
};

class WorkoutRefusalTest : public BackendTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(WorkoutRefusalTest, FailsInsideTheEnvelope) {
    const auto result = get(GetParam().target);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, GetParam().status) << result->body;
    const Json body = Json::parse(result->body, nullptr, false);
    EXPECT_EQ(body.value("success", Json()), Json(false)) << result->body;
    EXPECT_TRUE(body.value("error_message", Json()).is_string()) << result->body;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, WorkoutRefusalTest,
    ::testing::Values(
        Refusal{"UnknownTemplate", "/api/v1/workout_templates/99/generate_workout?user_id=u1", 404},
        Refusal{"TemplateWithoutUser", "/api/v1/workout_templates/12/generate_workout", 400},
        Refusal{"AttributesWithoutUser",
                "/api/v1/workout_templates/generate_workout_from_attributes?duration=10", 400},
        Refusal{"DurationNotANumber",
                "/api/v1/workout_templates/generate_workout_from_attributes?duration=ten&user_id=u1", 400},
        Refusal{"UnknownEquipment",
                "/api/v1/workout_templates/"
                "generate_workout_from_attributes?user_id=u1&available_equipment%5B9%5D=9",
                400},
        Refusal{"EquipmentValueDiffers",
                "/api/v1/workout_templates/"
                "generate_workout_from_attributes?user_id=u1&available_equipment%5B1%5D=2",
                400},
        Refusal{"ScoreWithoutUser", "/api/v1/movement_health/score", 400},
        Refusal{"FlagsWithoutUser", "/api/v1/body_segments/user_body_flags", 400}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kinlo::demo::testing
