import QtQuick
import Kinlo

// The picture of the chosen position over a slider from 1 to the number of values.
Column {
    id: root

    property var assessment
    signal answered(string value)

    objectName: "discreteSliderValues"
    width: parent ? parent.width : 342
    visible: control.available

    DiscreteSliderValuesModel {
        id: control
        assessment: root.assessment
        onAnswered: value => root.answered(value)
    }

    CachedImage {
        objectName: "discreteSliderImage"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 305
        height: 325
        imageUrl: control.image
        fit: Image.PreserveAspectFit
    }
    Item {
        width: 1
        height: control.gap(root.Window.height)
    }
    CustomSlider {
        objectName: "discreteSlider"
        width: parent.width
        min: control.minimum
        max: control.maximum
        values: [control.position]
        Accessible.role: Accessible.Slider
        Accessible.name: "Position"
        Accessible.onIncreaseAction: control.dragEnded(Math.min(control.maximum, Math.floor(control.position) + 1))
        Accessible.onDecreaseAction: control.dragEnded(Math.max(control.minimum, Math.floor(control.position) - 1))
        onDragCompleted: (handle, value) => control.dragEnded(value)
    }
}
