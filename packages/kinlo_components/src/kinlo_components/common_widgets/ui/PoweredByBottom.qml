import QtQuick
import Kinlo

// The footer naming the module's maker.
Rectangle {
    id: root

    property bool showShadow: false
    property color backgroundColor: "white"

    implicitWidth: 390
    implicitHeight: 60
    color: backgroundColor

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        spacing: 4

        KinloText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Powered by"
            textRole: Theme.bodyMedium
            wrapMode: Text.NoWrap
        }
        Image {
            anchors.verticalCenter: parent.verticalCenter
            height: 16
            width: 16 * sourceSize.width / Math.max(1, sourceSize.height)
            source: Theme.asset("assets/kinlo_logo_small.png")
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
    }
}
