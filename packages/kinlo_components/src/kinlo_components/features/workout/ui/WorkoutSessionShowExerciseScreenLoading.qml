import QtQuick
import Kinlo

// Blank blocks where the exercise screen will be, while the cache answers.
Rectangle {
    color: Theme.sessionLight

    Shimmer {
        anchors.fill: parent

        Column {
            x: 24
            y: 64
            width: parent.width - 48
            spacing: 24

            Rectangle { width: parent.width; height: 35; radius: 10; color: "white" }
            Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 200; height: 48; radius: 10; color: "white" }
            Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 300; height: 300; radius: 20; color: "white" }
            Rectangle { width: parent.width; height: 64; radius: 10; color: "white" }
        }
    }
}
