import QtQuick
import QtQuick.Controls
import Kinlo

// The exercise player screen: header with the exercise's name and the sound and cue buttons, the
// remaining time, the looping video, and the control bar or the written cues.
Rectangle {
    id: root

    required property var prescribedExercise
    property string cachedFile
    property var index
    property var customAction: null
    readonly property PrescriptionContentModel model: player
    readonly property int animationDuration: 500
    // Set once the cues have shown (hidden at the start), so they are built only when asked for.
    property bool cuesBuilt: false

    objectName: "prescriptionContent"
    color: Theme.prescriptionsLight

    PrescriptionContentModel {
        id: player
        prescribedExercise: root.prescribedExercise
        cachedFile: root.cachedFile
        index: root.index
        customAction: root.customAction
        videoSink: output.videoSink
        onPlayerChanged: if (showCues) root.cuesBuilt = true
    }

    Item {
        id: header
        x: 24
        y: 48
        width: parent.width - 48
        height: Math.max(headerPanel.height, 35 * 2 + 8)

        CustomBackButton {}
        RoundedContainer {
            id: headerPanel
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 2 * (35 + 12)
            height: headerColumn.implicitHeight + 24
            borderRadius: 20

            Column {
                id: headerColumn
                anchors.centerIn: parent
                width: parent.width - 24
                spacing: 4

                KinloText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "PRESCRIPTION"
                    textRole: Theme.labelSmall
                    color: Theme.prescriptions
                }
                KinloText {
                    objectName: "prescriptionName"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: player.name
                    textRole: Theme.headlineSmall
                    color: Theme.kinloNavy
                    heading: true
                }
            }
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
        objectName: "prescriptionBody"
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footer.top
        contentHeight: bodyColumn.height + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: bodyColumn
            width: body.width

            Item {
                id: timeBox
                width: parent.width
                height: player.showCues ? 0 : timeText.implicitHeight + 8
                clip: true
                Behavior on height { NumberAnimation { duration: root.animationDuration } }

                RemainingTime {
                    id: timeText
                    objectName: "prescriptionTime"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !player.showCues
                    seconds: player.seconds
                    durationSeconds: player.durationSeconds
                    text: player.timeText
                    textRole: Theme.displayLarge
                    color: Theme.prescriptions
                }
            }
            Item {
                id: videoArea
                objectName: "prescriptionVideoArea"
                x: 24
                width: parent.width - 48
                height: 375

                KinloVideoOutput {
                    id: output
                    objectName: "videoOutput"
                    anchors.centerIn: parent
                    width: Math.min(parent.width, parent.height * player.aspectRatio)
                    height: width / player.aspectRatio
                    visible: player.videoState === PrescriptionContentModel.Ready
                }
                // The spinner and the error are built only while they show: a cached video skips both.
                Loader {
                    anchors.centerIn: parent
                    active: player.videoState === PrescriptionContentModel.Initializing
                    sourceComponent: BusyIndicator {
                        objectName: "prescriptionVideoProgress"
                        running: true
                        Accessible.name: "Loading"
                    }
                }
                Loader {
                    anchors.fill: parent
                    active: player.videoState === PrescriptionContentModel.Failed
                    sourceComponent: EmptyVideo {
                        objectName: "prescriptionVideoError"
                    }
                }
            }
            Item {
                id: controlsArea
                x: 24
                width: parent.width - 48
                height: player.showCues ? cuesView.height + 32 : controls.implicitHeight

                VideoPlayerControls {
                    id: controls
                    objectName: "prescriptionControls"
                    width: parent.width
                    isPlaying: player.isPlaying
                    hasPrevious: player.hasPreviousExercise
                    opacity: player.showCues ? 0 : 1
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: root.animationDuration } }
                    onTapPrevious: player.tapPrevious()
                    onDoubleTapPrevious: player.doubleTapPrevious()
                    onTapPlay: player.tapPlayPause()
                    onTapForward: player.tapNext()
                }
                // Built the first time the cues show, then kept for the fade out and the next time.
                Loader {
                    id: cuesView
                    y: 16
                    width: parent.width
                    active: root.cuesBuilt
                    opacity: player.showCues ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: root.animationDuration } }

                    sourceComponent: Flickable {
                        objectName: "prescriptionCues"
                        height: Math.min(cues.implicitHeight, 270)
                        contentHeight: cues.implicitHeight
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true

                        InstructionsList {
                            id: cues
                            width: parent.width
                            instructions: player.cues
                            indicatorColor: Theme.prescriptions
                        }
                    }
                }
            }
        }
    }

    PoweredByBottom {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        backgroundColor: "white"
        showShadow: false
    }
}
