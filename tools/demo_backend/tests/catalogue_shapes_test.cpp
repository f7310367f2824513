#include <map>
#include <regex>
#include <set>

#include "backend_fixture.h"

namespace kinlo::demo::testing {
namespace {

// The JSON shapes the module's record readers accept, key by key; a checker that also flags keys the
// records do not know, so a misspelt optional key in a fixture cannot hide behind its default.
enum class Kind { Integer, String, Boolean, Object, Array, IntegerOrString, DateTime };

struct Shape {
    Kind kind = Kind::Object;
    bool optional = false;  // null or absent takes the record's default
    std::vector<std::pair<std::string, Shape>> fields;
    std::vector<Shape> element;
};

Shape leaf(Kind kind) {
    Shape shape;
    shape.kind = kind;
    return shape;
}
Shape integer() {
    return leaf(Kind::Integer);
}
Shape text() {
    return leaf(Kind::String);
}
Shape boolean() {
    return leaf(Kind::Boolean);
}
Shape dateTime() {
    return leaf(Kind::DateTime);
}
Shape integerOrText() {
    return leaf(Kind::IntegerOrString);
}
Shape object(std::vector<std::pair<std::string, Shape>> fields) {
    Shape shape = leaf(Kind::Object);
    shape.fields = std::move(fields);
    return shape;
}
Shape arrayOf(Shape element) {
    Shape shape = leaf(Kind::Array);
    shape.element.push_back(std::move(element));
    return shape;
}
Shape optional(Shape shape) {
    shape.optional = true;
    return shape;
}

void check(const Json& value, const Shape& shape, const std::string& path, std::vector<std::string>& errors) {
    static const std::regex isoDateTime(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2}))");
    if (value.is_null() && shape.optional) return;
    const auto fail = [&](const std::string& what) {
        errors.push_back(path + ": " + what + ", got " + value.dump());
    };
    switch (shape.kind) {
        case Kind::Integer:
            if (!value.is_number_integer()) fail("expected an integer");
            return;
        case Kind::String:
            if (!value.is_string()) fail("expected a string");
            return;
        case Kind::Boolean:
            if (!value.is_boolean()) fail("expected a boolean");
            return;
        case Kind::IntegerOrString:
            if (!value.is_number_integer() && !value.is_string()) fail("expected an integer or a string");
            return;
        case Kind::DateTime:
            if (!value.is_string() || !std::regex_match(value.get<std::string>(), isoDateTime)) {
                fail("expected an ISO-8601 date-time");
            }
            return;
        case Kind::Array:
            if (!value.is_array()) {
                fail("expected an array");
                return;
            }
            for (std::size_t i = 0; i < value.size(); ++i) {
                check(value[i], shape.element.front(), path + "[" + std::to_string(i) + "]", errors);
            }
            return;
        case Kind::Object:
            if (!value.is_object()) {
                fail("expected an object");
                return;
            }
            std::set<std::string> known;
            for (const auto& [key, fieldShape] : shape.fields) {
                known.insert(key);
                if (!value.contains(key)) {
                    if (!fieldShape.optional) errors.push_back(path + ": missing \"" + key + "\"");
                    continue;
                }
                check(value[key], fieldShape, path + "." + key, errors);
            }
            for (const auto& [key, member] : value.items()) {
                if (!known.contains(key)) errors.push_back(path + ": unexpected key \"" + key + "\"");
            }
            return;
    }
}

const Shape kAssessment = object({
    {"id", integer()},
    {"partner_id", integer()},
    {"label", text()},
    {"assessment_thumbnail", optional(text())},
    {"assessment_video", optional(text())},
    {"assessment_type", text()},
    {"assessment_series_id", optional(integer())},
    {"assessment_category_id", optional(integer())},
    {"cues", arrayOf(text())},
    {"description", text()},
    {"available_assessment_values", arrayOf(object({{"id", integer()},
                                                    {"description", text()},
                                                    {"assessment_id", integer()},
                                                    {"value", text()},
                                                    {"assessment_value_image", optional(text())}}))},
    {"is_bilateral", boolean()},
    {"assessment_question", optional(text())},
    {"answering_directions", optional(text())},
    {"sub_assessment_order", optional(integer())},
    {"primary_assessment_id", optional(integer())},
});

const Shape kSerie = object({{"id", integer()},
                             {"name", text()},
                             {"order", optional(integer())},
                             {"description", text()},
                             {"thumbnail_url", text()}});

const Shape kDimensions = object({
    {"assessment_series", arrayOf(kSerie)},
    {"assessment_categories", arrayOf(object({{"id", integer()},
                                              {"name", text()},
                                              {"order", optional(integer())},
                                              {"assessment_series", arrayOf(kSerie)}}))},
});

const Shape kUserValue = object({{"id", integer()},
                                 {"user_id", text()},
                                 {"kinlo_user_id", integer()},
                                 {"partner_id", integer()},
                                 {"assessment_id", integer()},
                                 {"value", optional(text())},
                                 {"left_value", optional(text())},
                                 {"right_value", optional(text())}});

