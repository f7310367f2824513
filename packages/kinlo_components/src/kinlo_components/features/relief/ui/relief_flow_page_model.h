#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

#include "kinlo_components/features/relief/presentation/relief_flow_controller.h"
#include "kinlo_components/navigation/ui/navigator.h"

namespace kinlo {

// Provides the relief flow page: which view the flow's state shows (and for which assessment or
// exercise), and the two ways a page hands back to the flow.
class ReliefFlowPageModel : public kinlo::PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 reliefId MEMBER _reliefId)
    Q_PROPERTY(kinlo::ReliefFlowPageModel::View view READ view NOTIFY displayChanged)
    Q_PROPERTY(qint64 pageId READ pageId NOTIFY displayChanged)

public:
    enum class View { Loading, Error, Success, Assessment, Prescription, Infographic };
    Q_ENUM(View)

    using PageModel::PageModel;

    View view() const { return static_cast<View>(_display.view); }
    qint64 pageId() const { return _display.id; }

    // Makes the assessment view (an AssessmentContent's model) hand its answers to the flow
    // instead of submitting them.
    Q_INVOKABLE void takeAnswersOf(QObject* assessmentContentModel);
    // The exercise of the current page is done: on to the next page with the answers so far.
    Q_INVOKABLE void prescriptionFinished();

signals:
    void displayChanged();

protected:
    void start() override;

private:
    ReliefFlowController& flow() const;

    qint64 _reliefId = 0;
    ReliefFlowDisplay _display;
    Subscription _unit;
};

}  // namespace kinlo
