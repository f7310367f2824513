#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <string>

#include "kinlo_api/models/assessments/assessment.h"
#include "kinlo_components/common_widgets/ui/async_page_model.h"
#include "kinlo_components/features/assessment/presentation/assessment_input.h"
#include "kinlo_runtime/scheduler.h"

namespace kinlo {

// The side being answered and the texts that go with it.
struct AnsweringSide {
    std::string sideWord;
    std::string actionText;
    std::string key;

    friend bool operator==(const AnsweringSide&, const AnsweringSide&) = default;
};

AnsweringSide answeringSide(const AssessmentInputState& state);

// The question heading as styled text: the question (or the label when it has none) with the side
// word in `accent`, the rest in `plain`.
QString questionHeading(const Assessment& assessment, const std::string& sideWord, const QColor& plain,
                        const QColor& accent);

// Provides the assessment page: loads the assessment of `assessmentId`.
class AssessmentPageModel : public kinlo::AsyncPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 assessmentId MEMBER _assessmentId)
    Q_PROPERTY(QVariant assessment READ assessment NOTIFY contentChanged)

public:
    using AsyncPageModel::AsyncPageModel;

    QVariant assessment() const { return _assessment; }

signals:
    void contentChanged();

protected:
    void start() override;

private:
    qint64 _assessmentId = 0;
    QVariant _assessment;
};

// Provides the answering of one assessment (`assessment`, a record): the texts of the side being
// answered, the confirm action, the instructions sheet that opens by itself 700 ms after the first
// frame, and the complete dialog once the submission succeeded.
class AssessmentContentModel : public kinlo::PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant assessment READ assessment WRITE setAssessment NOTIFY assessmentChanged)
    Q_PROPERTY(QColor plainColor MEMBER _plainColor NOTIFY inputChanged)
    Q_PROPERTY(QColor accentColor MEMBER _accentColor NOTIFY inputChanged)
    Q_PROPERTY(QString label READ label NOTIFY assessmentChanged)
    Q_PROPERTY(QString controlName READ controlName NOTIFY assessmentChanged)
    Q_PROPERTY(QString directions READ directions NOTIFY assessmentChanged)
    Q_PROPERTY(QString question READ question NOTIFY inputChanged)
    Q_PROPERTY(QString sideWord READ sideWord NOTIFY inputChanged)
    Q_PROPERTY(QString actionText READ actionText NOTIFY inputChanged)
    Q_PROPERTY(QString inputKey READ inputKey NOTIFY inputChanged)
    Q_PROPERTY(bool actionEnabled READ actionEnabled NOTIFY inputChanged)
    Q_PROPERTY(bool inProgress READ inProgress NOTIFY inputChanged)

public:
    static constexpr Milliseconds kInfoDelay{700};

    using PageModel::PageModel;

    QVariant assessment() const { return _assessmentValue; }
    void setAssessment(const QVariant& value);
    QString label() const;
    QString controlName() const;
    QString directions() const;
    QString question() const;
    QString sideWord() const { return QString::fromStdString(answeringSide(_state).sideWord); }
    QString actionText() const { return QString::fromStdString(answeringSide(_state).actionText); }
    QString inputKey() const { return QString::fromStdString(answeringSide(_state).key); }
    bool actionEnabled() const { return isValid(_state); }
    bool inProgress() const { return _state.status == FormSubmissionStatus::inProgress; }

    // The relief flow collects the answer instead of submitting it.
    void setCustomAction(AssessmentCustomAction action) { _customAction = std::move(action); }

    Q_INVOKABLE void addAnswer(const QString& value);
    // The action button: does nothing while the answer is not valid.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void openInfo();
    // The view reports its first drawn frame; the instructions sheet opens 700 ms later, once.
    Q_INVOKABLE void firstFrameShown();

signals:
    void assessmentChanged();
    void inputChanged();

protected:
    void start() override;

private:
    void show(const AssessmentInputState& state);
    // Whether the page holding this view is still the top route.
    bool onTop() const;

    QVariant _assessmentValue;
    std::optional<Assessment> _assessment;
    AssessmentInputState _state;
    AssessmentCustomAction _customAction;
    QColor _plainColor = Qt::black;
    QColor _accentColor = Qt::black;
    Subscription _input;
    std::uint64_t _entryId = 0;
    bool _infoScheduled = false;
    // Dropped with the view, which cancels it.
    Timer _infoTimer;
};

// The assessment complete dialog: the label and video of `assessment`, and the way back.
class AssessmentCompleteDialogModel : public kinlo::PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant assessment READ assessment WRITE setAssessment NOTIFY assessmentChanged)
    Q_PROPERTY(QString label READ label NOTIFY assessmentChanged)
    Q_PROPERTY(QString videoUrl READ videoUrl NOTIFY assessmentChanged)
    Q_PROPERTY(qint64 assessmentId READ assessmentId NOTIFY assessmentChanged)

public:
    using PageModel::PageModel;

    QVariant assessment() const { return _value; }
    void setAssessment(const QVariant& value);
    QString label() const;
    QString videoUrl() const;
    qint64 assessmentId() const { return _assessment ? _assessment->id : 0; }

    // Back to the catalogue: every route above it closes. Without a catalogue below (the assessment
    // was the module's first page), the catalogue becomes the first page.
    Q_INVOKABLE void seeAllAssessments();

signals:
    void assessmentChanged();

private:
    QVariant _value;
    std::optional<Assessment> _assessment;
};

// "Continue" to the assessment after `assessmentId` in the loaded catalogue; hidden without one.
class NextAssessmentButtonModel : public kinlo::PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 assessmentId MEMBER _assessmentId)
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)

public:
    using PageModel::PageModel;

    bool available() const { return _next.has_value(); }
    // Counts the start, closes the dialog and replaces the assessment page with the next one.
    Q_INVOKABLE void press();

signals:
    void availableChanged();

protected:
    void start() override;

private:
    qint64 _assessmentId = 0;
    std::optional<std::int64_t> _next;
    Subscription _unit;
};

// The instructions sheet of `assessment`: its video and cues.
class AssessmentInfoDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant assessment READ assessment WRITE setAssessment NOTIFY assessmentChanged)
    Q_PROPERTY(QStringList cues READ cues NOTIFY assessmentChanged)
    Q_PROPERTY(QString videoUrl READ videoUrl NOTIFY assessmentChanged)

public:
    using QObject::QObject;

    QVariant assessment() const { return _value; }
    void setAssessment(const QVariant& value);
    QStringList cues() const;
    QString videoUrl() const;

signals:
    void assessmentChanged();

private:
    QVariant _value;
    std::optional<Assessment> _assessment;
};

}  // namespace kinlo
