import QtQuick
import Kinlo

// A selectable white rectangle with a centred label.
Item {
    id: root

    property size buttonSize: Qt.size(150, 50)
    property string text
    property bool selected: false
    signal tap()

    implicitWidth: buttonSize.width
    implicitHeight: buttonSize.height

    KinloShadow {
        anchors.fill: background
        source: background
        offsetX: 0
        offsetY: 2
        blur: 4
    }
    Rectangle {
        id: background
        anchors.fill: parent
        radius: 10
        color: "white"
        border.width: 1
        border.color: root.selected ? Theme.session : "white"
    }
    KinloText {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 8)
        horizontalAlignment: Text.AlignHCenter
        text: root.text
        textRole: Theme.bodyMedium
        color: root.selected ? Theme.kinloNavy : Theme.textColor
        font.weight: root.selected ? Font.Bold : Theme.bodyMedium.weight
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.tap()
    }
}
