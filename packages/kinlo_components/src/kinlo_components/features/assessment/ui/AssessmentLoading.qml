import QtQuick
import QtQuick.Controls
import Kinlo

// The assessment page while it loads: no app bar, a line of text and a large spinner.
KinloScaffold {
    objectName: "assessmentLoading"

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 32

        KinloText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "building your assessment"
            textRole: Theme.displayLarge
            color: Theme.kinloNavy
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        BusyIndicator {
            id: spinner
            objectName: "assessmentLoadingProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 100
            height: 100
            running: true
            Accessible.role: Accessible.Animation
            Accessible.name: "Loading"
            contentItem: Item {
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 10
                    radius: width / 2
                    color: "transparent"
                    border.width: 20
                    border.color: Qt.rgba(Theme.kinloNavy.r, Theme.kinloNavy.g, Theme.kinloNavy.b, 0.15)
                }
                Canvas {
                    anchors.fill: parent
                    property real angle
                    onAngleChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.lineWidth = 20
                        ctx.lineCap = "round"
                        ctx.strokeStyle = Theme.kinloNavy
                        ctx.beginPath()
                        ctx.arc(width / 2, height / 2, width / 2 - 10, angle, angle + Math.PI * 1.2)
                        ctx.stroke()
                    }
                    NumberAnimation on angle {
                        from: 0
                        to: Math.PI * 2
                        duration: 1000
                        loops: Animation.Infinite
                        running: spinner.running && spinner.visible
                    }
                }
            }
        }
    }
}
