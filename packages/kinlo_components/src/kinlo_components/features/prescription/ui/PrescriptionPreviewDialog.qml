import QtQuick
import Kinlo

// Full screen over the finished prescription: "GET READY" with a 5-second countdown, then the next
// prescription's name and video. The countdown's end or the forward arrow opens it in place of the
// finished one; the back arrow only closes the preview.
Rectangle {
    id: root

    property var prescribedExercise
    property var index: 0

    objectName: "prescriptionPreviewDialog"
    color: Theme.kinloBeige
    Accessible.role: Accessible.Dialog
    Accessible.name: "Next prescription"

    PrescriptionPreviewModel {
        id: preview
        prescribedExercise: root.prescribedExercise
        index: root.index
    }

    // Every touch stays in the preview.
    TouchBarrier {}

    Column {
        y: 72
        width: parent.width
        spacing: 16

        Item {
            x: 24
            width: parent.width - 48
            height: Math.max(35, countdown.implicitHeight)

            RoundedButton {
                objectName: "previewBackButton"
                anchors.verticalCenter: parent.verticalCenter
                svg: "assets/icon_arrow_back.svg"
                hideShadow: Theme.hideDropShadow
                label: "Back"
                onTap: preview.back()
            }
            Column {
                id: countdown
                anchors.centerIn: parent
                spacing: 4

                KinloText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "get ready".toUpperCase()
                    textRole: Theme.labelLarge
                    color: Theme.kinloNavy
                }
                KinloText {
                    objectName: "previewCountdown"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: preview.timeText
                    textRole: Theme.displayMedium
                    color: Theme.prescriptions
                    Accessible.name: "Starts in " + text
                }
            }
            RoundedButton {
                objectName: "previewNextButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                svg: "assets/icon_arrow_next.svg"
                hideShadow: Theme.hideDropShadow
                label: "Next prescription"
                onTap: preview.goToNextPrescription()
            }
        }
        Item { width: 1; height: 16 }
        KinloText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "next prescription".toUpperCase()
            textRole: Theme.labelMedium
            color: Theme.prescriptions
        }
        KinloText {
            objectName: "previewName"
            x: 24
            width: parent.width - 48
            horizontalAlignment: Text.AlignHCenter
            text: preview.name
            textRole: Theme.headlineMedium
            color: Theme.kinloNavy
            heading: true
        }
        Rectangle {
            objectName: "previewVideo"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300
            height: 300
            radius: 20
            color: "white"
            clip: true

            CachedVideoPlayer {
                anchors.fill: parent
                url: preview.videoUrl
            }
        }
    }

    PoweredByBottom {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        backgroundColor: Theme.kinloBeige
        showShadow: false
    }
}
