/*
 * Runs a series of assessments as one questionnaire and submits the answers together. build()
 * copies the series out of the loaded catalogue, or throws if it cannot. From then on each
 * operation derives a new state with copyWith() and publishes it through setState(). Stepping
 * forward restores any answer held for the next question, while stepping back drops the answer of
 * the question being left. The availability flag keeps operations away from a state that was never
 * built.
 */
#include "kinlo_components/features/assessment_series/presentation/assessment_series.h"

#include <algorithm>

#include "kinlo_api/models/assessments/debug_text.h"
#include "kinlo_components/features/assessment/presentation/assessment_input.h"
#include "kinlo_components/features/assessments/presentation/assessments_provider.h"

namespace kinlo {

namespace {

// A linear search, because the answers are a vector that keeps insertion order. Gives end() when
// the key is missing.
SeriesAnswers::const_iterator findAnswer(const SeriesAnswers& answers, const std::string& key) {
    return std::find_if(answers.begin(), answers.end(), [&](const auto& entry) { return entry.first == key; });
}

// Gives an empty text when there is no answer, the same value canContinue() reads as unanswered.
std::string answerFor(const SeriesAnswers& answers, const Assessment& assessment) {
    const auto found = findAnswer(answers, std::to_string(assessment.id));
    return found == answers.end() ? std::string() : found->second;
}

}  // namespace

// An empty optional keeps the old field, so clearing a text takes an optional that holds "". The
// series info, total and question list have no entry in the changes and stay as build() set them.
AssessmentSeriesState AssessmentSeriesState::copyWith(const AssessmentSeriesStateChanges& changes) const {
    AssessmentSeriesState copy = *this;
    if (changes.currentAssessment) copy.currentAssessment = *changes.currentAssessment;
    if (changes.currentNumberQuestion) copy.currentNumberQuestion = *changes.currentNumberQuestion;
    if (changes.answers) copy.answers = *changes.answers;
    if (changes.currentAnswerQuestion) copy.currentAnswerQuestion = *changes.currentAnswerQuestion;
    if (changes.status) copy.status = *changes.status;
    return copy;
}

std::string AssessmentSeriesState::toString() const {
    using debug_text::of;
    std::string answerText = "{";
    for (std::size_t i = 0; i < answers.size(); ++i)
        answerText += (i ? ", " : "") + of(answers[i].first) + ": " + of(answers[i].second);
    answerText += "}";
    // The qualified kinlo::toString is needed: inside this member, the plain name would find the
    // member function and hide the free one.
    return "AssessmentSeriesState(assessmentInfo: " + assessmentInfo.toString() +
           ", currentAssessment: " + currentAssessment.toString() + ", totalQuestions: " + of(totalQuestions) +
           ", currentNumberQuestion: " + of(currentNumberQuestion) + ", answers: " + answerText +
           ", currentAnswerQuestion: " + of(currentAnswerQuestion) + ", assessmentsSerie: " + of(assessmentsSerie) +
           ", status: " + kinlo::toString(status) + ")";
}

// Compares counts only, which works because addAnswer() keeps one entry per assessment id. With 3
// questions and 2 answers the result is false.
bool isValid(const AssessmentSeriesState& state) {
    return state.totalQuestions == static_cast<std::int64_t>(state.answers.size());
}

bool canContinue(const AssessmentSeriesState& state) { return !state.currentAnswerQuestion.empty(); }

// Depends on the position, not on the answers: question 3 of 3 gives "Complete", 2 of 3 gives
// "Continue".
std::string actionLabel(const AssessmentSeriesState& state) {
    return state.currentNumberQuestion == state.totalQuestions ? "Complete" : "Continue";
}

nlohmann::ordered_json seriesValues(const SeriesAnswers& answers) {
    // Starting from object() makes an empty series serialize as {} rather than null. The ordered
    // type keeps insertion order, where plain json would sort the keys as text and put "10" before
    // "9".
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const auto& [key, value] : answers) values[key] = value;
    return values;
}

AssessmentSeriesUnavailable::AssessmentSeriesUnavailable(std::int64_t serieId)
    : std::runtime_error("assessment series " + std::to_string(serieId) +
                         " has no assessments in the loaded catalogue") {}

