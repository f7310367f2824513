#include "kinlo_api/models/assessments/assessment.h"

#include <array>
#include <string_view>
#include <utility>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"
#include "kinlo_api/models/assessments/object_fields.h"

namespace kinlo {

namespace {

template <class T>
void replace(T& field, const std::optional<T>& change) {
    if (change) field = *change;
}

nlohmann::ordered_json optionalJson(const std::optional<std::int64_t>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

constexpr std::array<std::string_view, 16> kKeys = {
    "id", "partner_id", "label", "assessment_thumbnail", "assessment_video", "assessment_type",
    "assessment_series_id", "assessment_category_id", "cues", "description", "available_assessment_values",
    "is_bilateral", "assessment_question", "answering_directions", "sub_assessment_order",
    "primary_assessment_id"};

namespace {

Assessment fromFields(const json::ObjectFields<kKeys.size()>& fields) {
    return Assessment{
        .id = fields.requireInt(0),
        .partnerId = fields.requireInt(1),
        .label = fields.requireString(2),
        .assessmentThumbnail = fields.stringOr(3, ""),
        .assessmentVideo = fields.stringOr(4, ""),
        .assessmentType = assessmentTypeFromJson(fields.requireString(5)),
        .assessmentSeriesId = fields.optionalInt(6),
        .assessmentCategoryId = fields.optionalInt(7),
        .cues = fields.decodeArray(8, [](json::Element cue) { return json::requireString(cue, ""); }),
        .description = fields.requireString(9),
        .availableAssessmentValues = fields.decodeArray(10, AvailableAssessmentValue::fromJson),
        .isBilateral = fields.requireBool(11),
        .hasUserData = false,
        .assessmentQuestion = fields.stringOr(12, ""),
        .answeringDirections = fields.stringOr(13, ""),
        .subAssessmentOrder = fields.intOr(14, 0),
        .primaryAssessmentId = fields.optionalInt(15),
    };
}

}  // namespace

Assessment Assessment::fromJson(json::Element element) {
    return fromFields(json::ObjectFields(json::requireObject(element, ""), kKeys));
}

Assessment Assessment::catalogueEntryFromJson(json::Element element) {
    const json::ObjectFields fields(json::requireObject(element, ""), kKeys);
    if (fields.has(6)) return fromFields(fields);
    Assessment entry;
    entry.id = fields.requireInt(0);
    entry.partnerId = fields.requireInt(1);
    entry.label = fields.requireString(2);
    entry.assessmentThumbnail = fields.stringOr(3, "");
    fields.checkStringOrNull(4);
    entry.assessmentType = assessmentTypeFromJson(json::requireStringView(fields.require(5), kKeys[5]));
    entry.assessmentCategoryId = fields.optionalInt(7);
    fields.checkArray(8, [](json::Element cue) { json::requireStringView(cue, ""); });
    entry.description = fields.requireString(9);
    fields.checkArray(10, AvailableAssessmentValue::check);
    entry.isBilateral = fields.requireBool(11);
    fields.checkStringOrNull(12);
    fields.checkStringOrNull(13);
    entry.subAssessmentOrder = fields.intOr(14, 0);
    entry.primaryAssessmentId = fields.optionalInt(15);
    return entry;
}

nlohmann::ordered_json Assessment::toJson() const {
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (const AvailableAssessmentValue& value : availableAssessmentValues) values.push_back(value.toJson());
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["partner_id"] = partnerId;
    out["label"] = label;
    out["assessment_thumbnail"] = assessmentThumbnail;
    out["assessment_video"] = assessmentVideo;
    out["assessment_type"] = assessmentTypeToJson(assessmentType);
    out["assessment_series_id"] = optionalJson(assessmentSeriesId);
    out["assessment_category_id"] = optionalJson(assessmentCategoryId);
    out["cues"] = cues;
    out["description"] = description;
    out["available_assessment_values"] = std::move(values);
    out["is_bilateral"] = isBilateral;
    out["assessment_question"] = assessmentQuestion;
    out["answering_directions"] = answeringDirections;
    out["sub_assessment_order"] = subAssessmentOrder;
    out["primary_assessment_id"] = optionalJson(primaryAssessmentId);
    return out;
}

Assessment Assessment::copyWith(const AssessmentChanges& changes) const {
    Assessment copy = *this;
    replace(copy.id, changes.id);
    replace(copy.partnerId, changes.partnerId);
    replace(copy.label, changes.label);
    replace(copy.assessmentThumbnail, changes.assessmentThumbnail);
    replace(copy.assessmentVideo, changes.assessmentVideo);
    replace(copy.assessmentType, changes.assessmentType);
    replace(copy.assessmentSeriesId, changes.assessmentSeriesId);
    replace(copy.assessmentCategoryId, changes.assessmentCategoryId);
    replace(copy.cues, changes.cues);
    replace(copy.description, changes.description);
    replace(copy.availableAssessmentValues, changes.availableAssessmentValues);
    replace(copy.isBilateral, changes.isBilateral);
    replace(copy.hasUserData, changes.hasUserData);
    replace(copy.assessmentQuestion, changes.assessmentQuestion);
    replace(copy.answeringDirections, changes.answeringDirections);
    replace(copy.subAssessmentOrder, changes.subAssessmentOrder);
    replace(copy.primaryAssessmentId, changes.primaryAssessmentId);
    return copy;
}

std::string Assessment::toString() const {
    using debug_text::of;
    return "Assessment(id: " + of(id) + ", partnerId: " + of(partnerId) + ", label: " + of(label) +
           ", assessmentThumbnail: " + of(assessmentThumbnail) + ", assessmentVideo: " + of(assessmentVideo) +
           ", assessmentType: " + kinlo::toString(assessmentType) +
           ", assessmentSeriesId: " + of(assessmentSeriesId) +
           ", assessmentCategoryId: " + of(assessmentCategoryId) + ", cues: " + of(cues) +
           ", description: " + of(description) +
           ", availableAssessmentValues: " + of(availableAssessmentValues) +
           ", isBilateral: " + of(isBilateral) + ", hasUserData: " + of(hasUserData) +
           ", assessmentQuestion: " + of(assessmentQuestion) +
           ", answeringDirections: " + of(answeringDirections) +
           ", subAssessmentOrder: " + of(subAssessmentOrder) +
           ", primaryAssessmentId: " + of(primaryAssessmentId) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::Assessment>::operator()(const kinlo::Assessment& a) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, a.id);
    add(seed, a.partnerId);
    add(seed, a.label);
    add(seed, a.assessmentThumbnail);
    add(seed, a.assessmentVideo);
    add(seed, a.assessmentType);
    add(seed, a.assessmentSeriesId);
    add(seed, a.assessmentCategoryId);
    add(seed, a.cues);
    add(seed, a.description);
    add(seed, a.availableAssessmentValues);
    add(seed, a.isBilateral);
    add(seed, a.hasUserData);
    add(seed, a.assessmentQuestion);
    add(seed, a.answeringDirections);
    add(seed, a.subAssessmentOrder);
    add(seed, a.primaryAssessmentId);
    return seed;
}
