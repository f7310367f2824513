import QtQuick
import Kinlo

// "n/m complete" under the catalogue title.
KinloText {
    objectName: "assessmentCounter"
    text: counterModel.text
    textRole: Theme.bodyLarge
    color: Theme.kinloBlack
    horizontalAlignment: Text.AlignHCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    AssessmentCounterModel {
        id: counterModel
    }
}
