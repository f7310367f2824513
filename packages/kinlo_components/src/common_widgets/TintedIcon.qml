import QtQuick
import Kinlo
import Qt5Compat.GraphicalEffects

// An SVG or PNG asset drawn in one colour.
Item {
    id: root

    property string asset
    property color color: "#172957"

    implicitWidth: 24
    implicitHeight: 24

    Image {
        id: image
        anchors.fill: parent
        source: root.asset === "" ? "" : Theme.asset(root.asset)
        // SVGs are rasterised once at the size they are drawn.
        sourceSize: Qt.size(root.width, root.height)
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: false
    }
    ColorOverlay {
        anchors.fill: image
        source: image
        color: root.color
        cached: true
    }
}
