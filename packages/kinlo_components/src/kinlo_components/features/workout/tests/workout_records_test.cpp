#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "kinlo_api/models/prescriptions/exercise_cue.h"
#include "kinlo_components/features/workout/domain/equipment.h"
#include "kinlo_components/features/workout/domain/exercise_cue.h"
#include "kinlo_components/features/workout/domain/exercise_data.h"
#include "kinlo_components/features/workout/domain/question_answer.h"
#include "kinlo_components/features/workout/domain/template_attributes.h"
#include "kinlo_components/features/workout/domain/workout.h"
#include "kinlo_components/features/workout/domain/workout_block.h"
#include "kinlo_components/features/workout/domain/workout_category.h"
#include "kinlo_components/features/workout/domain/workout_exercise.h"
#include "kinlo_components/features/workout/domain/workout_question.h"
#include "kinlo_components/features/workout/domain/workout_template.h"
#include "kinlo_components/features/workout/domain/workout_template_body.h"

namespace kinlo {
namespace {

// A complete workout as the backend nests it.
const char* const kWorkoutJson = R"({
  "id": 31, "partner_id": 4, "created_at": "2024-03-01T08:30:00Z", "updated_at": "2024-03-02T09:00:00.250Z",
  "workout_template_body": {
    "workout_name": "Morning mobility", "workout_duration": 20, "workout_modality": "Mobility",
    "workout_description": "Loosen up", "workout_area_of_body": "Full Body",
    "required_equipment_labels": ["Mat"],
    "workout_blocks": [{
      "block_name": "Warm up", "number_of_repetitions": 2, "block_description": "Easy",
      "exercises": [{
        "reps": 10, "rest": 15, "sets": 1, "duration": 30, "is_amrap": false, "is_timed": true,
        "exercise_id": "7", "exercise_type": "mobility",
        "exercise_data": {
          "id": 7, "name": "Cat cow", "is_bilateral": true, "tags": ["spine", "warm"], "recommended_duration": 30,
          "exercise_video_url": "http://media.test/7.mp4", "exercise_image_url": "http://media.test/7.png",
          "exercise_equipment": [{"id": 1, "label": "Mat"}],
          "exercise_cues": [
            {"id": 1, "exercise_id": 7, "label": "Round the back",
             "created_at": "2024-01-01T00:00:00Z", "updated_at": "2024-01-01T00:00:00Z"},
            {"id": 2, "exercise_id": 7, "label": "Breathe out",
             "created_at": "2024-01-01T00:00:00Z", "updated_at": "2024-01-01T00:00:00Z"}],
          "exercise_audio_cue_url": "http://media.test/7-cue.mp3",
          "exercise_audio_name_url": "http://media.test/7-name.mp3"}
      }]
    }]
  }
})";

template <class T>
T decode(const std::string& text) {
    const json::Document document = json::Document::parse(text);
    return T::fromJson(document.root());
}

// The record's JSON form after a read, or the decoding error's text prefixed with "error: ".
template <class T>
std::string reread(const std::string& text) {
    try {
        return decode<T>(text).toJson().dump();
    } catch (const json::JsonError& e) {
        return std::string("error: ") + e.what();
    }
}

struct DecodeCase {
    std::string name;
    std::function<std::string(const std::string&)> read;
    std::string input;
    // The JSON written back, or "error: " and the start of the error text.
    std::string expected;
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class RecordDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(RecordDecoding, ReadsAndWritesBack) {
    const DecodeCase& c = GetParam();
    const std::string out = c.read(c.input);
    if (c.expected.rfind("error: ", 0) == 0) {
        EXPECT_EQ(out.substr(0, c.expected.size()), c.expected) << out;
    } else {
        EXPECT_EQ(out, c.expected);
    }
}

const std::string kExercise =
    R"("reps": 1, "rest": 0, "sets": 1, "duration": 8, "is_amrap": false, "is_timed": true, "exercise_type": "t",
       "exercise_data": {})";
