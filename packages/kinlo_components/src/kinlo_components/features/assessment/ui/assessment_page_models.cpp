/*
 * Backs the assessment page, its answering view and its dialogs with models that sit between the
 * providers and the navigation stack. A record arrives as a QVariant and is unpacked once, and the
 * getters derive display text from it. Answers go out to the input notifier, and the resulting
 * state comes back through a listener, which refreshes the view and opens the completion dialog on
 * success. Many actions check for a navigator first, since they need a started view.
 */
#include "kinlo_components/features/assessment/ui/assessment_page_models.h"

#include <algorithm>

#include "kinlo_components/features/assessment/presentation/assessment_providers.h"
#include "kinlo_components/features/assessment/ui/assessment_arguments.h"
#include "kinlo_components/features/assessments/presentation/catalogue_entry.h"
#include "kinlo_components/navigation/routes.h"
#include "kinlo_components/utils/helpers.h"

namespace kinlo {

QString controlViewName(AssessmentType type) {
    switch (type) {
        case AssessmentType::dropdown:
            return QStringLiteral("DropDownValues");
        case AssessmentType::videoSlider:
            return QStringLiteral("VideoSliderValues");
        case AssessmentType::multipleChoice:
            return QStringLiteral("MultipleChoiceValues");
        case AssessmentType::discreteSlider:
            return QStringLiteral("DiscreteSliderValues");
    }
    // Reached only by a value outside the four cases, and yields a null name. Without a default
    // label, compilers that check enum switches can point out a newly added type.
    return {};
}

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// rgba() packs the channels as 0xAARRGGBB, so opaque red becomes 0xFFFF0000.
Color colorOf(const QColor& color) { return Color(static_cast<std::uint32_t>(color.rgba())); }

}  // namespace

// For a bilateral assessment the side follows from the number of answers held: zero or one means
// left, two or more means right. No separate side flag exists, so a change to how answers are
// stored also changes the wording shown here.
AnsweringSide answeringSide(const AssessmentInputState& state) {
    if (!state.assessment.isBilateral) return {"", "Confirm", "assesment"};
    if (state.answers.size() < 2) return {"Left", "Confirm Side", "assesment-left"};
    return {"Right", "Confirm Values", "assesment-right"};
}

QString questionHeading(const Assessment& assessment, const std::string& sideWord, const QColor& plain,
                        const QColor& accent) {
    // Both branches are members of the assessment, so the reference binds without a copy and stays
    // valid as long as the record does.
    const std::string& question =
        assessment.assessmentQuestion.empty() ? assessment.label : assessment.assessmentQuestion;
    // The families only tell the two styles apart; the view's font applies.
    const TextStyle plainStyle{.family = "plain", .size = std::nullopt, .weight = 400, .color = colorOf(plain)};
    const TextStyle accentStyle{.family = "accent", .size = std::nullopt, .weight = 400, .color = colorOf(accent)};
    QString styled;
    for (const TextPiece& piece : generateListText(sideWord, assessment.isBilateral, plainStyle, accentStyle, question)) {
        // The style of a piece is what tells accent from plain. Because the families differ, the
        // comparison still works when both colours are equal.
        const QColor& color = piece.style == accentStyle ? accent : plain;
        // The text is escaped because the result is rich text: a "<" in a question would otherwise
        // start a tag. Passing both arguments in one arg() call also keeps a "%1" inside the
        // question from being replaced.
        styled += QStringLiteral("<font color=\"%1\">%2</font>")
                      .arg(color.name(QColor::HexRgb), text(piece.text).toHtmlEscaped());
    }
    return styled;
}

// ---- the page ---------------------------------------------------------------------------------

void AssessmentPageModel::start() {
    follow<Assessment>(getAssessmentProvider(_assessmentId), [this](const Assessment& assessment) {
        // An equal record raises no signal, so a provider update without changes does not disturb
        // the view.
        if (recordArgument<Assessment>(_assessment) == assessment) return;
        _assessment = recordVariant(assessment);
        emit contentChanged();
    });
}

// ---- the answering view --------------------------------------------------------------------------

void AssessmentContentModel::setAssessment(const QVariant& value) {
    // The record is fixed once the view has started.
    if (navigator() != nullptr) return;
    _assessmentValue = value;
    _assessment = recordArgument<Assessment>(value);
    // Seeds the state so that question() can work out the side before the listener has delivered
    // anything.
    if (_assessment) _state.assessment = *_assessment;
    emit assessmentChanged();
}

QString AssessmentContentModel::label() const { return _assessment ? text(_assessment->label).toUpper() : QString(); }

QString AssessmentContentModel::controlName() const {
    return _assessment ? controlViewName(_assessment->assessmentType) : QString();
}

QString AssessmentContentModel::directions() const {
    if (!_assessment) return {};
    // Without a video the question itself serves as the directions.
    return text(_assessment->assessmentVideo.empty() ? _assessment->assessmentQuestion
                                                     : _assessment->answeringDirections);
}

QString AssessmentContentModel::question() const {
    if (!_assessment) return {};
    return questionHeading(*_assessment, answeringSide(_state).sideWord, _plainColor, _accentColor);
}

