import QtQuick
import Kinlo

// The stand-in for a missing image. A box too small for the words beside the mark (a 72 x 72
// thumbnail) shows the mark alone, with room around it.
Rectangle {
    id: root

    readonly property bool compact: width < 120 || height < 100

    objectName: "emptyImage"
    implicitWidth: 150
    implicitHeight: 150
    radius: 10
    color: Theme.kinloBeige

    Image {
        anchors.fill: parent
        anchors.margins: root.compact ? Math.round(Math.min(root.width, root.height) * 0.22) : 8
        source: Theme.asset("assets/empty_video.svg")
        sourceSize.width: Math.round(width)
        sourceSize.height: Math.round(height)
        fillMode: Image.PreserveAspectFit
        opacity: 0.6
    }
    KinloText {
        visible: !root.compact
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 8)
        horizontalAlignment: Text.AlignHCenter
        text: "No image found"
        textRole: Theme.titleSmall
    }
}
