import QtQuick
import Kinlo

// The module's text button: 300 x 50, label-large in the given colour, no background.
Item {
    id: root

    property string text
    property color textColor: Theme.primaryColor
    signal tap()

    implicitWidth: 300
    implicitHeight: 50

    InkHighlight {
        anchors.fill: parent
        radius: 50
        pressed: mouse.pressed
    }
    KinloText {
        anchors.centerIn: parent
        text: root.text
        textRole: Theme.labelLarge
        color: root.textColor
        wrapMode: Text.NoWrap
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        onClicked: root.tap()
    }
}
