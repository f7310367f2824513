import QtQuick
import Kinlo

// The bar of playback buttons under an exercise video; what the taps do is the screen's.
Item {
    id: root

    property bool isPlaying: false
    // Whether a double tap on restart (or a reader's "Previous exercise") goes to the exercise before.
    property bool hasPrevious: true
    signal tapPrevious()
    signal doubleTapPrevious()
    signal tapPlay()
    signal tapForward()

    implicitWidth: 390
    implicitHeight: 125 + 32

    KinloShadow {
        anchors.fill: bar
        source: bar
        hidden: Theme.hideDropShadow
    }
    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: 125
        radius: 20
        color: Theme.kinloBeige

        Row {
            anchors.centerIn: parent
            width: 250
            spacing: (width - 48 - 96 - 48) / 2
            RoundedButton {
                objectName: "previousButton"
                anchors.verticalCenter: parent.verticalCenter
                svg: "assets/previous_icon.svg"
                size: 48
                padding: 12
                hideShadow: Theme.hideDropShadow
                handlesDoubleTap: root.hasPrevious
                label: "Restart"
                // A reader's double tap is its press, so the gesture has an action of its own.
                secondAction: root.hasPrevious ? "Previous exercise" : ""
                onTap: root.tapPrevious()
                onDoubleTap: if (root.hasPrevious) root.doubleTapPrevious()
                onSecondActionTriggered: root.doubleTapPrevious()
            }
            RoundedButton {
                objectName: "playButton"
                anchors.verticalCenter: parent.verticalCenter
                svg: root.isPlaying ? "assets/pause_icon.svg" : "assets/play_icon.svg"
                size: 96
                padding: 28
                hideShadow: Theme.hideDropShadow
                label: root.isPlaying ? "Pause" : "Play"
                onTap: root.tapPlay()
            }
            RoundedButton {
                objectName: "nextButton"
                anchors.verticalCenter: parent.verticalCenter
                svg: "assets/next_icon.svg"
                size: 48
                padding: 12
                hideShadow: Theme.hideDropShadow
                label: "Next"
                onTap: root.tapForward()
            }
        }
    }
}