const std::string kEmptyData =
    R"({"id":0,"name":"","is_bilateral":false,"tags":[],"recommended_duration":0,"exercise_video_url":"",)"
    R"("exercise_image_url":"","exercise_equipment":[],"exercise_cues":[],"exercise_audio_cue_url":"",)"
    R"("exercise_audio_name_url":""})";
std::string exerciseOut(const std::string& id) {
    return R"({"reps":1,"rest":0,"sets":1,"duration":8,"is_amrap":false,"is_timed":true,"exercise_id":)" +
           id + R"(,"exercise_type":"t","exercise_data":)" + kEmptyData + R"(,"block_name":null})";
}
std::string cue(const std::string& createdAt) {
    return R"({"id": 1, "exercise_id": 2, "label": "x", "created_at": ")" + createdAt +
           R"(", "updated_at": "2024-01-01T00:00:00Z"})";
}
std::string cueOut(const std::string& createdAt) {
    return R"({"id":1,"exercise_id":2,"label":"x","created_at":")" + createdAt +
           R"(","updated_at":"2024-01-01T00:00:00.000Z"})";
}

const std::vector<DecodeCase> kDecodeCases = {
    {"EmptyExerciseDataTakesEveryDefault", reread<ExerciseData>, "{}", kEmptyData},
    {"ExerciseDataNullsTakeDefaults", reread<ExerciseData>,
     R"({"id": null, "name": null, "is_bilateral": null, "tags": null, "exercise_cues": null})", kEmptyData},
    {"ExerciseDataDefaultOfWrongTypeFails", reread<ExerciseData>, R"({"name": 5})", "error: name"},
    {"ExerciseDataTagNotText", reread<ExerciseData>, R"({"tags": ["a", 1]})", "error: tags[1]"},
    {"EquipmentElementNotObject", reread<ExerciseData>,
     R"({"exercise_equipment": [{"id": 1, "label": "Mat"}, 3]})", "error: exercise_equipment[1]"},

    {"ExerciseIdNumber", reread<WorkoutExercise>, "{" + kExercise + R"(, "exercise_id": 7})",
     exerciseOut("\"7\"")},
    {"ExerciseIdFraction", reread<WorkoutExercise>, "{" + kExercise + R"(, "exercise_id": 7.9})",
     exerciseOut("\"7\"")},
    {"ExerciseIdNegativeFractionTowardZero", reread<WorkoutExercise>,
     "{" + kExercise + R"(, "exercise_id": -7.9})", exerciseOut("\"-7\"")},
    {"ExerciseIdText", reread<WorkoutExercise>, "{" + kExercise + R"(, "exercise_id": "7"})",
     exerciseOut("\"7\"")},
    {"ExerciseIdTextNotANumber", reread<WorkoutExercise>, "{" + kExercise + R"(, "exercise_id": "abc"})",
     exerciseOut("\"0\"")},
    {"ExerciseIdNull", reread<WorkoutExercise>, "{" + kExercise + R"(, "exercise_id": null})",
     "error: exercise_id"},
    {"ExerciseIdTrue", reread<WorkoutExercise>, "{" + kExercise + R"(, "exercise_id": true})",
     "error: exercise_id"},
    {"ExerciseIdMissing", reread<WorkoutExercise>, "{" + kExercise + "}", "error: exercise_id"},
    {"ExerciseDataRequired", reread<WorkoutExercise>,
     R"({"reps": 1, "rest": 0, "sets": 1, "duration": 8, "is_amrap": false, "is_timed": true, "exercise_type": "t",
         "exercise_id": 1})",
     "error: exercise_data"},
    {"NestedFailureNamesTheMember", reread<WorkoutExercise>,
     R"({"reps": 1, "rest": 0, "sets": 1, "duration": 8, "is_amrap": false, "is_timed": true, "exercise_type": "t",
         "exercise_id": 1, "exercise_data": {"exercise_cues": [{"id": 1}]}})",
     "error: exercise_data: exercise_cues[0]: "},
    {"BlockNameOfExerciseKept", reread<WorkoutExercise>,
     "{" + kExercise + R"(, "exercise_id": 7, "block_name": "Warm up"})",
     exerciseOut("\"7\"").substr(0, exerciseOut("\"7\"").size() - 5) + "\"Warm up\"}"},

    {"BlockWithoutExercises", reread<WorkoutBlock>, R"({"block_name": "A", "number_of_repetitions": 0})",
     R"({"exercises":[],"block_name":"A","number_of_repetitions":0,"block_description":""})"},
    {"BlockDescriptionNull", reread<WorkoutBlock>,
     R"({"block_name": "A", "number_of_repetitions": 2, "block_description": null, "exercises": []})",
     R"({"exercises":[],"block_name":"A","number_of_repetitions":2,"block_description":""})"},
    {"BlockRepetitionsNotInteger", reread<WorkoutBlock>,
     R"({"block_name": "A", "number_of_repetitions": "2"})", "error: number_of_repetitions"},

    {"TemplateImageNull", reread<WorkoutTemplate>,
     R"({"id": 3, "name": "Core", "num_exercises": 4, "link_to_image": null, "modality": "Strength", "duration": 10})",
     R"({"id":3,"name":"Core","num_exercises":4,"link_to_image":"","modality":"Strength","duration":10,)"
     R"("area_of_body":"","equipment_needed":[],"tags":[],"description":""})"},
    {"TemplateEquipmentIdsAreIntegers", reread<WorkoutTemplate>,
     R"({"id": 3, "name": "Core", "num_exercises": 4, "modality": "S", "duration": 10, "equipment_needed": ["1"]})",
     "error: equipment_needed[0]"},
    {"TemplateNameRequired", reread<WorkoutTemplate>,
     R"({"id": 3, "num_exercises": 4, "modality": "S", "duration": 10})", "error: name"},

    {"AttributesKeysAreCapitalised", reread<TemplateAttributes>,
     R"({"Modality": ["Strength"], "Duration": [10, 20], "Area_of_body": ["Core"], "Ignored": 1})",
     R"({"Modality":["Strength"],"Duration":[10,20],"Area_of_body":["Core"]})"},
    {"AttributesLowerCaseKeyIsMissing", reread<TemplateAttributes>,
     R"({"modality": ["Strength"], "Duration": [10], "Area_of_body": ["Core"]})", "error: Modality: missing"},
    {"AttributesDurationsAreIntegers", reread<TemplateAttributes>,
     R"({"Modality": [], "Duration": [10, "20"], "Area_of_body": []})", "error: Duration[1]"},

    {"BodyWithoutEquipmentLabels", reread<WorkoutTemplateBody>,
     R"({"workout_name": "W", "workout_blocks": [], "workout_duration": 5, "workout_modality": "M",
         "workout_description": "D", "workout_area_of_body": "A"})",
     R"({"workout_name":"W","workout_blocks":[],"workout_duration":5,"workout_modality":"M",)"
     R"("workout_description":"D","workout_area_of_body":"A","required_equipment_labels":[]})"},
    {"BodyBlocksRequired", reread<WorkoutTemplateBody>,
     R"({"workout_name": "W", "workout_duration": 5, "workout_modality": "M", "workout_description": "D",
         "workout_area_of_body": "A"})",
     "error: workout_blocks"},

    {"CategoryTagsAndTemplatesDefault", reread<WorkoutCategory>, R"({"name": "Back care"})",
     R"({"name":"Back care","tags":[],"workout_templates":[]})"},

    {"UtcDateTimeWrittenBackWithZ", reread<workout::ExerciseCue>, cue("2024-03-01T08:30:00Z"),
     cueOut("2024-03-01T08:30:00.000Z")},
    {"OffsetDateTimeIsTheUtcInstant", reread<workout::ExerciseCue>, cue("2024-03-01T10:30:00+02:00"),
     cueOut("2024-03-01T08:30:00.000Z")},
    {"NegativeOffsetAcrossMidnight", reread<workout::ExerciseCue>, cue("2024-02-29T23:30:00-0100"),
     cueOut("2024-03-01T00:30:00.000Z")},
    {"MicrosecondsKept", reread<workout::ExerciseCue>, cue("2024-03-01T08:30:00.123456Z"),
     cueOut("2024-03-01T08:30:00.123456Z")},
    {"DateTimeWithoutZoneStaysWithout", reread<workout::ExerciseCue>, cue("2024-03-01T08:30:00"),
     cueOut("2024-03-01T08:30:00.000")},
    {"DateTimeNotIso", reread<workout::ExerciseCue>, cue("March 1st 2024"),
     "error: created_at: not an ISO-8601"},
    {"DateTimeOnlyDate", reread<workout::ExerciseCue>, cue("2024-03-01"),
     "error: created_at: not an ISO-8601"},
    {"DateTimeNarrowFields", reread<workout::ExerciseCue>, cue("2024-3-1T8:30:00Z"),
     "error: created_at: not an ISO-8601"},
    {"DateTimeNoSuchDay", reread<workout::ExerciseCue>, cue("2023-02-29T08:30:00Z"),
     "error: created_at: not an ISO-8601"},
    {"DateTimeNoSuchHour", reread<workout::ExerciseCue>, cue("2024-03-01T24:30:00Z"),
     "error: created_at: not an ISO-8601"},
    {"DateTimeTrailingText", reread<workout::ExerciseCue>, cue("2024-03-01T08:30:00Zulu"),
     "error: created_at: not an ISO-8601"},
    {"DateTimeOffsetBeforeYearZero", reread<workout::ExerciseCue>, cue("0000-01-01T00:30:00+01:00"),
     "error: created_at: not an ISO-8601"},
    {"DateTimeOffsetIntoYearZero", reread<workout::ExerciseCue>, cue("0001-01-01T00:30:00+01:00"),
     cueOut("0000-12-31T23:30:00.000Z")},
    // Every date-time form ISO-8601 allows is read; it is written back in the one form above.
    {"BasicFormat", reread<workout::ExerciseCue>, cue("20240301T083000Z"), cueOut("2024-03-01T08:30:00.000Z")},
    {"BasicFormatWithoutSecondsOrZone", reread<workout::ExerciseCue>, cue("20240301T0830"),
     cueOut("2024-03-01T08:30:00.000")},
    {"BasicFormatCommaFractionAndOffset", reread<workout::ExerciseCue>, cue("20240301T103000,25+0200"),
     cueOut("2024-03-01T08:30:00.250Z")},
    {"BasicFormatHourOffset", reread<workout::ExerciseCue>, cue("20240301T0330-05"), cueOut("2024-03-01T08:30:00.000Z")},
    {"HourOnly", reread<workout::ExerciseCue>, cue("2024-03-01T08Z"), cueOut("2024-03-01T08:00:00.000Z")},
    {"FractionOfAMinute", reread<workout::ExerciseCue>, cue("2024-03-01T08:30.5Z"), cueOut("2024-03-01T08:30:30.000Z")},
    {"FractionOfAnHour", reread<workout::ExerciseCue>, cue("20240301T08,25Z"), cueOut("2024-03-01T08:15:00.000Z")},
    {"OrdinalDate", reread<workout::ExerciseCue>, cue("2024-061T08:30:00Z"), cueOut("2024-03-01T08:30:00.000Z")},
    {"OrdinalDateBasic", reread<workout::ExerciseCue>, cue("2024061T083000Z"), cueOut("2024-03-01T08:30:00.000Z")},
    {"WeekDate", reread<workout::ExerciseCue>, cue("2024-W09-5T08:30:00Z"), cueOut("2024-03-01T08:30:00.000Z")},
    {"WeekDateBasic", reread<workout::ExerciseCue>, cue("2024W095T083000Z"), cueOut("2024-03-01T08:30:00.000Z")},
    {"WeekDateInTheYearBefore", reread<workout::ExerciseCue>, cue("2021-W01-1T00:00:00Z"),
     cueOut("2021-01-04T00:00:00.000Z")},
    {"MidnightAtTheEndOfTheDay", reread<workout::ExerciseCue>, cue("2024-02-29T24:00:00Z"),
     cueOut("2024-03-01T00:00:00.000Z")},
    {"LeapSecond", reread<workout::ExerciseCue>, cue("2016-12-31T23:59:60Z"), cueOut("2017-01-01T00:00:00.000Z")},
    {"BasicNarrowHour", reread<workout::ExerciseCue>, cue("20240301T8Z"), "error: created_at: not an ISO-8601"},
    {"BasicYearAndMonthOnly", reread<workout::ExerciseCue>, cue("202403T0830Z"), "error: created_at: not an ISO-8601"},
    {"HalfBasicDate", reread<workout::ExerciseCue>, cue("2024-0301T08:30Z"), "error: created_at: not an ISO-8601"},
    {"NoSuchOrdinalDay", reread<workout::ExerciseCue>, cue("2023-366T08:30Z"), "error: created_at: not an ISO-8601"},
    {"NoSuchWeek", reread<workout::ExerciseCue>, cue("2024-W53-1T08:30Z"), "error: created_at: not an ISO-8601"},
    {"NoSuchWeekday", reread<workout::ExerciseCue>, cue("2024-W09-8T08:30Z"), "error: created_at: not an ISO-8601"},
    {"TwentyFourPastMidnight", reread<workout::ExerciseCue>, cue("2024-03-01T24:00:01Z"),
     "error: created_at: not an ISO-8601"},
    {"SixtySecondsOutsideTheLastMinute", reread<workout::ExerciseCue>, cue("2024-03-01T08:30:60Z"),
     "error: created_at: not an ISO-8601"},
    {"FractionWithoutDigits", reread<workout::ExerciseCue>, cue("20240301T0830.Z"), "error: created_at: not an ISO-8601"},
    {"DateTimeNotText", reread<workout::ExerciseCue>,
     R"({"id": 1, "exercise_id": 2, "label": "x", "created_at": 1709281800, "updated_at": "2024-01-01T00:00:00Z"})",
     "error: created_at"},
    {"WorkoutDateInsideTheBody", reread<Workout>,
     R"({"id": 1, "partner_id": 2, "created_at": "soon", "updated_at": "2024-01-01T00:00:00Z",
         "workout_template_body": {}})",
     "error: workout_template_body: "},
    {"WorkoutNotAnObject", reread<Workout>, "[]", "error: "},
};

