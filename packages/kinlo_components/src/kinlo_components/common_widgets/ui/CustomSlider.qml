import QtQuick
import Kinlo
import Qt5Compat.GraphicalEffects

// A one-handle slider from `min` to `max`; letting go of the handle reports (0, value, undefined).
Item {
    id: root

    property var values: [min]
    property real min: 0
    property real max: 100
    property real handleSize: 40
    readonly property real value: _current
    readonly property bool dragging: handleArea.drag.active || handleArea.pressed
    property real _current: _clamp(values && values.length > 0 ? Number(values[0]) : min)
    signal dragCompleted(int handlerIndex, real lowerValue, var upperValue)

    function _clamp(v) {
        if (isNaN(v))
            return min
        return Math.max(min, Math.min(max, v))
    }
    readonly property real _fraction: max > min ? (_current - min) / (max - min) : 0
    readonly property real _trackLength: Math.max(0, width - handleSize)

    onValuesChanged: if (!dragging) _current = _clamp(values && values.length > 0 ? Number(values[0]) : min)

    implicitWidth: 300
    implicitHeight: handleSize + 8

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
            x: handle.x - track.x + root.handleSize / 2 - radius
            width: Math.max(0, track.width - x)
            height: parent.height
            radius: 12
            color: root.enabled ? Theme.sliderTrackColor : "#E5E5E5"
        }
        KinloShadow {
            anchors.fill: activeShape
            source: activeShape
            visible: look.visible && activeShape.width > 0
        }
        Rectangle {
            id: activeShape
            objectName: "sliderActiveTrack"
            width: Math.min(track.width, root._fraction * track.width + radius)
            height: parent.height
            radius: 12
            color: "black"
            visible: false
        }
        LinearGradient {
            anchors.fill: activeShape
            source: activeShape
            start: Qt.point(0, activeShape.height)
            end: Qt.point(activeShape.width, 0)
            gradient: Gradient {
                GradientStop { position: 0; color: root.enabled ? Theme.sliderTrackColor : "#B5B5B5" }
                GradientStop { position: 1; color: root.enabled ? Theme.sliderActiveColor : "#B5B5B5" }
            }
        }
    }

    Item {
        id: handle
        objectName: "sliderHandle"
        width: root.handleSize
        height: root.handleSize
        anchors.verticalCenter: parent.verticalCenter
        x: root._fraction * root._trackLength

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
        MouseArea {
            id: handleArea
            anchors.fill: parent
            anchors.margins: -8
            preventStealing: true
            property real _grabOffset: 0
            onPressed: mouse => _grabOffset = mouse.x
            onPositionChanged: mouse => {
                const left = handle.x + mouse.x - _grabOffset
                const fraction = root._trackLength > 0 ? left / root._trackLength : 0
                root._current = root._clamp(root.min + fraction * (root.max - root.min))
            }
            onReleased: root.dragCompleted(0, root._current, undefined)
        }
    }
}
