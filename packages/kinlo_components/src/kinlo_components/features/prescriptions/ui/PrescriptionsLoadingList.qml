import QtQuick
import Kinlo

// Stand-in for the list while it loads: title and subtitle bars and three rows of tiles.
Rectangle {
    objectName: "prescriptionsLoading"
    color: Theme.prescriptionsLight

    CustomBackButton {
        x: 24
        y: 48
    }

    Shimmer {
        y: 48 + 35 + 24
        width: parent.width
        height: shapes.height
        baseColor: "#E0E0E0"
        highlightColor: "#F5F5F5"

        Column {
            id: shapes
            width: parent.width
            spacing: 16

            TitlePlaceholder {
                anchors.horizontalCenter: parent.horizontalCenter
                barWidth: 200
            }
            Item { width: 1; height: 8 }
            Repeater {
                model: 3
                GridContentPlaceholder {}
            }
        }
    }
}
