import QtQuick
import Kinlo

// The end of a session: the complete sound once, the workout's name and "Complete", and the four
// cards of what was done. Close goes back to the screen the session was loaded from.
Rectangle {
    id: root

    property string workoutName
    property int workoutDuration: 0
    property int totalExercises: 0
    property string workoutAreaOfBody
    property string workoutModality
    signal close()

    objectName: "workoutCompleteScreen"
    color: Theme.kinloBeige

    WorkoutCountdownModel {
        // No countdown: only the sound, released with the screen.
        seconds: 0
        sound: "assets/audio/audio-complete.mp3"
    }

    KinloButton {
        objectName: "completeCloseButton"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        width: 48
        height: 48
        label: "Close"
        onTap: root.close()
        TintedIcon {
            anchors.centerIn: parent
            width: 24
            height: 24
            asset: "assets/icon_close.svg"
            color: Theme.kinloNavy
        }
    }

    Flickable {
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: footer.top; topMargin: 80 }
        contentWidth: width
        contentHeight: column.height + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: 24
            width: parent.width - 48
            spacing: 16

            RoundedContainer {
                width: parent.width
                height: heading.implicitHeight + 48
                borderRadius: 20

                Column {
                    id: heading
                    anchors.centerIn: parent
                    width: parent.width - 48
                    spacing: 8

                    KinloText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: root.workoutName.toUpperCase()
                        textRole: Theme.titleMedium
                        color: Theme.kinloNavy
                    }
                    KinloText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "Complete"
                        textRole: Theme.headlineLarge
                        color: Theme.kinloNavy
                        heading: true
                    }
                }
            }
            Column {
                width: parent.width

                CardListTile {
                    width: parent.width
                    iconPath: "assets/clock_icon.svg"
                    title: "Time"
                    subtitle: root.workoutDuration + " min"
                }
                CardListTile {
                    objectName: "completeExercisesCard"
                    width: parent.width
                    iconPath: "assets/stat_icon.svg"
                    title: "Exercises"
                    subtitle: String(root.totalExercises)
                }
                CardListTile {
                    width: parent.width
                    iconPath: "assets/icon_body.svg"
                    title: "Body Area"
                    subtitle: root.workoutAreaOfBody
                }
                CardListTile {
                    width: parent.width
                    iconPath: "assets/type_icon.svg"
                    title: "Focus"
                    subtitle: root.workoutModality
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
