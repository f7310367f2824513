import QtQuick

// Loading stand-in of a title: a wide bar over a short one.
Item {
    id: root

    property real barWidth: 200

    implicitWidth: barWidth + 32
    implicitHeight: 24 + 8 + 12

    Column {
        x: 16
        spacing: 8

        Rectangle { width: root.barWidth; height: 24; color: "white" }
        Rectangle { width: 100; height: 12; color: "white" }
    }
}
