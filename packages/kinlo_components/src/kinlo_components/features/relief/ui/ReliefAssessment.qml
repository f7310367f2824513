import QtQuick
import Kinlo

// An assessment inside the relief flow: its answer goes to the flow instead of being submitted.
Item {
    id: root

    required property ReliefFlowPageModel flow
    required property var assessmentId

    objectName: "reliefAssessment"

    AssessmentPageModel {
        id: pageModel
        assessmentId: root.assessmentId
    }

    AsyncPageView {
        anchors.fill: parent
        model: pageModel
        loading: AssessmentLoading {}
        content: AssessmentContent {
            assessment: pageModel.assessment
            Component.onCompleted: root.flow.takeAnswersOf(model)
        }
    }
}
