import QtQuick
import Kinlo

// A drop shadow under `source`, drawn through the module's shadow rule (nothing when hidden).
// A rectangle (the usual source, rounded or round) gets a pre-blurred nine-patch image, a text a
// pre-blurred image of itself: no offscreen pass and no shader of its own, which matters most at
// start-up.
Item {
    id: root

    property Item source
    property color shadowColor: "#29000000"
    property real offsetX: 0
    property real offsetY: 3
    property real blur: 6
    property bool hidden: Theme.hideDropShadow
    // Accepted for callers that pass it: every shadow is an image made once.
    property bool cached: true
    readonly property var look: Theme.boxShadow(shadowColor, offsetX, offsetY, blur, hidden)
    readonly property real radius: look.radius
    readonly property real horizontalOffset: look.offsetX
    readonly property real verticalOffset: look.offsetY
    // Read by what it has, whatever its type: an item with a radius is a box, one with a text a text.
    readonly property var _shape: source
    readonly property bool boxShaped: _shape !== null && _shape.radius !== undefined && _shape.text === undefined

    objectName: "kinloShadow"
    Accessible.ignored: true
    visible: look.visible

    BorderImage {
        id: nine
        readonly property real corner: root.boxShaped ? Math.min(root._shape.radius, root.width / 2, root.height / 2) : 0
        readonly property int margin: Theme.shadowMargin(root.look.blur)
        readonly property int inset: margin + Math.ceil(corner)

        visible: root.boxShaped && root.visible
        x: root.horizontalOffset - margin
        y: root.verticalOffset - margin
        width: root.width + 2 * margin
        height: root.height + 2 * margin
        source: visible ? Theme.shadowImage(root.look.color, root.look.blur, corner) : ""
        border.left: nine.inset
        border.right: nine.inset
        border.top: nine.inset
        border.bottom: nine.inset
        cache: true
    }

    // A text's shadow: the text drawn blurred once on the CPU, redrawn only when it changes.
    Image {
        readonly property int margin: Theme.shadowMargin(root.look.blur)
        readonly property bool shown: !root.boxShaped && root.source !== null && root.visible
            && root._shape.text !== undefined && root._shape.text !== "" && root.width > 0 && root.height > 0

        visible: shown
        x: root.horizontalOffset - margin
        y: root.verticalOffset - margin
        source: shown
            ? Theme.textShadowImage(root.look.color, root.look.blur, root._shape.text, root._shape.font,
                                    root.width, root.height,
                                    root._shape.horizontalAlignment | root._shape.verticalAlignment,
                                    root._shape.wrapMode !== Text.NoWrap)
            : ""
        cache: true
    }
}
