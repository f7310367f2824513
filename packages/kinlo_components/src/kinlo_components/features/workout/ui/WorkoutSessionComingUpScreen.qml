import QtQuick
import Kinlo

// The wait before a move: "get ready" before the first, "take a rest" before the others, the time
// left, and the move's name and video.
Rectangle {
    id: root

    property string label
    property string timeText
    property int remaining: 0
    property string exerciseName
    property string videoUrl
    signal back()
    signal forward()

    objectName: "workoutComingUpScreen"
    color: Theme.kinloBeige

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -footer.height / 2
        width: Math.min(342, parent.width - 48)
        spacing: 16

        SessionCountdownHeader {
            width: parent.width
            label: root.label
            timeText: root.timeText
            remaining: root.remaining
            onBack: root.back()
            onForward: root.forward()
        }
        Item { width: 1; height: 8 }
        KinloText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "NEXT EXERCISE"
            textRole: Theme.labelLarge
            color: Theme.kinloNavy
        }
        KinloText {
            objectName: "comingUpExerciseName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.exerciseName
            textRole: Theme.headlineSmall
            color: Theme.kinloNavy
            heading: true
        }
        RoundedContainer {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300
            height: 300
            borderRadius: 20

            Item {
                anchors.fill: parent
                clip: true
                CachedVideoPlayerWidget {
                    objectName: "comingUpVideo"
                    anchors.centerIn: parent
                    width: parent.width
                    height: 375
                    url: root.videoUrl
                }
            }
        }
    }
    PoweredByBottom {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        backgroundColor: Theme.kinloBeige
        showShadow: false
    }
}
