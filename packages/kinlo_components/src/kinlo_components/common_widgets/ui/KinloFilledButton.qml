import QtQuick
import Kinlo

// The module's filled button: 300 x 50, fully rounded, label-large; elevation 6 unless shadows are hidden.
KinloButton {
    id: root

    property string text
    property color buttonColor: Theme.primaryColor
    property color textColor: "white"

    implicitWidth: 300
    implicitHeight: 50
    label: text
    opacity: enabled ? 1 : 0.5

    KinloShadow {
        anchors.fill: background
        source: background
        shadowColor: "#3D000000"
        offsetX: 0
        offsetY: 3
        blur: 6
    }
    Rectangle {
        id: background
        anchors.fill: parent
        radius: 50
        color: root.buttonColor
    }
    InkHighlight {
        anchors.fill: parent
        radius: 50
        pressed: root.pressed
    }
    KinloText {
        anchors.centerIn: parent
        text: root.text
        textRole: Theme.labelLarge
        color: root.textColor
        wrapMode: Text.NoWrap
        // Said by the button's name.
        Accessible.ignored: true
    }
}