const Shape kPrescribedExercise = object({
    {"id", integer()},
    {"name", text()},
    {"is_bilateral", boolean()},
    {"recommended_duration", optional(integer())},
    {"exercise_video", optional(text())},
    {"exercise_image", optional(text())},
    {"exercise_audio_cue", optional(text())},
    {"exercise_audio_name", optional(text())},
    {"exercise_cues", arrayOf(object({{"id", integer()}, {"exercise_id", integer()}, {"label", text()}}))},
});

const Shape kBodySegment = object({{"body_segment_id", integer()},
                                   {"status", text()},
                                   {"label", text()},
                                   {"prescribed_execises", arrayOf(kPrescribedExercise)}});

const Shape kReliefResponse = object(
    {{"node_id", optional(integer())}, {"page", optional(object({{"type", text()}, {"id", integer()}}))}});

const Shape kEquipment = object({{"id", integer()}, {"label", text()}});

const Shape kTemplate = object({{"id", integer()},
                                {"name", text()},
                                {"num_exercises", integer()},
                                {"link_to_image", optional(text())},
                                {"modality", text()},
                                {"duration", integer()},
                                {"area_of_body", optional(text())},
                                {"equipment_needed", optional(arrayOf(integer()))},
                                {"tags", optional(arrayOf(text()))},
                                {"description", optional(text())}});

const Shape kExerciseData = object({
    {"id", optional(integer())},
    {"name", optional(text())},
    {"is_bilateral", optional(boolean())},
    {"tags", optional(arrayOf(text()))},
    {"recommended_duration", optional(integer())},
    {"exercise_video_url", optional(text())},
    {"exercise_image_url", optional(text())},
    {"exercise_equipment", optional(arrayOf(kEquipment))},
    {"exercise_cues", optional(arrayOf(object({{"id", integer()},
                                               {"exercise_id", integer()},
                                               {"label", text()},
                                               {"created_at", dateTime()},
                                               {"updated_at", dateTime()}})))},
    {"exercise_audio_cue_url", optional(text())},
    {"exercise_audio_name_url", optional(text())},
});

const Shape kWorkout = object({
    {"id", integer()},
    {"workout_template_body",
     object({{"workout_name", text()},
             {"workout_blocks",
              arrayOf(object({{"exercises", optional(arrayOf(object({{"reps", integer()},
                                                                     {"rest", integer()},
                                                                     {"sets", integer()},
                                                                     {"duration", integer()},
                                                                     {"is_amrap", boolean()},
                                                                     {"is_timed", boolean()},
                                                                     {"exercise_id", integerOrText()},
                                                                     {"exercise_type", text()},
                                                                     {"exercise_data", kExerciseData},
                                                                     {"block_name", optional(text())}})))},
                              {"block_name", text()},
                              {"number_of_repetitions", integer()},
                              {"block_description", optional(text())}}))},
             {"workout_duration", integer()},
             {"workout_modality", text()},
             {"workout_description", text()},
             {"workout_area_of_body", text()},
             {"required_equipment_labels", optional(arrayOf(text()))}})},
    {"partner_id", integer()},
    {"created_at", dateTime()},
    {"updated_at", dateTime()},
});

enum class Envelope { Kinlo, SecondClient };

struct ShapeCase {
    std::string name;
    std::string target;
    Envelope envelope;
    Shape result;
};

