#include "kinlo_components/features/workout/domain/question_answer.h"

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_api/models/assessments/hash_combine.h"

namespace kinlo {

nlohmann::ordered_json QuestionAnswer::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["question_id"] = questionId;
    out["description"] = description;
    out["value"] = value;
    out["selected"] = selected;
    return out;
}

QuestionAnswer QuestionAnswer::copyWith(const QuestionAnswerChanges& changes) const {
    return QuestionAnswer{
        .id = changes.id.value_or(id),
        .questionId = changes.questionId.value_or(questionId),
        .description = changes.description.value_or(description),
        .value = changes.value.value_or(value),
        .selected = changes.selected.value_or(selected),
    };
}

std::string QuestionAnswer::toString() const {
    using debug_text::of;
    return "QuestionAnswer(id: " + of(id) + ", questionId: " + of(questionId) +
           ", description: " + of(description) + ", value: " + of(value) + ", selected: " + of(selected) +
           ")";
}

}  // namespace kinlo

std::size_t std::hash<kinlo::QuestionAnswer>::operator()(const kinlo::QuestionAnswer& value) const noexcept {
    using kinlo::hashing::add;
    std::size_t seed = 0;
    add(seed, value.id);
    add(seed, value.questionId);
    add(seed, value.description);
    add(seed, value.value);
    add(seed, value.selected);
    return seed;
}
