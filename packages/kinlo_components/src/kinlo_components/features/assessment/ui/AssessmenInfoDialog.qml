import QtQuick
import Kinlo

// The instructions of an assessment as a bottom sheet: its video, its cues and the footer.
KinloBottomSheet {
    id: root

    property var assessment

    objectName: "assessmentInfoDialog"
    Accessible.role: Accessible.Dialog
    Accessible.name: "Instructions"

    AssessmentInfoDialogModel {
        id: infoModel
        assessment: root.assessment
    }

    AssessmentVideo {
        objectName: "assessmentInfoVideo"
        width: parent.width
        height: 300
        videoUrl: infoModel.videoUrl
    }
    Flickable {
        objectName: "assessmentInfoCues"
        width: parent.width
        height: 250
        contentHeight: cues.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        InstructionsList {
            id: cues
            width: parent.width
            instructions: infoModel.cues
            indicatorColor: Theme.assessments
        }
    }
    PoweredByBottom {
        objectName: "assessmentInfoFooter"
        width: parent.width
        showShadow: false
        backgroundColor: "white"
    }
}
