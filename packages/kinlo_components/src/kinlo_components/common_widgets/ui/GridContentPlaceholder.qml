import QtQuick

// Loading stand-in of a horizontal row of cards under a heading.
Item {
    implicitWidth: 390
    implicitHeight: 12 + 16 + 150 + 24
    clip: true

    Column {
        x: 16
        width: parent.width - 32
        spacing: 16

        Rectangle { width: 180; height: 12; color: "white" }
        Row {
            height: 150
            spacing: 8

            Repeater {
                model: 3
                Rectangle { width: 150; height: 150; radius: 20; color: "white" }
            }
        }
    }
}
