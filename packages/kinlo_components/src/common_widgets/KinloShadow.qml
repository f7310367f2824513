import QtQuick
import Kinlo
import Qt5Compat.GraphicalEffects

// A drop shadow under `source`, drawn through the module's shadow rule (nothing when hidden).
DropShadow {
    id: root

    property color shadowColor: "#29000000"
    property real offsetX: 0
    property real offsetY: 3
    property real blur: 6
    property bool hidden: Theme.hideDropShadow
    readonly property var spec: Theme.boxShadow(shadowColor, offsetX, offsetY, blur, hidden)

    objectName: "kinloShadow"
    color: spec.color
    horizontalOffset: spec.offsetX
    verticalOffset: spec.offsetY
    radius: spec.radius
    samples: spec.samples
    spread: 0
    visible: spec.visible
    transparentBorder: true
    cached: true
}
