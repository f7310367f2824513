import QtQuick
import Kinlo

// A rounded box with a shadow around its content; tappable when `tappable` is set, and then a button
// to a screen reader, named `label` (the content's texts by default, as a reader would say them).
KinloButton {
    id: root

    default property alias child: content.data
    property real borderRadius: 20
    property color color: "white"
    property color shadowColor: "#29000000"
    property real shadowOffsetX: 2
    property real shadowOffsetY: 3
    property real shadowBlur: 6
    property bool tappable: false

    implicitWidth: content.children.length > 0 ? content.children[0].implicitWidth : 0
    implicitHeight: content.children.length > 0 ? content.children[0].implicitHeight : 0
    // A box that is not tappable is only a frame: its content is read as if it stood alone.
    interactive: tappable
    Accessible.ignored: !tappable

    KinloShadow {
        anchors.fill: background
        source: background
        shadowColor: root.shadowColor
        offsetX: root.shadowOffsetX
        offsetY: root.shadowOffsetY
        blur: root.shadowBlur
    }
    Rectangle {
        id: background
        anchors.fill: parent
        radius: root.borderRadius
        color: root.color
    }
    InkHighlight {
        anchors.fill: parent
        radius: root.borderRadius
        pressed: root.pressed
    }
    Item {
        id: content
        anchors.fill: parent
    }
}
