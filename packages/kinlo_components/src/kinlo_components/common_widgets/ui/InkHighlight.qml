import QtQuick

// Press feedback of a tappable surface: a tint with the surface's own corners, so it never spills out.
Rectangle {
    property bool pressed: false

    color: "#1F000000"
    opacity: pressed ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 150 } }
}
