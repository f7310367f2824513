import QtQuick
import Kinlo

// An SVG or PNG asset drawn in one colour, rasterised and tinted once at the size it is drawn.
Item {
    id: root

    property string asset
    property color color: "#172957"

    implicitWidth: 24
    implicitHeight: 24
    // Icons say nothing of their own: a button around one carries the name.
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        source: root.asset === "" || root.width <= 0 || root.height <= 0 ? "" : Theme.tintedAsset(root.asset, root.color)
        sourceSize.width: Math.ceil(root.width)
        sourceSize.height: Math.ceil(root.height)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