class WireShapeTest : public BackendTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(WireShapeTest, AnswersInTheRecordsTheModuleReads) {
    const ShapeCase& shapeCase = GetParam();
    const Json result = shapeCase.envelope == Envelope::Kinlo ? kinloResult(shapeCase.target)
                                                              : envelopeResult(shapeCase.target);
    std::vector<std::string> errors;
    check(result, shapeCase.result, "result", errors);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    if (result.is_array()) {
        EXPECT_FALSE(result.empty()) << "no sample content";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, WireShapeTest,
    ::testing::Values(
        ShapeCase{"Assessments", "/api/v1/assessments", Envelope::Kinlo, arrayOf(kAssessment)},
        ShapeCase{"OneAssessment", "/api/v1/assessments/104", Envelope::Kinlo, kAssessment},
        ShapeCase{"Dimensions", "/api/v1/assessments_dimensions", Envelope::Kinlo, kDimensions},
        ShapeCase{"UserValues", "/api/v1/assessment_values?user_id=demo-user", Envelope::Kinlo,
                  arrayOf(kUserValue)},
        ShapeCase{"PartnerExercise", "/api/v1/partner_exercises/207", Envelope::Kinlo, kPrescribedExercise},
        ShapeCase{"BodySegmentExercises",
                  "/api/v1/body_segments/body_segment_exercises?user_id=u1&exclude_all_equipment=true",
                  Envelope::Kinlo, arrayOf(kBodySegment)},
        ShapeCase{"TemplateAttributes", "/api/v1/workout_templates/attributes", Envelope::SecondClient,
                  object({{"Modality", arrayOf(text())},
                          {"Duration", arrayOf(integer())},
                          {"Area_of_body", arrayOf(text())}})},
        ShapeCase{"Equipment", "/api/v1/exercises/equipment", Envelope::SecondClient, arrayOf(kEquipment)},
        ShapeCase{"Templates", "/api/v1/workout_templates/list", Envelope::SecondClient, arrayOf(kTemplate)},
        ShapeCase{"RecommendedTemplates", "/api/v1/workout_templates/list?tags=recommended",
                  Envelope::SecondClient, arrayOf(kTemplate)},
        ShapeCase{
            "WorkoutFromAttributes",
            "/api/v1/workout_templates/generate_workout_from_attributes?duration=20&area_of_body=Lower+Body"
            "&modality=Strength&user_id=u1&available_equipment%5B1%5D=1&available_equipment%5B3%5D=3",
            Envelope::SecondClient, kWorkout},
        ShapeCase{"WorkoutFromTemplate", "/api/v1/workout_templates/11/generate_workout?user_id=u1",
                  Envelope::SecondClient, kWorkout},
        ShapeCase{"HealthScore", "/api/v1/movement_health/score?user_id=u1", Envelope::SecondClient,
                  object({{"movement_health_score", integer()}})},
        ShapeCase{"BodyFlags", "/api/v1/body_segments/user_body_flags?user_id=u1", Envelope::SecondClient,
                  arrayOf(object({{"body_segment_id", integer()}, {"status", text()}, {"label", text()}}))}),
    [](const auto& info) { return info.param.name; });

using ReliefShapeTest = BackendTest;

TEST_F(ReliefShapeTest, PagesAnswerInTheReliefRecord) {
    const Json answer = postJson("/api/v1/relief/1/next_page",
                                 Json{{"current_node", 0}, {"assessment_values", Json::object()}});
    std::vector<std::string> errors;
    check(answer.value("result", Json()), kReliefResponse, "result", errors);
    EXPECT_TRUE(answer.contains("result"));
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

using SampleContentTest = BackendTest;

TEST_F(SampleContentTest, CoversEveryFeatureOfTheModule) {
    const Json assessments = kinloResult("/api/v1/assessments");
    std::set<std::string> types;
    std::map<std::int64_t, int> seriesSizes;
    bool bilateral = false;
    bool valueImages = false;
    bool videos = false;
    for (const auto& assessment : assessments) {
        types.insert(assessment["assessment_type"].get<std::string>());
        bilateral = bilateral || assessment["is_bilateral"].get<bool>();
        videos = videos || assessment.value("assessment_video", Json()).is_string();
        for (const auto& value : assessment["available_assessment_values"]) {
            valueImages = valueImages || value.value("assessment_value_image", Json()).is_string();
        }
        if (assessment["assessment_series_id"].is_number_integer()) {
            ++seriesSizes[assessment["assessment_series_id"].get<std::int64_t>()];
        }
    }
    EXPECT_EQ(types,
              (std::set<std::string>{"Drop-down", "Video-Slider", "Multiple Choice", "Discrete slider"}));
    EXPECT_TRUE(bilateral);
    EXPECT_TRUE(valueImages);
    EXPECT_TRUE(videos);
    EXPECT_TRUE(
        std::any_of(seriesSizes.begin(), seriesSizes.end(), [](auto& size) { return size.second == 3; }));

    const Json categories = kinloResult("/api/v1/assessments_dimensions")["assessment_categories"];
    ASSERT_GE(categories.size(), 2u);
    EXPECT_TRUE(std::any_of(categories.begin(), categories.end(),
                            [](auto& c) { return !c["assessment_series"].empty(); }));
    EXPECT_TRUE(std::any_of(categories.begin(), categories.end(),
                            [](auto& c) { return c["assessment_series"].empty(); }));

    const Json segments = kinloResult("/api/v1/body_segments/body_segment_exercises?user_id=u1");
    EXPECT_GE(std::count_if(segments.begin(), segments.end(),
                            [](auto& segment) { return !segment["prescribed_execises"].empty(); }),
              3);

    const Json recommended = envelopeResult("/api/v1/workout_templates/list?tags=recommended");
    EXPECT_FALSE(recommended.empty());

    const Json workout = envelopeResult("/api/v1/workout_templates/12/generate_workout?user_id=u1");
    const Json blocks = workout["workout_template_body"]["workout_blocks"];
    EXPECT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(
        std::any_of(blocks.begin(), blocks.end(), [](auto& b) { return b["number_of_repetitions"] > 1; }));

    std::set<std::string> statuses;
    const Json flags = envelopeResult("/api/v1/body_segments/user_body_flags?user_id=u1");
    for (const auto& flag : flags) statuses.insert(flag["status"].get<std::string>());
    EXPECT_EQ(flags.size(), 7u);
    EXPECT_EQ(statuses, (std::set<std::string>{"RED", "GREEN", "YELLOW"}));
}

}  // namespace
}  // namespace kinlo::demo::testing
