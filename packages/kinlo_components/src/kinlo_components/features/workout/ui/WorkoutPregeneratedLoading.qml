import QtQuick
import Kinlo

// Stand-in for the sessions while they load: the heading bar and six grid cells.
StackScaffold {
    objectName: "sessionsLoading"
    backgroundColor: Theme.sessionLight
    heightTop: 100

    Shimmer {
        anchors.fill: parent

        Column {
            width: parent.width
            spacing: 36

            Rectangle {
                x: 100
                width: parent.width - 200
                height: 36
                color: "white"
            }
            Grid {
                id: grid
                x: 24
                columns: 2
                columnSpacing: 8
                rowSpacing: 24
                readonly property real cell: (parent.width - 48 - 8) / 2

                Repeater {
                    model: 6
                    Column {
                        spacing: 8
                        Rectangle { width: grid.cell; height: 172 - 16; radius: 20; color: "white" }
                        Rectangle { width: 80; height: 8; color: "white" }
                    }
                }
            }
        }
    }
}
