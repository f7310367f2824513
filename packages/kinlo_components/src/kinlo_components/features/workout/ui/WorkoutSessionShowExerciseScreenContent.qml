import QtQuick
import QtQuick.Controls
import QtMultimedia
import Kinlo

// One move of a session: the block's name with the sound and cue buttons, the move's name, the
// time left, the looping video, and the move counter above the control bar (or the written cues).
Rectangle {
    id: root

    required property var workoutExercise
    property string cachedFile
    property int movesToGo: 0
    property int currentNumberExercise: 1
    property int totalNumberExercises: 1
    property string currentBlocName
    property string workoutModality
    readonly property WorkoutExerciseContentModel model: player
    readonly property int animationDuration: 500
    // A short screen gets the smaller video.
    readonly property real videoSize: height >= 670 ? 300 : 200

    objectName: "workoutExerciseContent"
    color: "white"

    WorkoutExerciseContentModel {
        id: player
        workoutExercise: root.workoutExercise
        cachedFile: root.cachedFile
        movesToGo: root.movesToGo
        currentNumberExercise: root.currentNumberExercise
        videoSink: output.videoSink
    }

    Item {
        id: header
        x: 24
        y: 48
        width: parent.width - 48
        height: 35 * 2 + 8

        KinloButton {
            objectName: "exerciseBackArrow"
            width: 35
            height: 35
            label: "Back"
            onTap: player.tapBack()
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
            text: root.currentBlocName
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
                onTap: player.tapSound()
            }
            RoundedButton {
                objectName: "cuesButton"
                svg: player.showCues ? "assets/clock_icon.svg" : "assets/icon_info.svg"
                hideShadow: Theme.hideDropShadow
                label: player.showCues ? "Show time" : "Show instructions"
                onTap: player.tapCues()
            }
        }
    }

    Flickable {
        id: body
        objectName: "exerciseBody"
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        contentHeight: bodyColumn.height + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: bodyColumn
            width: body.width
            spacing: 8

            KinloText {
                objectName: "exerciseName"
                x: 24
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                text: player.name
                maximumLineCount: 2
                elide: Text.ElideRight
                textRole: Theme.headlineSmall
                color: Theme.kinloNavy
                heading: true
            }
            Item {
                width: parent.width
                height: player.showCues ? 0 : timeText.implicitHeight
                clip: true
                Behavior on height { NumberAnimation { duration: root.animationDuration } }

                KinloText {
                    id: timeText
                    objectName: "exerciseTime"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !player.showCues
                    text: player.timeText
                    textRole: Theme.displayLarge
                    color: "#00CCB8"
                    wrapMode: Text.NoWrap
                    Accessible.ignored: true

                    onTextChanged: {
                        if (player.seconds === Math.floor(player.durationSeconds / 2) || player.seconds === 0)
                            clock.announce()
                    }
                    Component.onCompleted: clock.announce()

                    Item {
                        id: clock
                        objectName: "exerciseTimeNode"
                        anchors.fill: parent
                        function announce() {}
                        Accessible.role: Accessible.Clock
                        Accessible.name: "Time remaining " + timeText.text
                    }
                }
            }
            Item {
                id: videoArea
                objectName: "exerciseVideoArea"
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.videoSize
                height: root.videoSize

                VideoOutput {
                    id: output
                    objectName: "videoOutput"
                    anchors.centerIn: parent
                    width: Math.min(parent.width, parent.height * player.aspectRatio)
                    height: width / player.aspectRatio
                    visible: player.videoState === WorkoutExerciseContentModel.Ready
                    fillMode: VideoOutput.PreserveAspectFit
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    running: player.videoState === WorkoutExerciseContentModel.Initializing
                    visible: running
                    Accessible.name: "Loading"
                }
                EmptyVideo {
                    objectName: "exerciseVideoError"
                    anchors.fill: parent
                    visible: player.videoState === WorkoutExerciseContentModel.Failed
                }
            }
            Item {
                x: 24
                width: parent.width - 48
                height: player.showCues ? Math.min(cues.implicitHeight, 270) + 32 : bottomColumn.implicitHeight

                Column {
                    id: bottomColumn
                    width: parent.width
                    spacing: 16
                    opacity: player.showCues ? 0 : 1
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: root.animationDuration } }

                    Row {
                        objectName: "exerciseInfoRow"
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 24

                        IconLabel {
                            asset: "assets/type_icon.svg"
                            label: root.workoutModality
                            iconSize: 20
                        }
                        IconLabel {
                            objectName: "moveCounter"
                            asset: "assets/stat_icon.svg"
                            label: root.movesToGo === 0 ? "Last move"
                                                        : "Move " + root.currentNumberExercise + " of " + root.totalNumberExercises
                            iconSize: 20
                        }
                    }
                    VideoPlayerControls {
                        objectName: "exerciseControls"
                        width: parent.width
                        isPlaying: player.isPlaying
                        onTapPrevious: player.tapPrevious()
                        onDoubleTapPrevious: player.doubleTapPrevious()
                        onTapPlay: player.tapPlayPause()
                        onTapForward: player.tapNext()
                    }
                }
                Flickable {
                    objectName: "exerciseCues"
                    y: 16
                    width: parent.width
                    height: Math.min(cues.implicitHeight, 270)
                    contentHeight: cues.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    opacity: player.showCues ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: root.animationDuration } }

                    InstructionsList {
                        id: cues
                        width: parent.width
                        instructions: player.cues
                        indicatorColor: Theme.session
                    }
                }
            }
        }
    }
}
