import QtQuick
import Kinlo

// After a single assessment was submitted: its label, its video, "Continue" to the next one and
// the way back to the catalogue.
CompleteDialogFrame {
    id: root

    property var assessment

    objectName: "assessmentCompleteDialog"
    title: dialogModel.label

    AssessmentCompleteDialogModel {
        id: dialogModel
        assessment: root.assessment
    }

    AssessmentVideo {
        anchors.fill: parent
        videoUrl: dialogModel.videoUrl
    }

    buttons: [
        NextAssessmentButton {
            width: 300
            assessmentId: dialogModel.assessmentId
        }
    ]
    onSeeAll: dialogModel.seeAllAssessments()
}
