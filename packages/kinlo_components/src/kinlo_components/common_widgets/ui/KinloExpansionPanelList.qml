import QtQuick

// Expansion panels one under the other, one per row of `model` (an ExpansionPanelListModel, which
// holds the open panel and the tap rule); `delegate` is a KinloExpansionPanel or
// KinloExpansionPanelRadio whose state comes from the row. The list never scrolls by itself.
ListView {
    id: root

    property int animationDuration: 200
    property real expandedHeaderPadding: 0
    property color dividerColor: "transparent"
    property color iconColor: "#002931"
    property color expandIconColor: "#00CCB8"
    property real materialGapSize: 16

    implicitWidth: 342
    implicitHeight: contentHeight
    interactive: false
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: false
    currentIndex: -1
    spacing: 0
}
