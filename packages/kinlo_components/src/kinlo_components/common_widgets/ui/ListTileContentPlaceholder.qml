import QtQuick

// Loading stand-in of a list row: a thumbnail and two text bars.
Item {
    implicitWidth: 390
    implicitHeight: 108 + 12

    Row {
        x: 16
        height: 108
        spacing: 12

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 80
            height: 80
            radius: 10
            color: "white"
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Rectangle { width: 100; height: 15; color: "white" }
            Rectangle { width: 200; height: 10; color: "white" }
        }
    }
}
