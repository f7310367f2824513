import QtQuick
import Kinlo

// A pre-made session in a grid or a category row: its picture and its name under it. The whole tile
// takes the tap, the name as much as the picture.
KinloButton {
    id: root

    // This item's template (its own value, handed down by the list).
    required property var workout
    signal chosen(var templateId)

    objectName: "workoutItem"
    width: 160
    implicitWidth: 160
    implicitHeight: tile.implicitHeight
    height: implicitHeight
    label: root.workout.name
    onTap: root.chosen(root.workout.templateId)

    Column {
        id: tile
        width: parent.width
        spacing: 8

        // Only the frame: the tile around it is the button. In a wider grid cell it sits in the middle.
        RoundedContainer {
            objectName: "workoutItemPicture"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            height: 160
            borderRadius: 20

            CachedImage {
                anchors.fill: parent
                radius: 20
                imageUrl: root.workout.imageUrl
                Accessible.ignored: true
            }
            InkHighlight {
                anchors.fill: parent
                radius: 20
                pressed: root.pressed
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
}