INSTANTIATE_TEST_SUITE_P(Records, RecordDecoding, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return info.param.name; });

TEST(WorkoutRecords, ACompleteWorkoutReadsEveryLevelAndWritesTheSameJson) {
    const Workout workout = decode<Workout>(kWorkoutJson);
    EXPECT_EQ(workout.id, 31);
    EXPECT_EQ(workout.partnerId, 4);
    const WorkoutTemplateBody& body = workout.workoutTemplateBody;
    ASSERT_EQ(body.workoutBlocks.size(), 1u);
    const WorkoutBlock& block = body.workoutBlocks[0];
    EXPECT_EQ(block.numberOfRepetitions, 2);
    ASSERT_EQ(block.workoutExercises.size(), 1u);
    const WorkoutExercise& exercise = block.workoutExercises[0];
    EXPECT_EQ(exercise.exerciseId, 7);
    EXPECT_FALSE(exercise.blockName.has_value());
    EXPECT_EQ(exercise.exerciseData.exerciseEquipment.view(), (std::vector<Equipment>{{1, "Mat"}}));
    EXPECT_EQ(exercise.exerciseData.getExerciseCues(),
              (std::vector<std::string>{"Round the back", "Breathe out"}));
    EXPECT_EQ(workout.updatedAt.toIso8601(), "2024-03-02T09:00:00.250Z");

    // Written back and read again, the record is the same; the JSON keeps the keys in field order.
    const Workout again = decode<Workout>(workout.toJson().dump());
    EXPECT_EQ(again, workout);
    EXPECT_EQ(std::hash<Workout>{}(again), std::hash<Workout>{}(workout));
    const std::string dump = workout.toJson().dump();
    EXPECT_LT(dump.find("\"id\":31"), dump.find("\"workout_template_body\""));
    EXPECT_LT(dump.find("\"workout_template_body\""), dump.find("\"partner_id\""));
    EXPECT_NE(dump.find(R"("created_at":"2024-03-01T08:30:00.000Z")"), std::string::npos);
}

