#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <QVariant>

#include <optional>

#include "assessments_repository/models/assessment_info.h"
#include "kinlo_components/common_widgets/ui/async_page_model.h"
#include "kinlo_components/features/assessment_series/presentation/assessment_series.h"
#include "kinlo_components/navigation/routes.h"

namespace kinlo {

// The leave dialog of the series page.
AlertDialogContent seriesLeaveDialog(const std::string& accentColor);

// Provides the series page of `serieId`: the current question, its texts and the moves between
// questions, the leave dialog and the complete dialog after the submission. A series that the
// loaded catalogue does not hold (or holds without questions) shows the error view.
class AssessmentSeriesPageModel : public kinlo::AsyncPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 serieId MEMBER _serieId)
    // The accent colour of the leave dialog's texts, as "#RRGGBB".
    Q_PROPERTY(QString accentColor MEMBER _accentColor)
    Q_PROPERTY(QString questionNumber READ questionNumber NOTIFY seriesChanged)
    Q_PROPERTY(QString label READ label NOTIFY seriesChanged)
    Q_PROPERTY(QVariant currentAssessment READ currentAssessment NOTIFY seriesChanged)
    Q_PROPERTY(QString controlName READ controlName NOTIFY seriesChanged)
    Q_PROPERTY(QString inputKey READ inputKey NOTIFY seriesChanged)
    Q_PROPERTY(QString selectedValue READ selectedValue NOTIFY seriesChanged)
    Q_PROPERTY(QString actionText READ actionText NOTIFY seriesChanged)
    Q_PROPERTY(bool actionEnabled READ actionEnabled NOTIFY seriesChanged)
    Q_PROPERTY(bool inProgress READ inProgress NOTIFY seriesChanged)

public:
    using AsyncPageModel::AsyncPageModel;

    QString questionNumber() const;
    QString label() const;
    QVariant currentAssessment() const { return _current; }
    QString controlName() const;
    QString inputKey() const;
    QString selectedValue() const { return QString::fromStdString(_state.currentAnswerQuestion); }
    QString actionText() const { return QString::fromStdString(actionLabel(_state)); }
    bool actionEnabled() const { return _available && canContinue(_state); }
    bool inProgress() const { return _state.status == FormSubmissionStatus::inProgress; }

    Q_INVOKABLE void addAnswer(const QString& value);
    // The back arrow: closes the page on question 1, else goes to the previous question.
    Q_INVOKABLE void back();
    // The close button: asks before leaving; "Leave Anyway" closes the page and drops the answers.
    Q_INVOKABLE void close();
    // "Continue" or "Complete".
    Q_INVOKABLE void act();

signals:
    void seriesChanged();

protected:
    void start() override;

private:
    void show(const AssessmentSeriesState& state);
    void leave();
    AssessmentSeries& series();

    qint64 _serieId = 0;
    QString _accentColor;
    AssessmentSeriesState _state;
    QVariant _current;
    bool _available = false;
    bool _left = false;
    Subscription _unit;
};

// The series complete dialog: the series' name and picture, and the way back to the catalogue.
class AssessmentSeriesCompleteDialogModel : public kinlo::PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant assessmentInfo READ assessmentInfo WRITE setAssessmentInfo NOTIFY infoChanged)
    Q_PROPERTY(QString name READ name NOTIFY infoChanged)
    Q_PROPERTY(QString thumbnailUrl READ thumbnailUrl NOTIFY infoChanged)

public:
    using PageModel::PageModel;

    QVariant assessmentInfo() const { return _value; }
    void setAssessmentInfo(const QVariant& value);
    QString name() const;
    QString thumbnailUrl() const;

    // Closes the dialog, then the series page.
    Q_INVOKABLE void seeAllAssessments();

signals:
    void infoChanged();

private:
    QVariant _value;
    std::optional<assessments_repository::AssessmentInfo> _info;
};

}  // namespace kinlo
