#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "assessments_repository/models/assessment_info.h"
#include "kinlo_api/models/assessments/assessment.h"
#include "kinlo_components/features/assessments/domain/form_submission_status.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// Answers keyed by assessment id text, in insertion order.
using SeriesAnswers = std::vector<std::pair<std::string, std::string>>;

struct AssessmentSeriesStateChanges;

// One series being answered: the current question and the answers given so far.
struct AssessmentSeriesState {
    assessments_repository::AssessmentInfo assessmentInfo;
    Assessment currentAssessment;
    std::int64_t totalQuestions = 0;
    // Counted from 1.
    std::int64_t currentNumberQuestion = 1;
    SeriesAnswers answers;
    std::string currentAnswerQuestion;
    std::vector<Assessment> assessmentsSerie;
    FormSubmissionStatus status = FormSubmissionStatus::initial;

    AssessmentSeriesState copyWith(const AssessmentSeriesStateChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const AssessmentSeriesState&, const AssessmentSeriesState&) = default;
};

struct AssessmentSeriesStateChanges {
    std::optional<Assessment> currentAssessment{};
    std::optional<std::int64_t> currentNumberQuestion{};
    std::optional<SeriesAnswers> answers{};
    std::optional<std::string> currentAnswerQuestion{};
    std::optional<FormSubmissionStatus> status{};
};

// Every question has an answer: the action button then submits ("Complete").
bool isValid(const AssessmentSeriesState& state);
// The action button is enabled while the current question has an answer.
bool canContinue(const AssessmentSeriesState& state);
// "Complete" on the last question, "Continue" before it.
std::string actionLabel(const AssessmentSeriesState& state);
// The answers as the "assessment_values" object, in map order.
nlohmann::ordered_json seriesValues(const SeriesAnswers& answers);

// The series page cannot be shown: the loaded catalogue has no entry for the series, or its entry
// lists no assessment. The unit is then in its failed state and the page shows the error view.
class AssessmentSeriesUnavailable : public std::runtime_error {
public:
    explicit AssessmentSeriesUnavailable(std::int64_t serieId);
};

// The flow of one series: question by question, then one submission of all answers.
class AssessmentSeries final : public Notifier<AssessmentSeriesState> {
public:
    explicit AssessmentSeries(std::int64_t serieId) : _serieId(serieId) {}

    // Throws AssessmentSeriesUnavailable (see there).
    AssessmentSeriesState build(Ref ref) override;

    // Each operation does nothing on a series that is unavailable.
    void addAnswer(const std::optional<std::string>& value);
    void setNextAssessment();
    void setPreviousAssessment();
    void submitAnswers();

private:
    std::int64_t _serieId;
    bool _available = false;
};

extern const NotifierProviderFamily<AssessmentSeries, std::int64_t> assessmentSeriesProvider;

}  // namespace kinlo
