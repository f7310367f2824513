import QtQuick

// Takes every touch over its parent so nothing below reacts; it has no action of its own, so a
// screen reader has nothing to press here.
MouseArea {
    anchors.fill: parent
    Accessible.ignored: true
}
