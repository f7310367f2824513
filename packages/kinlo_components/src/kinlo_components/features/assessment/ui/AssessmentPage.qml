import QtQuick
import Kinlo

// One assessment by id: "building your assessment" while it loads, the error screen, or the answering view.
Item {
    id: root

    property var assessmentId: 0

    AssessmentPageModel {
        id: pageModel
        assessmentId: root.assessmentId
    }

    AsyncPageView {
        objectName: "assessmentView"
        anchors.fill: parent
        model: pageModel
        loading: AssessmentLoading {}
        content: AssessmentContent { assessment: pageModel.assessment }
    }
}
