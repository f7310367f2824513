import QtQuick
import Kinlo

// App bar icon button that leaves the module.
KinloButton {
    id: root

    property color iconColor: "white"

    objectName: "closeSdkButton"
    implicitWidth: 20 + 16
    implicitHeight: 48
    label: "Close"
    onTap: Navigator.exitSdk()

    TintedIcon {
        x: 0
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        asset: "assets/icon_close.svg"
        color: root.iconColor
    }
}
