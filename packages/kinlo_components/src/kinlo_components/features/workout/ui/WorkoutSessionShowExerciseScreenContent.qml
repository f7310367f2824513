import QtQuick
import QtQuick.Controls
import Kinlo

// One move of a session: the block's name with the sound and cue buttons, the move's name, the
// time left, the looping video, and the move counter above the control bar (or the written cues).
Rectangle {
    id: root

    required property SessionExercisesPageModel model
    readonly property SessionExercisesPageModel player: model
    readonly property int animationDuration: 500
    // A short screen gets the smaller video.
    readonly property real videoSize: height >= 670 ? 300 : 200

    objectName: "workoutExerciseContent"
    color: "white"

    Component.onCompleted: model.videoSink = output.videoSink

    // Over the body, whose first line (the move's name) runs between the back arrow's row and the
    // cue button: at 670 high the 300-high video and the control bar then fit in the window.
    Item {
        id: header
        x: 24
        y: 36
        z: 1
        width: parent.width - 48
        height: 35 * 2 + 8

        KinloButton {
            objectName: "exerciseBackArrow"
            width: 35
            height: 35
            label: "Back"
            onTap: root.player.tapBack()
            TintedIcon {
                anchors.centerIn: parent
                width: 28
                height: 28
                asset: "assets/icon_arrow_back.svg"
                color: Theme.kinloNavy
            }
        }
        KinloText {
            objectName: "exerciseBlockName"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 6
            width: parent.width - 2 * (35 + 12)
            horizontalAlignment: Text.AlignHCenter
            text: root.player.headerTitle
            textRole: Theme.titleMedium
            color: Theme.session
        }
        Column {
            anchors.right: parent.right
            spacing: 8

            RoundedButton {
                objectName: "soundButton"
                svg: "assets/icon_sound.svg"
                hideShadow: Theme.hideDropShadow
                label: "Audio settings"
                onTap: root.player.tapSound()
            }
            RoundedButton {
                objectName: "cuesButton"
                svg: root.player.showCues ? "assets/clock_icon.svg" : "assets/icon_info.svg"
                hideShadow: Theme.hideDropShadow
                label: root.player.showCues ? "Show time" : "Show instructions"
                onTap: root.player.tapCues()
            }
        }
    }

    Flickable {
        id: body
        objectName: "exerciseBody"
        anchors { top: header.top; topMargin: 35 + 8; left: parent.left; right: parent.right; bottom: parent.bottom }
        contentHeight: bodyColumn.height + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: bodyColumn
            width: body.width
            spacing: 8

            KinloText {
                objectName: "exerciseName"
                x: 24 + 35 + 12
                width: parent.width - 2 * x
                horizontalAlignment: Text.AlignHCenter
                text: root.player.exerciseName
                maximumLineCount: 2
                elide: Text.ElideRight
                textRole: Theme.headlineSmall
                color: Theme.kinloNavy
                heading: true
            }
            Item {
                width: parent.width
                height: root.player.showCues ? 0 : timeText.implicitHeight
                clip: true
                Behavior on height { NumberAnimation { duration: root.animationDuration } }

                RemainingTime {
                    id: timeText
                    objectName: "exerciseTime"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !root.player.showCues
                    seconds: root.player.seconds
                    durationSeconds: root.player.durationSeconds
                    text: root.player.timeText
                    textRole: Theme.displayLarge
                    color: "#00CCB8"
                    wrapMode: Text.NoWrap
                }
            }
            Item {
                id: videoArea
                objectName: "exerciseVideoArea"
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.videoSize
                height: root.videoSize

                KinloVideoOutput {
                    id: output
                    objectName: "videoOutput"
                    anchors.centerIn: parent
                    width: Math.min(parent.width, parent.height * root.player.aspectRatio)
                    height: width / root.player.aspectRatio
                    visible: root.player.videoState === SessionExercisesPageModel.Ready
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    running: root.player.videoState === SessionExercisesPageModel.Initializing
                    visible: running
                    Accessible.name: "Loading"
                }
                EmptyVideo {
                    objectName: "exerciseVideoError"
                    anchors.fill: parent
                    visible: root.player.videoState === SessionExercisesPageModel.Failed
                }
            }
            Item {
                x: 24
                width: parent.width - 48
                height: root.player.showCues ? 270 + 32 : bottomColumn.implicitHeight

                Column {
                    id: bottomColumn
                    width: parent.width
                    spacing: 16
                    opacity: root.player.showCues ? 0 : 1
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: root.animationDuration } }

                    Row {
                        objectName: "exerciseInfoRow"
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 24

                        IconLabel {
                            asset: "assets/type_icon.svg"
                            label: root.player.modality
                            iconSize: 20
                        }
                        IconLabel {
                            objectName: "moveCounter"
                            asset: "assets/stat_icon.svg"
                            label: root.player.moveLabel
                            iconSize: 20
                        }
                    }
                    VideoPlayerControls {
                        objectName: "exerciseControls"
                        width: parent.width
                        isPlaying: root.player.isPlaying
                        hasPrevious: root.player.hasPreviousExercise
                        onTapPrevious: root.player.tapPrevious()
                        onDoubleTapPrevious: root.player.doubleTapPrevious()
                        onTapPlay: root.player.tapPlayPause()
                        onTapForward: root.player.tapNext()
                    }
                }
                Flickable {
                    objectName: "exerciseCues"
                    y: 16
                    width: parent.width
                    // The workout screen gives the cues a 270-high box (the prescription caps them at 270).
                    height: 270
                    contentHeight: cues.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    opacity: root.player.showCues ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: root.animationDuration } }

                    InstructionsList {
                        id: cues
                        width: parent.width
                        instructions: root.player.cues
                        indicatorColor: Theme.session
                    }
                }
            }
        }
    }
}
