#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kinlo_api/models/assessments/assessment.h"
#include "kinlo_api/models/assessments/assessments_dimensions.h"
#include "kinlo_api/models/assessments/user_assessment_value.h"

namespace kinlo {
namespace {

nlohmann::ordered_json fullAssessment() {
    return nlohmann::ordered_json::parse(R"({
        "id": 12, "partner_id": 3, "label": "Squat", "assessment_thumbnail": "t.jpg",
        "assessment_video": "v.mp4", "assessment_type": "Drop-down", "assessment_series_id": 4,
        "assessment_category_id": 9, "cues": ["Knees out", "Chest up"], "description": "How deep?",
        "available_assessment_values": [
            {"id": 1, "description": "Low", "assessment_id": 12, "value": "1", "assessment_value_image": "1.png"},
            {"id": 2, "description": "High", "assessment_id": 12, "value": "2"}],
        "is_bilateral": true, "assessment_question": "Q?", "answering_directions": "Pick one",
        "sub_assessment_order": 2, "primary_assessment_id": 11})");
}

Assessment decode(const nlohmann::ordered_json& value) {
    const json::Document document = json::Document::fromJson(value);
    return Assessment::fromJson(document.root());
}

TEST(AssessmentRecord, DecodesEveryField) {
    const Assessment a = decode(fullAssessment());
    EXPECT_EQ(a.id, 12);
    EXPECT_EQ(a.partnerId, 3);
    EXPECT_EQ(a.assessmentType, AssessmentType::dropdown);
    EXPECT_EQ(a.assessmentSeriesId, 4);
    EXPECT_EQ(a.cues, (std::vector<std::string>{"Knees out", "Chest up"}));
    ASSERT_EQ(a.availableAssessmentValues.size(), 2u);
    EXPECT_EQ(a.availableAssessmentValues[0].assessmentValueImage, "1.png");
    EXPECT_EQ(a.availableAssessmentValues[1].assessmentValueImage, "");
    EXPECT_TRUE(a.isBilateral);
    EXPECT_FALSE(a.hasUserData);
    EXPECT_EQ(a.subAssessmentOrder, 2);
    EXPECT_EQ(a.primaryAssessmentId, 11);
}

TEST(AssessmentRecord, OptionalFieldsTakeTheirDefaults) {
    nlohmann::ordered_json value = fullAssessment();
    for (const char* key : {"assessment_thumbnail", "assessment_video", "assessment_question",
                            "answering_directions", "sub_assessment_order", "assessment_series_id"})
        value.erase(key);
    value["primary_assessment_id"] = nullptr;
    // A key the record does not list is ignored, also one that claims an answer.
    value["has_user_data"] = true;
    value["hasUserData"] = true;
    const Assessment a = decode(value);
    EXPECT_EQ(a.assessmentThumbnail, "");
    EXPECT_EQ(a.assessmentVideo, "");
    EXPECT_EQ(a.assessmentQuestion, "");
    EXPECT_EQ(a.answeringDirections, "");
    EXPECT_EQ(a.subAssessmentOrder, 0);
    EXPECT_EQ(a.assessmentSeriesId, std::nullopt);
    EXPECT_EQ(a.primaryAssessmentId, std::nullopt);
    EXPECT_FALSE(a.hasUserData);
}

struct BadAssessment {
    std::string name;
    std::string key;
    nlohmann::ordered_json value;  // discarded when `remove`
    bool remove = false;
};

class AssessmentRejects : public ::testing::TestWithParam<BadAssessment> {};

Assessment decodeEntry(const nlohmann::ordered_json& value) {
    const json::Document document = json::Document::fromJson(value);
    return Assessment::catalogueEntryFromJson(document.root());
}

// Both readers refuse it: the catalogue's, which keeps less of an assessment of no series, checks
// what it leaves out as strictly.
TEST_P(AssessmentRejects, FailsToDecode) {
    nlohmann::ordered_json value = fullAssessment();
    if (GetParam().remove) {
        value.erase(GetParam().key);
    } else {
        value[GetParam().key] = GetParam().value;
    }
    EXPECT_THROW(decode(value), json::JsonError);
    EXPECT_THROW(decodeEntry(value), json::JsonError);
    if (GetParam().key == "assessment_series_id") return;
    value.erase("assessment_series_id");
    EXPECT_THROW(decodeEntry(value), json::JsonError);
}

nlohmann::ordered_json valuesWith(const char* key, nlohmann::ordered_json field) {
    nlohmann::ordered_json values = fullAssessment()["available_assessment_values"];
    values[1][key] = std::move(field);
    return values;
}

TEST(AssessmentRecord, CatalogueEntryOfNoSeriesKeepsWhatAnEntryShows) {
    nlohmann::ordered_json value = fullAssessment();
    EXPECT_EQ(decodeEntry(value), decode(value));
    value.erase("assessment_series_id");
    const Assessment full = decode(value);
    const Assessment entry = decodeEntry(value);
    EXPECT_EQ(entry.id, 12);
    EXPECT_EQ(entry.label, "Squat");
    EXPECT_EQ(entry.description, "How deep?");
    EXPECT_EQ(entry.assessmentThumbnail, "t.jpg");
    EXPECT_EQ(entry.assessmentSeriesId, std::nullopt);
    EXPECT_EQ(entry,
              full.copyWith({.assessmentVideo = "", .cues = std::vector<std::string>{},
                             .availableAssessmentValues = std::vector<AvailableAssessmentValue>{},
                             .assessmentQuestion = "", .answeringDirections = ""}));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, AssessmentRejects,
    ::testing::Values(BadAssessment{"TypeLowerCase", "assessment_type", "drop-down"},
                      BadAssessment{"TypeWithoutHyphen", "assessment_type", "Dropdown"},
                      BadAssessment{"TypeUnknown", "assessment_type", "Slider"},
                      BadAssessment{"TypeNull", "assessment_type", nullptr},
                      BadAssessment{"TypeMissing", "assessment_type", nullptr, true},
                      BadAssessment{"CuesNull", "cues", nullptr},
                      BadAssessment{"CueNotText", "cues", nlohmann::ordered_json::array({"a", 3})},
                      BadAssessment{"IdAsDouble", "id", 12.0},
                      BadAssessment{"IdAsText", "id", "12"},
                      BadAssessment{"LabelMissing", "label", nullptr, true},
                      BadAssessment{"DescriptionNull", "description", nullptr},
                      BadAssessment{"BilateralAsNumber", "is_bilateral", 1},
                      BadAssessment{"ValueNotObject", "available_assessment_values",
                                    nlohmann::ordered_json::array({1})},
                      BadAssessment{"ThumbnailNotText", "assessment_thumbnail", 5},
                      BadAssessment{"VideoNotText", "assessment_video", 5},
                      BadAssessment{"QuestionNotText", "assessment_question", false},
                      BadAssessment{"DirectionsNotText", "answering_directions", 1},
                      BadAssessment{"SeriesIdAsText", "assessment_series_id", "4"},
                      BadAssessment{"ValuesNull", "available_assessment_values", nullptr},
                      BadAssessment{"ValueWithoutValue", "available_assessment_values", valuesWith("value", nullptr)},
                      BadAssessment{"ValueIdAsDouble", "available_assessment_values", valuesWith("id", 2.0)},
                      BadAssessment{"ValueDescriptionNotText", "available_assessment_values",
                                    valuesWith("description", 3)},
                      BadAssessment{"ValueImageNotText", "available_assessment_values",
                                    valuesWith("assessment_value_image", true)}),
    [](const auto& info) { return info.param.name; });

TEST(AssessmentRecord, KeyOrderDoesNotMatterAndTheFirstOfTwoEqualKeysCounts) {
    const nlohmann::ordered_json ordered = fullAssessment();
    nlohmann::ordered_json reversed = nlohmann::ordered_json::object();
    std::vector<std::string> keys;
    for (const auto& member : ordered.items()) keys.push_back(member.key());
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) reversed[*it] = ordered[*it];
    EXPECT_EQ(decode(reversed), decode(ordered));

