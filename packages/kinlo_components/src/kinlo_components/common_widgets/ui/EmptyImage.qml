import QtQuick
import Kinlo

// The stand-in for a missing image.
Rectangle {
    implicitWidth: 150
    implicitHeight: 150
    radius: 10
    color: Theme.kinloBeige

    Image {
        anchors.fill: parent
        anchors.margins: 8
        source: Theme.asset("assets/empty_video.svg")
        sourceSize.width: Math.round(width)
        sourceSize.height: Math.round(height)
        fillMode: Image.PreserveAspectFit
        opacity: 0.6
    }
    KinloText {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 8)
        horizontalAlignment: Text.AlignHCenter
        text: "No image found"
        textRole: Theme.titleSmall
    }
}
