import QtQuick
import Kinlo

// Stand-in for the health score while it loads: title, score card, heading and four rows.
StackScaffold {
    objectName: "healthScoreLoading"
    backgroundColor: Qt.rgba(Theme.kinloNavy.r, Theme.kinloNavy.g, Theme.kinloNavy.b, 0.1)
    heightTop: 100

    Shimmer {
        anchors.fill: parent

        Column {
            width: parent.width
            spacing: 16

            TitlePlaceholder {
                anchors.horizontalCenter: parent.horizontalCenter
                barWidth: 200
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 275
                height: 245
                radius: 10
                color: "white"
            }
            Rectangle {
                x: 24
                width: 200
                height: 24
                color: "white"
            }
            Column {
                x: 24
                spacing: 8

                Repeater {
                    model: 4
                    Rectangle {
                        width: 110
                        height: 50
                        radius: 10
                        color: "white"
                    }
                }
            }
        }
    }
}