template <class L>
concept CanAppend = requires(L list, typename std::remove_cvref_t<L>::value_type value) {
    list.push_back(value);
};

TEST(WorkoutRecords, ListsAreSharedAndReadOnly) {
    const Workout workout = decode<Workout>(kWorkoutJson);
    const Workout copy = workout;
    // A copy hands out the same elements, not copies of them.
    EXPECT_EQ(&copy.workoutTemplateBody.workoutBlocks[0], &workout.workoutTemplateBody.workoutBlocks[0]);
    using Element = decltype(workout.workoutTemplateBody.workoutBlocks[0]);
    static_assert(std::is_const_v<std::remove_reference_t<Element>>);
    static_assert(std::is_const_v<
                  std::remove_reference_t<decltype(*workout.workoutTemplateBody.workoutBlocks.begin())>>);
    static_assert(!CanAppend<decltype(workout.workoutTemplateBody.workoutBlocks)>);
    static_assert(!CanAppend<decltype(workout.workoutTemplateBody.workoutBlocks.view())>);
}

TEST(WorkoutRecords, CopyWithEqualityAndDebugText) {
    const WorkoutExercise exercise = decode<WorkoutExercise>("{" + kExercise + R"(, "exercise_id": 5})");
    const WorkoutExercise named = exercise.copyWith({.blockName = std::optional<std::string>("Warm up")});
    EXPECT_EQ(named.blockName, "Warm up");
    EXPECT_EQ(named.copyWith({.exerciseId = 5}), named);
    EXPECT_NE(named, exercise);
    EXPECT_EQ(named.copyWith({.blockName = std::optional<std::string>{}}), exercise);

    const std::unordered_set<WorkoutExercise> set = {exercise, named, named.copyWith({})};
    EXPECT_EQ(set.size(), 2u);

    EXPECT_EQ((Equipment{1, "Mat \"thin\""}).toString(), R"(Equipment(id: 1, label: "Mat \"thin\""))");
    EXPECT_EQ(
        decode<TemplateAttributes>(R"({"Modality": ["A"], "Duration": [5], "Area_of_body": []})").toString(),
        R"(TemplateAttributes(modality: ["A"], duration: [5], areaOfBody: []))");
    EXPECT_EQ(named.toString().rfind("WorkoutExercise(reps: 1, rest: 0, sets: 1, duration: 8, ", 0), 0u);
    EXPECT_NE(named.toString().find(R"(blockName: "Warm up"))"), std::string::npos);
}

