import QtQuick
import Kinlo
import Qt5Compat.GraphicalEffects

// Draws its content's shapes in the base colour with a highlight band sweeping across them.
Item {
    id: root

    default property alias content: shapes.data
    property color baseColor: "#E0E0E0"
    property color highlightColor: "#F5F5F5"
    property int period: 1500
    property real _shift: 0

    implicitWidth: shapes.childrenRect.width
    implicitHeight: shapes.childrenRect.height

    Item {
        id: shapes
        anchors.fill: parent
        visible: false
    }
    LinearGradient {
        id: band
        anchors.fill: parent
        visible: false
        start: Qt.point(root.width * (root._shift - 0.5), 0)
        end: Qt.point(root.width * (root._shift + 0.5), root.height * 0.25)
        gradient: Gradient {
            GradientStop { position: 0.0; color: root.baseColor }
            GradientStop { position: 0.5; color: root.highlightColor }
            GradientStop { position: 1.0; color: root.baseColor }
        }
    }
    OpacityMask {
        anchors.fill: parent
        source: band
        maskSource: shapes
    }
    NumberAnimation on _shift {
        from: -0.5
        to: 1.5
        duration: root.period
        loops: Animation.Infinite
        running: root.visible
    }
}