void AssessmentContentModel::start() {
    if (!_assessment) return;
    // Remembers which stack entry belongs to this view, for onTop() to compare later. This relies
    // on the view being the top entry when it starts.
    if (const auto* top = navigator()->stack().top()) _entryId = top->id;
    _input = container().listen<AssessmentInputState>(
        assessmentInputProvider(*_assessment), [this](const AssessmentInputState& state) { show(state); }, true);
}

void AssessmentContentModel::show(const AssessmentInputState& state) {
    // Must be computed before _state is overwritten, as it compares the old status with the new
    // one. Only the change into success opens the dialog; a further update that is still
    // successful does not push a second one.
    const bool succeeded = state.status == FormSubmissionStatus::success && _state.status != FormSubmissionStatus::success;
    _state = state;
    emit inputChanged();
    if (succeeded) navigator()->push(routes::assessmentCompleteDialog(*_assessment));
}

bool AssessmentContentModel::onTop() const {
    const auto* top = navigator()->stack().top();
    return top != nullptr && top->id == _entryId;
}

void AssessmentContentModel::addAnswer(const QString& value) {
    if (navigator() == nullptr || !_assessment) return;
    // The answer is not stored here; it goes to the notifier, and the view changes when show()
    // receives the new state.
    container().read(assessmentInputProvider.notifier(*_assessment)).addAnswer(value.toStdString());
}

void AssessmentContentModel::confirm() {
    // Checking inProgress() keeps a second press during a submission from confirming again.
    if (navigator() == nullptr || !_assessment || !isValid(_state) || inProgress()) return;
    container().read(assessmentInputProvider.notifier(*_assessment)).confirmPressed(_customAction);
}

void AssessmentContentModel::openInfo() {
    if (navigator() == nullptr || !_assessment || !onTop()) return;
    navigator()->push(routes::assessmentInfoDialog(*_assessment));
}

void AssessmentContentModel::firstFrameShown() {
    // The flag is set once and not cleared here, so repeated calls start a single timer.
    // openInfo() checks the stack again when the timer fires.
    if (navigator() == nullptr || !_assessment || _infoScheduled) return;
    _infoScheduled = true;
    // Skipped when something else has opened over the page meanwhile.
    _infoTimer = container().scheduler().startTimer(kInfoDelay, [this] { openInfo(); });
}

// ---- the complete dialog -----------------------------------------------------------------------

void AssessmentCompleteDialogModel::setAssessment(const QVariant& value) {
    _value = value;
    _assessment = recordArgument<Assessment>(value);
    emit assessmentChanged();
}

QString AssessmentCompleteDialogModel::label() const {
    return _assessment ? text(_assessment->label).toUpper() : QString();
}

QString AssessmentCompleteDialogModel::videoUrl() const {
    return _assessment ? text(_assessment->assessmentVideo) : QString();
}

void AssessmentCompleteDialogModel::seeAllAssessments() {
    if (navigator() == nullptr) return;
    NavigationStack& stack = navigator()->stack();
    const std::string catalogue = routes::assessments().name;
    const auto& entries = stack.entries();
    // Looks for the catalogue by route name anywhere in the stack. If found, the entries above it
    // are popped and the existing page is kept; otherwise the stack is reset to a new catalogue
    // route.
    const bool below = std::any_of(entries.begin(), entries.end(),
                                   [&](const NavigationStack::Entry& entry) { return entry.route.name == catalogue; });
    if (below) {
        stack.popUntil(catalogue);
    } else {
        stack.reset(routes::assessments());
    }
}

void NextAssessmentButtonModel::start() {
    _unit = container().listen<std::optional<std::int64_t>>(
        nextAssessmentIdProvider(_assessmentId),
        [this](const std::optional<std::int64_t>& next) {
            // Availability is read on both sides of the assignment, so the signal goes out only
            // when the answer differs, not on every new id.
            const bool wasAvailable = available();
            _next = next;
            if (wasAvailable != available()) emit availableChanged();
        },
        true);
}

void NextAssessmentButtonModel::press() {
    if (navigator() == nullptr || !_next) return;
    NavigationStack& stack = navigator()->stack();
    // The route is built while the dialog is still on the stack. After the pop only local
    // variables are used, so the step does not depend on this model's members any more.
    const Route next = continueToNextAssessment(container(), *_next);
    // This dialog goes first; then the assessment page below it gives way to the next one.
    stack.pop();
    stack.replace(next);
}

// ---- the instructions sheet ----------------------------------------------------------------------

void AssessmentInfoDialogModel::setAssessment(const QVariant& value) {
    _value = value;
    _assessment = recordArgument<Assessment>(value);
    emit assessmentChanged();
}

QStringList AssessmentInfoDialogModel::cues() const {
    QStringList list;
    // Without a record the list stays empty, so the view has no cues to show.
    if (_assessment)
        for (const std::string& cue : _assessment->cues) list.append(text(cue));
    return list;
}

QString AssessmentInfoDialogModel::videoUrl() const {
    return _assessment ? text(_assessment->assessmentVideo) : QString();
}

}  // namespace kinlo
