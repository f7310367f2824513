import QtQuick
import Kinlo

// A vertical timeline of instruction texts, one marker per entry joined by a thin line.
Column {
    id: root

    property var instructions: []
    property color indicatorColor: Theme.assessments
    readonly property real markerSize: 16

    width: parent ? parent.width : 342

    Repeater {
        model: root.instructions

        Item {
            id: entry

            required property int index
            required property var modelData

            width: root.width
            height: label.implicitHeight + 32

            Rectangle {
                visible: entry.index > 0
                x: root.markerSize / 2 - 0.5
                width: 1
                height: parent.height / 2
                color: Qt.rgba(Theme.kinloBlack.r, Theme.kinloBlack.g, Theme.kinloBlack.b, 0.5)
            }
            Rectangle {
                visible: entry.index < root.instructions.length - 1
                x: root.markerSize / 2 - 0.5
                y: parent.height / 2
                width: 1
                height: parent.height / 2
                color: Qt.rgba(Theme.kinloBlack.r, Theme.kinloBlack.g, Theme.kinloBlack.b, 0.5)
            }
            KinloShadow {
                anchors.fill: marker
                source: marker
                offsetX: 0
                offsetY: 2
                blur: 4
            }
            Rectangle {
                id: marker
                objectName: "instructionMarker"
                y: (parent.height - height) / 2
                width: root.markerSize
                height: width
                radius: width / 2
                color: "white"
                border.width: 1
                border.color: root.indicatorColor
            }
            KinloText {
                id: label
                x: root.markerSize + 16
                y: 16
                width: parent.width - x
                text: String(entry.modelData)
                textRole: Theme.bodyMedium
            }
        }
    }
}
