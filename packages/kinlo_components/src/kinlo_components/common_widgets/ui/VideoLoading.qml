import QtQuick
import Kinlo

// The loading state of a video: a rounded box under the moving highlight.
Shimmer {
    implicitWidth: 390
    implicitHeight: 240

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: "white"
    }
}
