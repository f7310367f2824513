import QtQuick
import Kinlo

// The start of a phase: "starting in" with the time left, the phase number and the block's name.
Rectangle {
    id: root

    property string label: "STARTING IN"
    property string timeText
    property int remaining: 0
    property string phaseLabel
    property string blockName
    signal back()
    signal forward()

    objectName: "workoutPhaseScreen"
    color: Theme.kinloBeige

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -footer.height / 2
        width: Math.min(342, parent.width - 48)
        spacing: 32

        SessionCountdownHeader {
            width: parent.width
            label: root.label
            timeText: root.timeText
            remaining: root.remaining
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
                    text: root.phaseLabel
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