    // Written by hand: a JSON value type cannot hold a key twice.
    const auto twice = json::Document::parse(
        R"({"id": 1, "partner_id": 2, "label": "first", "label": "second", "assessment_type": "Drop-down",
            "assessment_video": null, "assessment_video": "late.mp4", "cues": [], "description": "d",
            "available_assessment_values": [], "is_bilateral": false})");
    const Assessment a = Assessment::fromJson(twice.root());
    EXPECT_EQ(a.label, "first");
    EXPECT_EQ(a.assessmentVideo, "");
}

TEST(AssessmentRecord, TypesReadTheirExactStrings) {
    const std::pair<const char*, AssessmentType> types[] = {{"Drop-down", AssessmentType::dropdown},
                                                            {"Video-Slider", AssessmentType::videoSlider},
                                                            {"Multiple Choice", AssessmentType::multipleChoice},
                                                            {"Discrete slider", AssessmentType::discreteSlider}};
    for (const auto& [text, type] : types) {
        EXPECT_EQ(assessmentTypeFromJson(text), type);
        EXPECT_EQ(assessmentTypeToJson(type), text);
    }
    EXPECT_EQ(toString(AssessmentType::videoSlider), "AssessmentType.videoSlider");
}

TEST(AssessmentRecord, EncodingRoundTripsExceptTheAnswerMark) {
    nlohmann::ordered_json value = fullAssessment();
    value["cues"] = nlohmann::ordered_json::array();
    const Assessment marked = decode(value).copyWith({.hasUserData = true});
    const nlohmann::ordered_json encoded = marked.toJson();
    EXPECT_FALSE(encoded.contains("has_user_data"));
    EXPECT_EQ(encoded.size(), 16u);
    EXPECT_EQ(encoded.begin().key(), "id");
    EXPECT_EQ(encoded["assessment_type"], "Drop-down");
    const Assessment again = decode(encoded);
    EXPECT_NE(again, marked);
    EXPECT_EQ(again, marked.copyWith({.hasUserData = false}));
    EXPECT_TRUE(again.cues.empty());
}