TEST(WorkoutRecords, BuilderQuestionsAreWrittenInFieldOrder) {
    const QuestionAnswer answer{
        .id = 2, .questionId = 0, .description = "20 min", .value = "20", .selected = true};
    const WorkoutQuestion question{.id = 0,
                                   .question = "How long?",
                                   .answers = {answer},
                                   .expanded = false,
                                   .multipleChoice = false,
                                   .type = "Time",
                                   .icon = "assets/time.svg",
                                   .answersSelected = "20 min"};
    EXPECT_EQ(question.toJson().dump(),
              R"({"id":0,"question":"How long?","answers":[{"id":2,"question_id":0,"description":"20 min",)"
              R"("value":"20","selected":true}],"expanded":false,"multiple_choice":false,"type":"Time",)"
              R"("icon":"assets/time.svg","answers_selected":"20 min"})");
    EXPECT_EQ(question.copyWith({.answers = ReadOnlyList<QuestionAnswer>{}}).answers.size(), 0u);
}

// The prescription cue and the workout cue are different records in one program.
TEST(WorkoutRecords, BothExerciseCuesCoexist) {
    const ExerciseCue prescription{.id = 1, .exerciseId = 2, .label = "Slowly"};
    const workout::ExerciseCue session = decode<workout::ExerciseCue>(cue("2024-03-01T08:30:00Z"));
    EXPECT_EQ(prescription.toJson().size(), 3u);
    EXPECT_EQ(session.toJson().size(), 5u);
    EXPECT_EQ(session.toString().rfind("ExerciseCue(id: 1, exerciseId: 2, label: \"x\", createdAt: ", 0), 0u);
}

}  // namespace
}  // namespace kinlo
