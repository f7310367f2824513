import QtQuick
import Kinlo

// The end of a relief flow: the placeholder texts and two buttons that do nothing yet.
Rectangle {
    objectName: "reliefFlowSuccessPage"
    color: Theme.assessmentsLight

    CustomCloseButton {
        x: parent.width - width - 24
        y: 48
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 24

        RoundedContainer {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 250
            height: 250

            Image {
                anchors.centerIn: parent
                width: 150
                height: 150
                source: Theme.asset("assets/empty_image.svg")
                sourceSize.width: Math.round(width)
                sourceSize.height: Math.round(height)
                fillMode: Image.PreserveAspectFit
            }
        }
        KinloText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Confirmation message"
            textRole: Theme.headlineMedium
            color: Theme.kinloNavy
            heading: true
        }
        KinloText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Based on user responses and re-assessments, giving option to go through another circuit or leave for now."
            textRole: Theme.bodyLarge
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8

            KinloFilledButton {
                objectName: "reliefTryAnother"
                text: "Try another move".toUpperCase()
            }
            KinloTextButton {
                objectName: "reliefLeaveForNow"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "leave for now".toUpperCase()
            }
        }
    }
}
