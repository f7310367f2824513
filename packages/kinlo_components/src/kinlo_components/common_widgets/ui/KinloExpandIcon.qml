import QtQuick
import Kinlo

// The open/closed mark at the end of an expansion panel header: a check while open, a chevron while closed.
Item {
    id: root

    property bool isExpanded: false
    property color color: "#002931"
    property color expandedColor: "#00CCB8"
    // Announced only when the header itself is not tappable.
    property bool announces: false

    implicitWidth: 16 + 35 + 16
    implicitHeight: 24 + 35 + 24
    Accessible.role: Accessible.Indicator
    Accessible.name: announces ? (isExpanded ? "Collapse" : "Expand") : ""

    TintedIcon {
        objectName: root.isExpanded ? "expandIconCheck" : "expandIconChevron"
        x: 16
        y: 24
        width: 35
        height: 35
        asset: root.isExpanded ? "assets/icon_check.svg" : "assets/icon_arrow_down.svg"
        color: root.isExpanded ? root.expandedColor : root.color
    }
}
