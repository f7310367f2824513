import QtQuick
import Kinlo

// A white round button holding a navy-tinted SVG asset; `label` says what it does to a screen reader.
KinloButton {
    id: root

    property string svg
    property bool hideShadow: false
    property real padding: 8
    property real size: 35

    implicitWidth: size
    implicitHeight: size

    KinloShadow {
        anchors.fill: circle
        source: circle
        shadowColor: "#14000000"
        offsetX: 0
        offsetY: 3
        blur: 6
        hidden: root.hideShadow
    }
    Rectangle {
        id: circle
        anchors.fill: parent
        radius: width / 2
        color: "white"
    }
    TintedIcon {
        anchors.fill: parent
        anchors.margins: root.padding
        asset: root.svg
        color: "#172957"
    }
}
