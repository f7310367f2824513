import QtQuick
import QtQuick.Templates as T
import Kinlo

// A one-handle slider from `min` to `max` that starts at `values[0]`; letting go of the handle (or of
// an arrow key) reports (0, value, undefined) once. Continuous unless `stepSize` and `snapMode` say so.
T.Slider {
    id: root

    property var values: [min]
    property real min: 0
    property real max: 100
    property real handleSize: 40
    readonly property alias dragging: root.pressed
    signal dragCompleted(int handlerIndex, real lowerValue, var upperValue)
    // Qt Quick's accessible item reads the range from these names (qaccessiblequickitem.cpp), not
    // from `from` and `to`.
    readonly property alias minimumValue: root.from
    readonly property alias maximumValue: root.to

    // How far the handle's centre travels from `min` to `max`.
    readonly property real _trackLength: Math.max(0, availableWidth - handleSize)

    from: min
    to: max
    value: values && values.length > 0 && !isNaN(Number(values[0])) ? Number(values[0]) : min
    onPressedChanged: if (!pressed) dragCompleted(0, value, undefined)

    implicitWidth: 300
    implicitHeight: handleSize + 8
    Accessible.role: Accessible.Slider
    Accessible.name: qsTr("Position")

    // T.Slider has no default background or handle whose creation deferral could skip, so the ids
    // their shadows need cost nothing.
    // qmllint disable deferred-property-id
    background: Item {
        x: root.leftPadding
        y: root.topPadding
        width: root.availableWidth
        height: root.availableHeight

        Item {
            id: track
            x: root.handleSize / 2
            width: root._trackLength
            height: 24
            anchors.verticalCenter: parent.verticalCenter

            KinloShadow {
                anchors.fill: inactive
                source: inactive
            }
            Rectangle {
                id: inactive
                objectName: "sliderInactiveTrack"
                x: root.visualPosition * track.width - radius
                width: Math.max(0, track.width - x)
                height: parent.height
                radius: 12
                color: root.enabled ? Theme.sliderTrackColor : "#E5E5E5"
            }
            KinloShadow {
                anchors.fill: active
                source: active
                visible: look.visible && active.width > 0
            }
            Rectangle {
                id: active
                objectName: "sliderActiveTrack"
                width: Math.min(track.width, root.visualPosition * track.width + radius)
                height: parent.height
                radius: 12
                // The ramp runs from the bottom-left corner to the top-right one; along the middle
                // line that is a horizontal ramp between these two ends.
                readonly property real _diagonal: width * width + height * height
                readonly property real _startAt: _diagonal > 0 ? height * height / 2 / _diagonal : 0
                readonly property real _endAt: _diagonal > 0 ? (width * width + height * height / 2) / _diagonal : 0
                readonly property color _from: root.enabled ? Theme.sliderTrackColor : "#B5B5B5"
                readonly property color _to: root.enabled ? Theme.sliderActiveColor : "#B5B5B5"
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.tint(active._from, Qt.rgba(active._to.r, active._to.g, active._to.b, active._startAt)) }
                    GradientStop { position: 1; color: Qt.tint(active._from, Qt.rgba(active._to.r, active._to.g, active._to.b, active._endAt)) }
                }
            }
        }
    }

    handle: Item {
        objectName: "sliderHandle"
        x: root.leftPadding + root.visualPosition * root._trackLength
        y: root.topPadding + (root.availableHeight - height) / 2
        width: root.handleSize
        height: root.handleSize

        KinloShadow {
            anchors.fill: disc
            source: disc
        }
        Rectangle {
            id: disc
            anchors.fill: parent
            radius: width / 2
            color: root.enabled ? Theme.sliderHandleColor : "#B5B5B5"
        }
        Row {
            anchors.centerIn: parent
            spacing: -4

            TintedIcon {
                width: 24 * 0.7
                height: width
                asset: "assets/icon_chevron_left.svg"
                color: "white"
            }
            TintedIcon {
                width: 24 * 0.7
                height: width
                asset: "assets/icon_chevron_right.svg"
                color: "white"
            }
        }
    }
}
