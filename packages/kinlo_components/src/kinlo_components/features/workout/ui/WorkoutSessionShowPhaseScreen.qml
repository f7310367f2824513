import QtQuick
import Kinlo

// The start of a phase: the welcome sound, "starting in" with the time left, the phase number and
// the block's name. At the end of the countdown or on the forward arrow, `forward`.
Rectangle {
    id: root

    property int seconds: 5
    property int currentNumberBlock: 1
    property int totalBlocks: 1
    property string blockName
    // The video of the move that follows, fetched ahead.
    property string nextVideoUrl
    signal back()
    signal forward()

    objectName: "workoutPhaseScreen"
    color: Theme.kinloBeige

    WorkoutCountdownModel {
        id: countdown
        seconds: root.seconds
        sound: "assets/audio/audio-welcome.mp3"
        prefetchUrl: root.nextVideoUrl
        onEnded: root.forward()
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -footer.height / 2
        width: Math.min(342, parent.width - 48)
        spacing: 32

        SessionCountdownHeader {
            width: parent.width
            label: "starting in"
            timeText: countdown.timeText
            remaining: countdown.remaining
            onBack: root.back()
            onForward: root.forward()
        }
        RoundedContainer {
            width: parent.width
            height: panel.implicitHeight + 48
            borderRadius: 20

            Column {
                id: panel
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 8

                KinloText {
                    objectName: "phaseNumber"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: ("Phase " + root.currentNumberBlock + " / " + root.totalBlocks).toUpperCase()
                    textRole: Theme.titleMedium
                    color: Theme.kinloNavy
                }
                KinloText {
                    objectName: "phaseBlockName"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.blockName
                    textRole: Theme.headlineMedium
                    color: Theme.kinloNavy
                    heading: true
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
