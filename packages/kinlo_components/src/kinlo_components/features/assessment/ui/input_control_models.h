/*
 * Declares the QML-facing models for four ways of answering an assessment: drop-down, multiple
 * choice, discrete slider and video slider. The base holds the record and the build-once
 * lifecycle, and each subclass owns one control, created in its build(). Because that pointer
 * stays null until QML completes the component, inline getters test it and fall back to a default.
 * User input enters through the invokable methods, and results leave as the answered and changed
 * signals.
 */
#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QList>
#include <QVariantList>

#include <memory>
#include <optional>

#include "kinlo_api/models/assessments/assessment.h"
#include "kinlo_components/features/assessment/presentation/input_controls.h"

namespace kinlo {

// Base of the four input control models: built once from `assessment` (a record) when QML has set
// it; `answered(value)` carries every answer text the control reports.
class InputControlModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    QML_UNCREATABLE("the base of the input control models")
    Q_PROPERTY(QVariant assessment READ assessment WRITE setAssessment NOTIFY changed)
    // Each value as {id, description, value, image}.
    Q_PROPERTY(QVariantList values READ values NOTIFY changed)

public:
    using QObject::QObject;

    QVariant assessment() const { return _value; }
    // Takes effect only before componentComplete(); later values are ignored.
    void setAssessment(const QVariant& value);
    QVariantList values() const;

    // Required by QQmlParserStatus; there is nothing to prepare before the properties are set.
    void classBegin() override {}
    void componentComplete() override;

signals:
    // Shared by the notifying properties of the subclasses too, so one emission refreshes them
    // together.
    void changed();
    void answered(const QString& value);

protected:
    // Called at most once, from componentComplete(), and only with a record present. An
    // implementation creates its control here and passes it reporter(), without which no answer
    // would reach QML.
    virtual void build(const Assessment& assessment) = 0;
    ValueChanged reporter();

private:
    QVariant _value;
    // Empty when no usable record was set; build() is then skipped and values() is empty.
    std::optional<Assessment> _assessment;
    // Set once and never cleared, which is what freezes the assessment.
    bool _complete = false;
};

// Treats the open panel as the selected value. The panel lists follow the order of the control's
// values, so an index means the same panel in each of them.
class DropDownValuesModel : public kinlo::InputControlModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    // The panels' identities (the values' ids) and which headers take a tap, for the panel list.
    Q_PROPERTY(QList<int> panelValues READ panelValues NOTIFY changed)
    Q_PROPERTY(QList<bool> tappableHeaders READ tappableHeaders NOTIFY changed)

public:
    using InputControlModel::InputControlModel;

    // -1 when no panel is open or no control is built.
    int selectedIndex() const;
    QList<int> panelValues() const;
    QList<bool> tappableHeaders() const;
    // The panel list's expansion callback.
    Q_INVOKABLE void expansionChanged(int index, bool isExpanded);
    Q_INVOKABLE bool canTapHeader(int index) const;
    // A negative index, or a missing control, gives the colour of an unselected panel.
    Q_INVOKABLE QColor panelColor(int index) const;
    Q_INVOKABLE int elevation(bool hideDropShadow) const { return DropDownValues::elevation(hideDropShadow); }

protected:
    void build(const Assessment& assessment) override;

private:
    std::unique_ptr<DropDownValues> _control;
};

// Offers the values as a grid with at most one selected index. The preselected text is read once,
// in build(), so changing it afterwards has no effect.
class MultipleChoiceValuesModel : public kinlo::InputControlModel {
    Q_OBJECT
    QML_ELEMENT
    // The stored answer to select at first (set before the control is built).
    Q_PROPERTY(QString preselectedValue MEMBER _preselected)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(int columns READ columns NOTIFY changed)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY changed)
    Q_PROPERTY(QString videoUrl READ videoUrl NOTIFY changed)
    Q_PROPERTY(QColor selectedColor READ selectedColor CONSTANT)

