import QtQuick
import Kinlo

// "Continue" to the next assessment of the catalogue; absent when there is none (or while it reloads).
Item {
    id: root

    property var assessmentId: 0

    objectName: "nextAssessmentButton"
    implicitWidth: 300
    implicitHeight: nextModel.available ? 50 : 0
    visible: nextModel.available

    NextAssessmentButtonModel {
        id: nextModel
        assessmentId: root.assessmentId
    }

    KinloFilledButton {
        anchors.fill: parent
        text: "Continue"
        buttonColor: Theme.assessments
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: nextModel.press()
        onTap: nextModel.press()
    }
}
