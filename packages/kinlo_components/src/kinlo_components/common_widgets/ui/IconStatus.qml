import QtQuick
import Kinlo

// A completion mark: a green disc with a white check (a grey ring while not complete).
Item {
    id: root

    property bool isComplete: true
    property real size: 24

    implicitWidth: size
    implicitHeight: size
    // The mark's colour in words.
    Accessible.role: Accessible.StaticText
    Accessible.name: isComplete ? "Complete" : "Not complete"

    KinloShadow {
        anchors.fill: disc
        source: disc
        visible: root.isComplete && look.visible
    }
    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: root.isComplete ? "#00CCB8" : "white"
        border.width: root.isComplete ? 0 : 2
        border.color: "#B5B5B5"
    }
    TintedIcon {
        anchors.centerIn: parent
        width: Math.max(0, root.size - 8)
        height: width
        visible: root.isComplete
        asset: "assets/icon_check.svg"
        color: "white"
    }
}
