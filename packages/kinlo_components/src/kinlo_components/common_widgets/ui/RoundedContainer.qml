import QtQuick
import Kinlo

// A rounded box with a shadow around its content; tappable when `tappable` is set.
Item {
    id: root

    default property alias child: content.data
    property real borderRadius: 20
    property color color: "white"
    property color shadowColor: "#29000000"
    property real shadowOffsetX: 2
    property real shadowOffsetY: 3
    property real shadowBlur: 6
    property bool tappable: false
    signal tap()

    implicitWidth: content.children.length > 0 ? content.children[0].implicitWidth : 0
    implicitHeight: content.children.length > 0 ? content.children[0].implicitHeight : 0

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
        pressed: mouse.pressed
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.tappable
        onClicked: root.tap()
    }
    Item {
        id: content
        anchors.fill: parent
    }
}
