import QtQuick
import QtQuick.Shapes
import Kinlo

// "building your session" while the workout is fetched; a plain failure note with "GO BACK".
Rectangle {
    color: "white"

    SessionLoadingPageModel {
        id: pageModel
    }

    Column {
        objectName: "sessionLoadingBusy"
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 16
        visible: pageModel.state === AsyncPageModel.Loading

        Item {
            width: parent.width
            height: building.implicitHeight

            KinloShadow {
                anchors.fill: building
                source: building
                offsetX: 0
                offsetY: 1
                blur: 2
            }
            KinloText {
                id: building
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "building your session"
                textRole: Theme.displayLarge
                color: Theme.kinloNavy
                heading: true
            }
        }
        Item {
            id: progressRing
            objectName: "sessionLoadingProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 100
            height: 100
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "Loading"

            // A quarter arc turning: the indeterminate progress ring.
            Shape {
                anchors.fill: parent
                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 1200
                    loops: Animation.Infinite
                    running: progressRing.visible
                }
                ShapePath {
                    strokeColor: Theme.kinloNavy
                    strokeWidth: 20
                    fillColor: "transparent"
                    capStyle: ShapePath.FlatCap
                    PathAngleArc {
                        centerX: 50
                        centerY: 50
                        radiusX: 40
                        radiusY: 40
                        startAngle: -90
                        sweepAngle: 100
                    }
                }
            }
        }
    }

    Column {
        objectName: "sessionLoadingError"
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 16
        visible: pageModel.state === AsyncPageModel.Error

        KinloText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Workout not found with attributes selected"
            textRole: Theme.bodyLarge
            color: Theme.kinloNavy
        }
        KinloFilledButton {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Theme.buttonWidth
            text: "GO BACK"
            onTap: pageModel.goBack()
        }
    }
}
