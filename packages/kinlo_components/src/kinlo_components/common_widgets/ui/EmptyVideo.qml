import QtQuick
import Kinlo

// The stand-in for an exercise without video; fills the space it is given.
Item {
    implicitWidth: 390
    implicitHeight: 240

    Rectangle {
        anchors.fill: parent
        anchors.margins: 16
        radius: 10
        color: Theme.kinloBeige

        Image {
            anchors.centerIn: parent
            height: 85
            width: 85 * 96 / 72
            source: Theme.asset("assets/empty_video.svg")
            sourceSize.width: Math.round(width)
            sourceSize.height: Math.round(height)
            fillMode: Image.PreserveAspectFit
            opacity: 0.6
        }
        KinloText {
            anchors.centerIn: parent
            width: parent.width - 16
            horizontalAlignment: Text.AlignHCenter
            text: "No video found for this exercise"
            textRole: Theme.titleSmall
        }
    }
}
