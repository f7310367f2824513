import QtQuick
import Kinlo

// An exercise of the overview: its name and its video looping.
KinloDialog {
    id: root

    property string name
    property string videoUrl

    objectName: "sessionExerciseDialog"

    Column {
        width: parent ? parent.width : 326
        spacing: 16

        KinloText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.name
            textRole: Theme.headlineSmall
            color: Theme.kinloNavy
            heading: true
        }
        Item {
            width: parent.width
            height: 250
            clip: true
            CachedVideoPlayerWidget {
                anchors.centerIn: parent
                width: parent.width
                height: 375
                url: root.videoUrl
            }
        }
    }
}
