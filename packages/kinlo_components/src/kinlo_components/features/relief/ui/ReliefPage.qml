import QtQuick
import Kinlo

// The welcome page of a relief flow: a picture, the placeholder texts and "GET STARTED".
Rectangle {
    id: root

    property var reliefId: 0

    objectName: "reliefPage"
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
            text: "Welcome message"
            textRole: Theme.headlineMedium
            color: Theme.kinloNavy
            heading: true
        }
        KinloText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "A bit of context to let them know what they're in for."
            textRole: Theme.bodyLarge
        }
        KinloFilledButton {
            objectName: "reliefGetStarted"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "GET STARTED"
            onTap: Navigator.push("relief-flow", { reliefId: root.reliefId })
        }
    }
}
