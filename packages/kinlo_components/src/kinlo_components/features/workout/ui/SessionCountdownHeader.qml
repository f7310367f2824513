import QtQuick
import Kinlo

// The row of a waiting session screen: the back arrow, a label above the time left, the forward
// arrow. A reader hears the time when the countdown starts and when it ends, not every second.
Item {
    id: root

    property string label
    property string timeText
    property int remaining: 0
    signal back()
    signal forward()

    implicitWidth: 342
    implicitHeight: Math.max(middle.implicitHeight, 64)

    onRemainingChanged: if (remaining === 0) clock.announce()
    Component.onCompleted: clock.announce()

    KinloButton {
        objectName: "sessionBackArrow"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        label: "Back"
        onTap: root.back()
        TintedIcon {
            anchors.centerIn: parent
            width: 28
            height: 28
            asset: "assets/icon_arrow_back.svg"
            color: Theme.kinloNavy
        }
    }
    Column {
        id: middle
        anchors.centerIn: parent
        spacing: 4

        KinloText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label
            textRole: Theme.titleLarge
            color: Theme.kinloNavy
            wrapMode: Text.NoWrap
        }
        KinloText {
            id: time
            objectName: "sessionCountdownText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.timeText
            textRole: Theme.displayLarge
            color: Theme.session
            wrapMode: Text.NoWrap
            Accessible.ignored: true

            AccessibleTimer {
                id: clock
                objectName: "sessionCountdownNode"
                anchors.fill: parent
                text: "Time remaining " + root.timeText
                seconds: root.remaining
            }
        }
    }
    KinloButton {
        objectName: "sessionForwardArrow"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        label: "Next"
        onTap: root.forward()
        TintedIcon {
            anchors.centerIn: parent
            width: 28
            height: 28
            asset: "assets/icon_arrow_next.svg"
            color: Theme.kinloNavy
        }
    }
}