TEST(AssessmentRecord, EqualityAndHashCoverTheAnswerMark) {
    const Assessment a = decode(fullAssessment());
    const Assessment b = a.copyWith({.hasUserData = true});
    EXPECT_NE(a, b);
    EXPECT_EQ(std::hash<Assessment>{}(a), std::hash<Assessment>{}(decode(fullAssessment())));
    EXPECT_NE(std::hash<Assessment>{}(a), std::hash<Assessment>{}(b));
    EXPECT_NE(a, a.copyWith({.assessmentSeriesId = std::optional<std::int64_t>{}}));
}

TEST(AssessmentRecord, DebugTextNamesTheRecordAndItsFields) {
    const std::string text = decode(fullAssessment()).toString();
    EXPECT_EQ(text.rfind("Assessment(id: 12, partnerId: 3, label: \"Squat\"", 0), 0u) << text;
    EXPECT_NE(text.find("assessmentType: AssessmentType.dropdown"), std::string::npos);
    EXPECT_NE(text.find("AvailableAssessmentValue(id: 1, description: \"Low\""), std::string::npos);
    EXPECT_NE(text.find("primaryAssessmentId: 11)"), std::string::npos);
}

TEST(UserAssessmentValueRecord, AllThreeValuesMayBeNull) {
    const auto document = json::Document::parse(
        R"({"id": 1, "user_id": "u", "kinlo_user_id": 2, "partner_id": 3, "assessment_id": 4,
            "value": null, "left_value": null})");
    const UserAssessmentValue value = UserAssessmentValue::fromJson(document.root());
    EXPECT_EQ(value.assessmentId, 4);
    EXPECT_EQ(value.value, std::nullopt);
    EXPECT_EQ(value.rightValue, std::nullopt);
    const auto again = json::Document::fromJson(value.toJson());
    EXPECT_EQ(UserAssessmentValue::fromJson(again.root()), value);
    EXPECT_TRUE(value.toJson()["left_value"].is_null());
}

TEST(DimensionsRecord, SeriesAndCategoriesWithoutOrderHaveOrderZero) {
    const auto document = json::Document::parse(R"({
        "assessment_series": [{"id": 1, "name": "S", "description": "d", "thumbnail_url": "t"}],
        "assessment_categories": [{"id": 2, "name": "C", "order": null,
            "assessment_series": [{"id": 1, "name": "S", "order": 5, "description": "d", "thumbnail_url": "t"}]}]})");
    const AssessmentsDimensions dimensions = AssessmentsDimensions::fromJson(document.root());
    EXPECT_EQ(dimensions.assessmentSeries.at(0).order, 0);
    EXPECT_EQ(dimensions.assessmentCategories.at(0).order, 0);
    EXPECT_EQ(dimensions.assessmentCategories.at(0).assessmentSeries.at(0).order, 5);
    const auto again = json::Document::fromJson(dimensions.toJson());
    EXPECT_EQ(AssessmentsDimensions::fromJson(again.root()), dimensions);
    EXPECT_EQ(dimensions.assessmentCategories[0].toString(),
              "AssessmentCategory(id: 2, name: \"C\", order: 0, assessmentSeries: [AssessmentSerie(id: 1, name: "
              "\"S\", order: 5, description: \"d\", thumbnailUrl: \"t\")])");
}

TEST(DimensionsRecord, CategoriesAreRequired) {
    for (const char* body : {R"({"assessment_series": []})", R"({"assessment_series": [], "assessment_categories": null})",
                             R"({"assessment_series": [], "assessment_categories": [{"id": 1, "name": "C"}]})"}) {
        const auto document = json::Document::parse(body);
        EXPECT_THROW(AssessmentsDimensions::fromJson(document.root()), json::JsonError) << body;
    }
}

}  // namespace
}  // namespace kinlo
