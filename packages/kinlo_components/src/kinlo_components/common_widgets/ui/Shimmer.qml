import QtQuick

// Draws its content's shapes in the base colour with a highlight band sweeping across them. The
// shapes are drawn once into a texture and the band is one shader pass over it: a frame costs one
// uniform and one quad. (A UniformAnimator would move it on the render thread, but Qt 6.4's crashes
// when the effect is destroyed while it runs.)
Item {
    id: root

    default property alias content: shapes.data
    property color baseColor: "#E0E0E0"
    property color highlightColor: "#F5F5F5"
    property int period: 1500

    implicitWidth: shapes.childrenRect.width
    // One node for every placeholder shape: a reader says "Loading", not a list of blank boxes.
    Accessible.role: Accessible.StaticText
    Accessible.name: "Loading"
    implicitHeight: shapes.childrenRect.height

    Item {
        id: shapes
        anchors.fill: parent
    }
    ShaderEffectSource {
        id: mask
        sourceItem: shapes
        hideSource: true
        visible: false
    }
    ShaderEffect {
        id: sheen
        anchors.fill: parent
        property variant shapes: mask
        property color baseColor: root.baseColor
        property color highlightColor: root.highlightColor
        property size size: Qt.size(width, height)
        // Set by the animation alone (from -0.5), as a value source and a binding cannot share it.
        property real shift
        fragmentShader: "qrc:/kinlo/shaders/shimmer.frag.qsb"

        NumberAnimation on shift {
            from: -0.5
            to: 1.5
            duration: root.period
            loops: Animation.Infinite
            running: root.visible
        }
    }
}
