import QtQuick
import Kinlo

// Shown when the starting page needs an id the host did not send.
Rectangle {
    implicitWidth: 390
    implicitHeight: 844
    color: "white"

    KinloText {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width)
        horizontalAlignment: Text.AlignHCenter
        text: "apiKey & userId params are required"
        textRole: Theme.bodyMedium
    }
}
