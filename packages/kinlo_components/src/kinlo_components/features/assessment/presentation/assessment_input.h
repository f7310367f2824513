#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kinlo_api/models/assessments/assessment.h"
#include "kinlo_components/features/assessments/domain/form_submission_status.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

struct AssessmentInputStateChanges;

// Answering one assessment on its own. `answers` holds one entry, or for a two-sided assessment
// the left value and then the right one.
struct AssessmentInputState {
    Assessment assessment;
    std::vector<std::string> answers;
    std::string answer;
    FormSubmissionStatus status = FormSubmissionStatus::initial;

    AssessmentInputState copyWith(const AssessmentInputStateChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const AssessmentInputState&, const AssessmentInputState&) = default;
};

struct AssessmentInputStateChanges {
    std::optional<std::vector<std::string>> answers{};
    std::optional<std::string> answer{};
    std::optional<FormSubmissionStatus> status{};
};

// The confirm button is enabled while this holds.
bool isValid(const AssessmentInputState& state);
// The answer as an "assessment_values" object: id text to the one entry, or to the left/right
// object for two entries; empty for any other count.
nlohmann::ordered_json mapValues(const AssessmentInputState& state);

// What a screen may do with the answer in place of submitting it (the relief flow collects it).
using AssessmentCustomAction = std::function<void(const nlohmann::ordered_json& values)>;

// The flow of one assessment answered on its own: records values, moves from the left to the right
// side, submits.
class AssessmentInput final : public Notifier<AssessmentInputState> {
public:
    explicit AssessmentInput(Assessment assessment) : _assessment(std::move(assessment)) {}

    AssessmentInputState build(Ref ref) override;

    void addAnswer(const std::optional<std::string>& value);
    // Moves on to the right side, or submits.
    void confirmAnswer();
    // Submits `values` in the background; status goes to inProgress, then success or failure.
    void submitAnswers(nlohmann::ordered_json values);
    // The confirm press: with a custom action it hands mapValues over and does nothing else.
    void confirmPressed(const AssessmentCustomAction& customAction);

private:
    Assessment _assessment;
};

// One unit per assessment record (compared by value).
extern const NotifierProviderFamily<AssessmentInput, Assessment> assessmentInputProvider;

// Submits `values` for the configured user and, on success, marks the catalogue stale and counts the
// submission, also when `ref`'s unit is gone by then (the page was left); `setStatus` is called only
// while `ref` is alive. Shared by both assessment flows.
void submitAssessmentValues(const Ref& ref, nlohmann::ordered_json values,
                            std::function<void(FormSubmissionStatus)> setStatus);

}  // namespace kinlo
