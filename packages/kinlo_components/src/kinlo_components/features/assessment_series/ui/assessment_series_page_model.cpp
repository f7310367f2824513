#include "kinlo_components/features/assessment_series/ui/assessment_series_page_model.h"

#include <QPointer>

#include "kinlo_components/features/assessment/ui/assessment_arguments.h"

namespace kinlo {

AlertDialogContent seriesLeaveDialog(const std::string& accentColor) {
    return {.title = "Leave without finishing?",
            .content = "If you leave now, your responses won't be saved.",
            .confirmText = "Stay and Finish",
            .cancelText = "Leave Anyway",
            .colorActions = "",
            .colorTexts = accentColor};
}

QString AssessmentSeriesPageModel::questionNumber() const {
    return QStringLiteral("QUESTION %1/%2").arg(_state.currentNumberQuestion).arg(_state.totalQuestions);
}

QString AssessmentSeriesPageModel::label() const { return QString::fromStdString(_state.currentAssessment.label); }

QString AssessmentSeriesPageModel::controlName() const {
    return _available ? controlViewName(_state.currentAssessment.assessmentType) : QString();
}

QString AssessmentSeriesPageModel::inputKey() const { return QString::number(_state.currentAssessment.id); }

void AssessmentSeriesPageModel::start() {
    try {
        // Builds the unit; a series it cannot show throws here.
        (void)container().read(assessmentSeriesProvider(_serieId));
        _unit = container().listen<AssessmentSeriesState>(
            assessmentSeriesProvider(_serieId), [this](const AssessmentSeriesState& state) { show(state); }, true);
    } catch (const std::exception&) {
        // Not in the loaded catalogue, or without questions.
        _unit.reset();
        setState(State::Error);
    }
}

void AssessmentSeriesPageModel::show(const AssessmentSeriesState& state) {
    const bool succeeded = state.status == FormSubmissionStatus::success && _state.status != FormSubmissionStatus::success;
    _available = true;
    if (!(state.currentAssessment == _state.currentAssessment) || _current.isNull())
        _current = recordVariant(state.currentAssessment);
    _state = state;
    emit seriesChanged();
    setState(State::Content);
    if (succeeded) navigator()->push(routes::assessmentSeriesCompleteDialog(_state.assessmentInfo));
}

void AssessmentSeriesPageModel::leave() {
    // The answers go with the page, also while its view is still on its way out; taps on that
    // view do nothing more.
    _left = true;
    _available = false;
    _unit.reset();
}

AssessmentSeries& AssessmentSeriesPageModel::series() {
    return container().read(assessmentSeriesProvider.notifier(_serieId));
}

void AssessmentSeriesPageModel::addAnswer(const QString& value) {
    if (navigator() == nullptr || !_available) return;
    series().addAnswer(value.toStdString());
}

void AssessmentSeriesPageModel::back() {
    if (navigator() == nullptr || _left) return;
    if (!_available || _state.currentNumberQuestion <= 1) {
        leave();
        navigator()->goBack();
        return;
    }
    series().setPreviousAssessment();
}

void AssessmentSeriesPageModel::close() {
    if (navigator() == nullptr || _left) return;
    NavigationStack& stack = navigator()->stack();
    const std::uint64_t page = stack.top() != nullptr ? stack.top()->id : 0;
    const QPointer<AssessmentSeriesPageModel> self(this);
    stack.push(routes::alertDialog(seriesLeaveDialog(_accentColor.toStdString())),
               [self, &stack, page](const RouteResult& result) {
                   // false is "Leave Anyway"; true ("Stay and Finish") or no answer keeps the page.
                   if (!self || !result.is_boolean() || result.get<bool>()) return;
                   if (stack.top() == nullptr || stack.top()->id != page) return;
                   self->leave();
                   stack.pop();
               });
}

void AssessmentSeriesPageModel::act() {
    if (navigator() == nullptr || !actionEnabled() || inProgress()) return;
    if (isValid(_state)) {
        series().submitAnswers();
    } else {
        series().setNextAssessment();
    }
}

void AssessmentSeriesCompleteDialogModel::setAssessmentInfo(const QVariant& value) {
    _value = value;
    _info = recordArgument<assessments_repository::AssessmentInfo>(value);
    emit infoChanged();
}

QString AssessmentSeriesCompleteDialogModel::name() const {
    return _info ? QString::fromStdString(_info->name).toUpper() : QString();
}

QString AssessmentSeriesCompleteDialogModel::thumbnailUrl() const {
    return _info ? QString::fromStdString(_info->thumbnailUrl) : QString();
}

void AssessmentSeriesCompleteDialogModel::seeAllAssessments() {
    if (navigator() == nullptr) return;
    NavigationStack& stack = navigator()->stack();
    stack.pop(true);
    if (stack.top() != nullptr && stack.top()->route.name == routes::assessmentSeries(0).name) stack.pop();
}

}  // namespace kinlo
