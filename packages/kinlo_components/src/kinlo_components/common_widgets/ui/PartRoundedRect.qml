import QtQuick

// A rectangle whose top and bottom corner pairs are rounded independently.
Item {
    id: root

    property color color: "white"
    property real radius: 20
    property bool roundTop: true
    property bool roundBottom: true

    Rectangle {
        anchors.fill: parent
        radius: Math.min(root.radius, root.height / 2, root.width / 2)
        color: root.color
    }
    Rectangle {
        visible: !root.roundTop
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Math.min(root.radius, root.height / 2)
        color: root.color
    }
    Rectangle {
        visible: !root.roundBottom
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: Math.min(root.radius, root.height / 2)
        color: root.color
    }
}