public:
    using InputControlModel::InputControlModel;

    int selectedIndex() const;
    // Falls back to 1, not 0, so a grid bound to it has a usable column count before the control
    // exists.
    int columns() const { return _control ? _control->columns() : 1; }
    bool hasVideo() const { return _control && _control->hasVideo(); }
    QString videoUrl() const { return _control ? QString::fromStdString(_control->videoUrl()) : QString(); }
    // Static because it depends on no control, which also lets the property be CONSTANT.
    static QColor selectedColor() { return QColor::fromRgba(MultipleChoiceValues::kSelectedColor); }
    Q_INVOKABLE void press(int index);
    Q_INVOKABLE int elevation(bool hideDropShadow) const { return MultipleChoiceValues::elevation(hideDropShadow); }

protected:
    void build(const Assessment& assessment) override;

private:
    QString _preselected;
    std::unique_ptr<MultipleChoiceValues> _control;
};

// Answers by dragging along a numeric range; the control turns the released x into a position.
class DiscreteSliderValuesModel : public kinlo::InputControlModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(double minimum READ minimum NOTIFY changed)
    Q_PROPERTY(double maximum READ maximum NOTIFY changed)
    Q_PROPERTY(double position READ position NOTIFY changed)
    Q_PROPERTY(QString image READ image NOTIFY changed)

public:
    using InputControlModel::InputControlModel;

    bool available() const { return _control && _control->available(); }
    // Minimum, maximum and position share the fallback 1, so an unbuilt slider is a single point
    // with its position inside the range.
    double minimum() const { return _control ? _control->minimum() : 1; }
    double maximum() const { return _control ? _control->maximum() : 1; }
    double position() const { return _control ? _control->position() : 1; }
    QString image() const { return _control ? QString::fromStdString(_control->image()) : QString(); }
    Q_INVOKABLE void dragEnded(double x);
    Q_INVOKABLE double gap(double screenHeight) const { return DiscreteSliderValues::gap(screenHeight); }

protected:
    void build(const Assessment& assessment) override;

private:
    std::unique_ptr<DiscreteSliderValues> _control;
};

// Answers by picking a moment in a video. The player lives in QML and reports its outcome through
// playerReady() or playerFailed(). Times cross this class in milliseconds, while the control is
// given its duration in seconds and answers a drag with a second.
class VideoSliderValuesModel : public kinlo::InputControlModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(QString videoUrl READ videoUrl NOTIFY changed)
    Q_PROPERTY(double minimum READ minimum NOTIFY changed)
    Q_PROPERTY(double maximum READ maximum NOTIFY changed)
    Q_PROPERTY(double position READ position NOTIFY changed)

public:
    // A copy of the control's phases, because Q_ENUM registers an enum declared in this class and
    // QML needs value names that start with a capital. A phase added to the control needs a case
    // in phase() as well, or it shows as Failed.
    enum class Phase { Preparing, Ready, Failed };
    Q_ENUM(Phase)

    using InputControlModel::InputControlModel;

    Phase phase() const;
    QString videoUrl() const { return _control ? QString::fromStdString(_control->videoUrl()) : QString(); }
    double minimum() const { return 0; }
    // 0 until a control is built, so the range is then empty.
    double maximum() const { return _control ? _control->maximum() : 0; }
    double position() const { return _control ? _control->position() : 0; }
    // The player's duration in milliseconds, once it is prepared.
    Q_INVOKABLE void playerReady(double durationMs);
    // Accepted in any phase, unlike playerReady().
    Q_INVOKABLE void playerFailed();
    Q_INVOKABLE void dragEnded(double x);

signals:
    // Where the paused player shows its frame, in milliseconds.
    void seekTo(qint64 positionMs);

protected:
    void build(const Assessment& assessment) override;

private:
    std::unique_ptr<VideoSliderValues> _control;
};

}  // namespace kinlo
