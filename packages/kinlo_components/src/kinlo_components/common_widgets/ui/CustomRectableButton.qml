import QtQuick
import Kinlo

// A selectable white rectangle with a centred label; a screen reader reads it as a toggle button.
KinloButton {
    id: root

    property size buttonSize: Qt.size(150, 50)
    property string text
    property bool selected: false

    implicitWidth: buttonSize.width
    implicitHeight: buttonSize.height
    label: text
    Accessible.checkable: true
    Accessible.checked: selected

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
        Accessible.ignored: true
    }
}
