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
        // The words and the logo read as one line.
        Accessible.role: Accessible.StaticText
        Accessible.name: "Powered by kinlo"

        KinloText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Powered by"
            textRole: Theme.bodyMedium
            wrapMode: Text.NoWrap
            Accessible.ignored: true
        }
        // Scaled down once when loaded: a mipmapped texture would cost its own shader variant,
        // tens of milliseconds under a software renderer, on the first page.
        Image {
            anchors.verticalCenter: parent.verticalCenter
            height: 16
            width: 16 * implicitWidth / Math.max(1, implicitHeight)
            sourceSize.height: 16
            source: Theme.fittedAsset("assets/kinlo_logo_small.png")
            fillMode: Image.PreserveAspectFit
            smooth: true
        }
    }
}
