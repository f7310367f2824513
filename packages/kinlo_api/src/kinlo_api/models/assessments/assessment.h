#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_api/models/assessments/assessment_type.h"
#include "kinlo_api/models/assessments/available_assessment_value.h"
#include "kinlo_runtime/json/strict_json.h"

namespace kinlo {

struct AssessmentChanges;

// One question of the catalogue. `hasUserData` is never read from or written to JSON: the
// repository sets it when the user has stored an answer.
struct Assessment {
    std::int64_t id = 0;
    std::int64_t partnerId = 0;
    std::string label;
    std::string assessmentThumbnail;
    std::string assessmentVideo;
    AssessmentType assessmentType = AssessmentType::dropdown;
    std::optional<std::int64_t> assessmentSeriesId;
    std::optional<std::int64_t> assessmentCategoryId;
    std::vector<std::string> cues;
    std::string description;
    std::vector<AvailableAssessmentValue> availableAssessmentValues;
    bool isBilateral = false;
    bool hasUserData = false;
    std::string assessmentQuestion;
    std::string answeringDirections;
    std::int64_t subAssessmentOrder = 0;
    std::optional<std::int64_t> primaryAssessmentId;

    static Assessment fromJson(json::Element element);
    // As fromJson for an assessment of a series. One of no series is shown by the catalogue only as
    // an entry (id, label, description, thumbnail): its video, cues, values, question and directions
    // are checked as fromJson checks them and left empty, which spares most of the copies a
    // catalogue build would make and throw away.
    static Assessment catalogueEntryFromJson(json::Element element);
    nlohmann::ordered_json toJson() const;
    Assessment copyWith(const AssessmentChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const Assessment&, const Assessment&) = default;
};

// Fields to replace in copyWith; unset members keep their value. For the optional fields,
// `std::optional<std::int64_t>{}` clears them.
struct AssessmentChanges {
    std::optional<std::int64_t> id{};
    std::optional<std::int64_t> partnerId{};
    std::optional<std::string> label{};
    std::optional<std::string> assessmentThumbnail{};
    std::optional<std::string> assessmentVideo{};
    std::optional<AssessmentType> assessmentType{};
    std::optional<std::optional<std::int64_t>> assessmentSeriesId{};
    std::optional<std::optional<std::int64_t>> assessmentCategoryId{};
    std::optional<std::vector<std::string>> cues{};
    std::optional<std::string> description{};
    std::optional<std::vector<AvailableAssessmentValue>> availableAssessmentValues{};
    std::optional<bool> isBilateral{};
    std::optional<bool> hasUserData{};
    std::optional<std::string> assessmentQuestion{};
    std::optional<std::string> answeringDirections{};
    std::optional<std::int64_t> subAssessmentOrder{};
    std::optional<std::optional<std::int64_t>> primaryAssessmentId{};
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::Assessment> {
    std::size_t operator()(const kinlo::Assessment& assessment) const noexcept;
};
