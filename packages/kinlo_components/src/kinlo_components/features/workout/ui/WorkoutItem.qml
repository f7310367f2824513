import QtQuick
import Kinlo

// A pre-made session in a grid or a category row: its picture and its name under it.
Column {
    id: root

    // This item's template (its own value, handed down by the list).
    required property var workout
    signal chosen(var templateId)

    width: 160
    spacing: 8

    RoundedContainer {
        objectName: "workoutItem"
        width: 160
        height: 160
        tappable: true
        label: root.workout.name
        borderRadius: 20
        onTap: root.chosen(root.workout.templateId)

        Item {
            anchors.fill: parent
            layer.enabled: true
            clip: true
            CachedImage {
                anchors.fill: parent
                imageUrl: root.workout.imageUrl
                Accessible.ignored: true
            }
        }
    }
    KinloText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: root.workout.name
        textRole: Theme.bodyMedium
        color: Theme.kinloNavy
        Accessible.ignored: true
    }
}
