#include "kinlo_components/features/workout/domain/workout_question.h"

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"

namespace kinlo {

nlohmann::ordered_json WorkoutQuestion::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["question"] = question;
    out["answers"] = toJsonArray(answers);
    out["expanded"] = expanded;
    out["multiple_choice"] = multipleChoice;
    out["type"] = type;
    out["icon"] = icon;
    out["answers_selected"] = answersSelected;
    return out;
}

WorkoutQuestion WorkoutQuestion::copyWith(const WorkoutQuestionChanges& changes) const {
    return WorkoutQuestion{
        .id = changes.id.value_or(id),
        .question = changes.question.value_or(question),
        .answers = changes.answers.value_or(answers),
        .expanded = changes.expanded.value_or(expanded),
        .multipleChoice = changes.multipleChoice.value_or(multipleChoice),
        .type = changes.type.value_or(type),
        .icon = changes.icon.value_or(icon),
        .answersSelected = changes.answersSelected.value_or(answersSelected),
    };
}

std::string WorkoutQuestion::toString() const {
    using debug_text::of;
    return "WorkoutQuestion(id: " + of(id) + ", question: " + of(question) + ", answers: " + of(answers) +
           ", expanded: " + of(expanded) + ", multipleChoice: " + of(multipleChoice) + ", type: " + of(type) +
           ", icon: " + of(icon) + ", answersSelected: " + of(answersSelected) + ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::WorkoutQuestion>::operator()(
    const kinlo::WorkoutQuestion& value) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, value.id);
    add(seed, value.question);
    add(seed, value.answers);
    add(seed, value.expanded);
    add(seed, value.multipleChoice);
    add(seed, value.type);
    add(seed, value.icon);
    add(seed, value.answersSelected);
    return seed;
}
