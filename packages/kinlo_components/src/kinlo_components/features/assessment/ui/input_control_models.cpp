/*
 * Bridges QML and the plain C++ answer controls. QML sets the properties, componentComplete()
 * builds the control from the record, and gestures then go through the model to the control. The
 * control hands answer text back through the callback from reporter(), which becomes the answered
 * signal, while changed makes QML read the properties again. Until a control exists, getters
 * return neutral fallbacks and gestures do nothing.
 */
#include "kinlo_components/features/assessment/ui/input_control_models.h"

#include <QPointer>
#include <QVariantMap>

#include "kinlo_components/features/assessment/ui/assessment_arguments.h"

namespace kinlo {

void InputControlModel::setAssessment(const QVariant& value) {
    // A control is built once: a new assessment takes a new control.
    if (_complete) return;
    // No signal goes out here: componentComplete() emits changed once the control has been built
    // from the record.
    _value = value;
    _assessment = recordArgument<Assessment>(value);
}

// QML calls this after the initial properties are set, so build() sees them all, whatever order
// they are written in. Without a record no control is built, but changed is still emitted.
void InputControlModel::componentComplete() {
    _complete = true;
    if (_assessment) build(*_assessment);
    emit changed();
}

QVariantList InputControlModel::values() const {
    QVariantList list;
    if (!_assessment) return list;
    for (const AvailableAssessmentValue& value : _assessment->availableAssessmentValues) {
        // The id is passed as qint64 whatever integer type the record uses, so QML gets one known
        // number type.
        list.append(QVariantMap{{"id", QVariant::fromValue<qint64>(value.id)},
                                {"description", QString::fromStdString(value.description)},
                                {"value", QString::fromStdString(value.value)},
                                {"image", QString::fromStdString(value.assessmentValueImage)}});
    }
    return list;
}

ValueChanged InputControlModel::reporter() {
    // QPointer turns null when the model is destroyed, so a callback that is still held then does
    // nothing instead of reaching a dead object.
    return [self = QPointer<InputControlModel>(this)](const std::string& value) {
        if (self) emit self->answered(QString::fromStdString(value));
    };
}

// ---- drop-down -----------------------------------------------------------------------------------

void DropDownValuesModel::build(const Assessment& assessment) {
    _control = std::make_unique<DropDownValues>(assessment.availableAssessmentValues, reporter());
}

// The selection is not stored but found by scanning for the first open panel: closed, open, closed
// gives 1. No open panel gives -1.
int DropDownValuesModel::selectedIndex() const {
    if (!_control) return -1;
    for (std::size_t i = 0; i < _control->values().size(); ++i)
        if (_control->isOpen(i)) return static_cast<int>(i);
    return -1;
}

QList<int> DropDownValuesModel::panelValues() const {
    QList<int> ids;
    if (_control)
        for (const AvailableAssessmentValue& value : _control->values()) ids.append(static_cast<int>(value.id));
    return ids;
}

QList<bool> DropDownValuesModel::tappableHeaders() const {
    QList<bool> tappable;
    if (_control)
        for (std::size_t i = 0; i < _control->values().size(); ++i) tappable.append(_control->canTapHeader(i));
    return tappable;
}

void DropDownValuesModel::expansionChanged(int index, bool isExpanded) {
    // A negative index must stop here, since the cast to std::size_t would turn it into a huge
    // one.
    if (!_control || index < 0) return;
    const int before = selectedIndex();
    _control->expansionChanged(static_cast<std::size_t>(index), isExpanded);
    // Compares the selection before and after, so an event that leaves the same panel open does
    // not make QML read the lists again.
    if (selectedIndex() != before) emit changed();
}

bool DropDownValuesModel::canTapHeader(int index) const {
    return _control && index >= 0 && _control->canTapHeader(static_cast<std::size_t>(index));
}

QColor DropDownValuesModel::panelColor(int index) const {
    const std::uint32_t argb = _control && index >= 0 ? _control->panelColor(static_cast<std::size_t>(index))
                                                      : DropDownValues::kOtherColor;
    // fromRgba() keeps the alpha byte, which the QColor constructor taking a QRgb ignores.
    return QColor::fromRgba(argb);
}

// ---- multiple choice -----------------------------------------------------------------------------

void MultipleChoiceValuesModel::build(const Assessment& assessment) {
    std::optional<std::string> preselected;
    // An empty text means no stored answer, so the control gets an empty optional rather than an
    // empty string to look for.
    if (!_preselected.isEmpty()) preselected = _preselected.toStdString();
    _control = std::make_unique<MultipleChoiceValues>(assessment.availableAssessmentValues, assessment.assessmentVideo,
                                                      reporter(), preselected);
}

int MultipleChoiceValuesModel::selectedIndex() const {
    if (!_control || !_control->selectedIndex()) return -1;
    return static_cast<int>(*_control->selectedIndex());
}

void MultipleChoiceValuesModel::press(int index) {
    if (!_control || index < 0) return;
    _control->press(static_cast<std::size_t>(index));
    emit changed();
}

// ---- discrete slider -----------------------------------------------------------------------------

void DiscreteSliderValuesModel::build(const Assessment& assessment) {
    _control = std::make_unique<DiscreteSliderValues>(assessment.availableAssessmentValues, reporter());
}

void DiscreteSliderValuesModel::dragEnded(double x) {
    if (!_control) return;
    _control->dragEnded(x);
    // Emitted even if the position comes out unchanged, so that bindings on it are evaluated again
    // after the drag.
    emit changed();
}

// ---- video slider --------------------------------------------------------------------------------

void VideoSliderValuesModel::build(const Assessment& assessment) {
    _control = std::make_unique<VideoSliderValues>(assessment.assessmentVideo, reporter());
    // Nothing to prepare: the control stays empty and the assessment cannot be answered.
    if (assessment.assessmentVideo.empty()) _control->playerFailed();
}

VideoSliderValuesModel::Phase VideoSliderValuesModel::phase() const {
    if (!_control) return Phase::Failed;
    switch (_control->phase()) {
        case VideoSliderValues::Phase::preparing:
            return Phase::Preparing;
        case VideoSliderValues::Phase::ready:
            return Phase::Ready;
        // Leaves the switch for the shared return below, so failed and a missing control look the
        // same to QML.
        case VideoSliderValues::Phase::failed:
            break;
    }
    return Phase::Failed;
}

void VideoSliderValuesModel::playerReady(double durationMs) {
    // Only the first report counts: a repeated one, or one arriving after a failure, must not
    // restart the control.
    if (!_control || _control->phase() != VideoSliderValues::Phase::preparing) return;
    // The player reports milliseconds and the control takes seconds: 12500 becomes 12.5.
    _control->playerReady(durationMs / 1000.0);
    emit changed();
}

void VideoSliderValuesModel::playerFailed() {
    if (!_control) return;
    _control->playerFailed();
    emit changed();
}

void VideoSliderValuesModel::dragEnded(double x) {
    if (!_control) return;
    const auto second = _control->dragEnded(x);
    emit changed();
    // The control may return no second, and then the player is not moved. Otherwise second 3 is
    // sent as 3000 ms, after changed has let QML read the new position.
    if (second) emit seekTo(*second * 1000);
}

}  // namespace kinlo
