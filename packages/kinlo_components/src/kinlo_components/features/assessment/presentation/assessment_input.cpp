#include "kinlo_components/features/assessment/presentation/assessment_input.h"

#include <memory>
#include <utility>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_components/features/assessments/presentation/assessments_provider.h"
#include "kinlo_components/persistence/module_keys_manager.h"
#include "kinlo_components/persistence/usage_data_manager.h"
#include "kinlo_components/services/assessments_repository_provider.h"

namespace kinlo {

namespace {

nlohmann::ordered_json twoSided(const std::string& left, const std::string& right) {
    nlohmann::ordered_json sides = nlohmann::ordered_json::object();
    sides["left_value"] = left;
    sides["right_value"] = right;
    return sides;
}

nlohmann::ordered_json oneMember(std::int64_t id, nlohmann::ordered_json value) {
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    values[std::to_string(id)] = std::move(value);
    return values;
}

Task<void> submitting(Ref ref, nlohmann::ordered_json values, std::function<void(FormSubmissionStatus)> setStatus) {
    Container& container = ref.container();
    const std::weak_ptr<const bool> containerAlive = container.liveness();
    bool accepted = false;
    try {
        const std::string userId = container.read(moduleKeys()).userId;
        const auto repository = container.read(assessmentsRepositoryProvider);
        auto request = repository->submitAssessmentValue(userId, std::move(values));
        co_await std::move(request);
        accepted = true;
    } catch (...) {
        // Any failure (refused, transport) leaves the answers for another attempt.
    }
    if (containerAlive.expired()) co_return;
    if (!accepted) {
        if (ref.alive()) setStatus(FormSubmissionStatus::failure);
        co_return;
    }
    // The backend stored the answers: they count and the catalogue is stale even when the page
    // that sent them is gone.
    if (ref.alive()) setStatus(FormSubmissionStatus::success);
    container.invalidate(assessmentsProvider);
    container.read(usageDataManagerProvider.notifier()).incrementAssessmentsSubmitted();
}

}  // namespace

AssessmentInputState AssessmentInputState::copyWith(const AssessmentInputStateChanges& changes) const {
    AssessmentInputState copy = *this;
    if (changes.answers) copy.answers = *changes.answers;
    if (changes.answer) copy.answer = *changes.answer;
    if (changes.status) copy.status = *changes.status;
    return copy;
}

std::string AssessmentInputState::toString() const {
    using debug_text::of;
    return "AssessmentInputState(assessment: " + assessment.toString() + ", answers: " + of(answers) +
           ", answer: " + of(answer) + ", status: " + kinlo::toString(status) + ")";
}

bool isValid(const AssessmentInputState& state) { return !state.answer.empty(); }

nlohmann::ordered_json mapValues(const AssessmentInputState& state) {
    if (state.answers.size() == 2) return oneMember(state.assessment.id, twoSided(state.answers[0], state.answers[1]));
    if (state.answers.size() == 1) return oneMember(state.assessment.id, state.answers[0]);
    return nlohmann::ordered_json::object();
}

void submitAssessmentValues(const Ref& ref, nlohmann::ordered_json values,
                            std::function<void(FormSubmissionStatus)> setStatus) {
    setStatus(FormSubmissionStatus::inProgress);
    startDetached(submitting(ref, std::move(values), std::move(setStatus)));
}

AssessmentInputState AssessmentInput::build(Ref) {
    return AssessmentInputState{.assessment = _assessment, .answers = {}, .answer = "",
                                .status = FormSubmissionStatus::initial};
}

void AssessmentInput::addAnswer(const std::optional<std::string>& value) {
    if (!value) return;
    std::vector<std::string> answers = state().answers;
    if (state().assessment.isBilateral) {
        switch (answers.size()) {
            case 0:
                answers.push_back(*value);
                break;
            case 1:
                answers[0] = *value;
                break;
            case 2:
                answers[1] = *value;
                break;
            default:
                return;
        }
    } else if (answers.empty()) {
        answers.push_back(*value);
    } else {
        answers[0] = *value;
    }
    setState(state().copyWith({.answers = std::move(answers), .answer = *value}));
}

void AssessmentInput::confirmAnswer() {
    const AssessmentInputState& current = state();
    const std::int64_t id = current.assessment.id;
    if (!current.assessment.isBilateral) {
        if (current.answers.empty()) return;
        submitAnswers(oneMember(id, current.answers[0]));
        return;
    }
    if (current.answers.size() == 1) {
        std::vector<std::string> answers = current.answers;
        answers.emplace_back();
        setState(current.copyWith({.answers = std::move(answers), .answer = ""}));
        return;
    }
    if (current.answers.size() == 2) submitAnswers(oneMember(id, twoSided(current.answers[0], current.answers[1])));
}

void AssessmentInput::submitAnswers(nlohmann::ordered_json values) {
    submitAssessmentValues(ref(), std::move(values), [this](FormSubmissionStatus status) {
        setState(state().copyWith({.status = status}));
    });
}

void AssessmentInput::confirmPressed(const AssessmentCustomAction& customAction) {
    if (customAction) {
        customAction(mapValues(state()));
        return;
    }
    confirmAnswer();
}

const NotifierProviderFamily<AssessmentInput, Assessment> assessmentInputProvider(
    "assessmentInputProvider", Lifetime::autoDispose,
    [](const Assessment& assessment) { return std::make_unique<AssessmentInput>(assessment); });

}  // namespace kinlo
