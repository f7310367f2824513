import QtQuick
import Kinlo

// The module's text button: 300 x 50, label-large in the given colour, no background.
KinloButton {
    id: root

    property string text
    property color textColor: Theme.primaryColor

    implicitWidth: 300
    implicitHeight: 50
    label: text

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
