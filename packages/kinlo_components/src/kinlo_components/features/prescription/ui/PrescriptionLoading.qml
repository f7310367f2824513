import QtQuick
import Kinlo

// Stand-in while an exercise or its video loads: rounded blocks under a moving highlight.
Rectangle {
    objectName: "prescriptionLoading"
    color: Theme.prescriptionsLight

    Flickable {
        anchors.fill: parent
        anchors.bottomMargin: 60
        contentHeight: shapes.height + 96
        boundsBehavior: Flickable.StopAtBounds

        Shimmer {
            y: 48
            width: parent.width
            height: shapes.height
            baseColor: "#E0E0E0"
            highlightColor: "#F5F5F5"

            Column {
                id: shapes
                width: parent.width
                spacing: 24

                Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 225; height: 110; radius: 20; color: "white" }
                Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 100; height: 50; radius: 20; color: "white" }
                Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 300; height: 300; radius: 20; color: "white" }
                Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 300; height: 125; radius: 20; color: "white" }
            }
        }
    }
    Shimmer {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        width: 160
        height: 20
        baseColor: "#E0E0E0"
        highlightColor: "#F5F5F5"
        Rectangle { width: 160; height: 20; radius: 10; color: "white" }
    }
}
