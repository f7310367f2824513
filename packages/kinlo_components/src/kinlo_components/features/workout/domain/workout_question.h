#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kinlo_components/features/workout/domain/question_answer.h"
#include "kinlo_components/features/workout/domain/read_only_list.h"

namespace kinlo {

struct WorkoutQuestionChanges;

// One question of the session builder. Built in code and only written as JSON.
struct WorkoutQuestion {
    // 0 to 3.
    std::int64_t id = 0;
    // Shown inside the open question.
    std::string question;
    ReadOnlyList<QuestionAnswer> answers;
    bool expanded = false;
    bool multipleChoice = false;
    // The heading: "Time", "Equipment", "Body Area", "Focus".
    std::string type;
    // Asset path of the question's SVG icon.
    std::string icon;
    // The selected answers' descriptions joined by "\n".
    std::string answersSelected;

    // Every key, in the order of the fields.
    nlohmann::ordered_json toJson() const;
    WorkoutQuestion copyWith(const WorkoutQuestionChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const WorkoutQuestion&, const WorkoutQuestion&) = default;
};

// Fields to replace in copyWith; unset members keep their value.
struct WorkoutQuestionChanges {
    std::optional<std::int64_t> id{};
    std::optional<std::string> question{};
    std::optional<ReadOnlyList<QuestionAnswer>> answers{};
    std::optional<bool> expanded{};
    std::optional<bool> multipleChoice{};
    std::optional<std::string> type{};
    std::optional<std::string> icon{};
    std::optional<std::string> answersSelected{};
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::WorkoutQuestion> {
    std::size_t operator()(const kinlo::WorkoutQuestion& value) const noexcept;
};
