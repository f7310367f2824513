import QtQuick
import Kinlo

// A recommended session: its picture (or the empty placeholder), name, length and description.
RoundedContainer {
    id: root

    // This item's template (its own value, handed down by the list).
    required property var workout
    signal chosen(var templateId)

    objectName: "workoutRecommendedItem"
    implicitHeight: Math.max(72, text.implicitHeight) + 32
    tappable: true
    label: workout.name + ", " + workout.durationText
    borderRadius: 20
    onTap: chosen(workout.templateId)

    Row {
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 8

        Item {
            width: 72
            height: 72
            CachedImage {
                anchors.fill: parent
                radius: 10
                imageUrl: root.workout.imageUrl
                Accessible.ignored: true
            }
        }
        Column {
            id: text
            width: parent.width - 80
            spacing: 8

            Item {
                width: parent.width
                height: Math.max(name.implicitHeight, duration.implicitHeight)
                KinloText {
                    id: name
                    width: Math.min(180, parent.width - duration.width - 8)
                    text: root.workout.name
                    textRole: Theme.titleSmall
                    color: Theme.kinloNavy
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    wrapMode: Text.NoWrap
                    Accessible.ignored: true
                }
                KinloText {
                    id: duration
                    anchors.right: parent.right
                    text: root.workout.durationText
                    textRole: Theme.labelSmall
                    color: Theme.kinloNavy
                    wrapMode: Text.NoWrap
                    Accessible.ignored: true
                }
            }
            KinloText {
                width: Math.min(200, parent.width)
                text: root.workout.description
                textRole: Theme.bodySmall
                color: Theme.kinloBlack
                maximumLineCount: 3
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
    }
}