AssessmentSeriesState AssessmentSeries::build(Ref ref) {
    // Cleared first, so that if this build throws, the operations stay disabled even after an
    // earlier successful one.
    _available = false;
    // Read once, without watching and without starting a load: a catalogue that is not held or
    // still loading counts as empty.
    Catalogue catalogue;
    if (ref.exists(assessmentsProvider)) {
        const AsyncValue<Catalogue> current = ref.read(assessmentsProvider);
        // Null while there is no loaded value; the catalogue then stays empty and the search below
        // ends in the final throw.
        if (const Catalogue* loaded = current.valueOrNull()) catalogue = *loaded;
    }
    for (const auto& category : catalogue) {
        for (const auto& info : category.assessmentInfos) {
            if (info.serieId != _serieId) continue;
            // Must come before front(), which is undefined on an empty list. The first entry with
            // this id decides; later ones are not searched.
            if (info.assessments.empty()) throw AssessmentSeriesUnavailable(_serieId);
            _available = true;
            // Number 1 goes with front(): the two must always move together, since the next and
            // previous steps compute their index from the number.
            return AssessmentSeriesState{
                .assessmentInfo = info,
                .currentAssessment = info.assessments.front(),
                .totalQuestions = static_cast<std::int64_t>(info.assessments.size()),
                .currentNumberQuestion = 1,
                .answers = {},
                .currentAnswerQuestion = "",
                .assessmentsSerie = info.assessments,
                .status = FormSubmissionStatus::initial,
            };
        }
    }
    throw AssessmentSeriesUnavailable(_serieId);
}

void AssessmentSeries::addAnswer(const std::optional<std::string>& value) {
    // A missing value is ignored, but an empty text is stored like any other answer.
    if (!_available || !value) return;
    const AssessmentSeriesState& current = state();
    SeriesAnswers answers = current.answers;
    const std::string key = std::to_string(current.currentAssessment.id);
    auto found = std::find_if(answers.begin(), answers.end(), [&](const auto& entry) { return entry.first == key; });
    // Overwriting in place keeps both the order and the count. After answering 11 and 12, a new
    // answer for 11 still leaves two entries, so isValid() is not misled.
    if (found != answers.end()) {
        found->second = *value;
    } else {
        answers.emplace_back(key, *value);
    }
    // The new state is complete before setState() runs; `current` refers to the old one and is not
    // used after this.
    setState(current.copyWith({.answers = std::move(answers), .currentAnswerQuestion = *value}));
}

void AssessmentSeries::setNextAssessment() {
    if (!_available) return;
    const AssessmentSeriesState& current = state();
    const std::int64_t n = current.currentNumberQuestion;
    // On the last question there is nothing to move to, and the index below would be past the end.
    if (n >= current.totalQuestions) return;
    // The number counts from 1 and the list from 0, so the number itself is the index of the next
    // question: on question 1, index 1 is the second.
    const Assessment& next = current.assessmentsSerie[static_cast<std::size_t>(n)];
    setState(current.copyWith({.currentAssessment = next,
                               .currentNumberQuestion = n + 1,
                               .currentAnswerQuestion = answerFor(current.answers, next)}));
}

void AssessmentSeries::setPreviousAssessment() {
    if (!_available) return;
    const AssessmentSeriesState& current = state();
    const std::int64_t n = current.currentNumberQuestion;
    // The first question has no predecessor.
    if (n - 1 <= 0) return;
    // Two less than the number, again because of counting from 1: on question 3, index 1 is
    // question 2.
    const Assessment& previous = current.assessmentsSerie[static_cast<std::size_t>(n - 2)];
    // Looked up before the current answer is dropped.
    const std::string previousAnswer = answerFor(current.answers, previous);
    SeriesAnswers answers = current.answers;
    // An empty current answer leaves the list untouched. Otherwise the entry is removed, so going
    // back from question 3 with all 3 answered leaves 2, and isValid() turns false until it is
    // answered again.
    if (!current.currentAnswerQuestion.empty()) {
        const std::string key = std::to_string(current.currentAssessment.id);
        std::erase_if(answers, [&](const auto& entry) { return entry.first == key; });
    }
    setState(current.copyWith({.currentAssessment = previous,
                               .currentNumberQuestion = n - 1,
                               .answers = std::move(answers),
                               .currentAnswerQuestion = previousAnswer}));
}

// Sends all the answers as one object keyed by assessment id, and mirrors the reported submission
// status into the state.
void AssessmentSeries::submitAnswers() {
    if (!_available) return;
    submitAssessmentValues(ref(), seriesValues(state().answers), [this](FormSubmissionStatus status) {
        // Reads the state afresh for each status, so changes made since the submission began are
        // kept and only the status is replaced.
        setState(state().copyWith({.status = status}));
    });
}

// The family key becomes the notifier's series id, the one build() searches the catalogue for.
const NotifierProviderFamily<AssessmentSeries, std::int64_t> assessmentSeriesProvider(
    "assessmentSeriesProvider", Lifetime::autoDispose,
    [](const std::int64_t& serieId) { return std::make_unique<AssessmentSeries>(serieId); });

}  // namespace kinlo
