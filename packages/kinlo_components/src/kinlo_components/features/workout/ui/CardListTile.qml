import QtQuick
import Kinlo

// A white card of one line: an icon, a title beside its value and a completed check mark.
Item {
    id: root

    property string iconPath
    property string title
    property string subtitle
    property bool isComplete: true

    implicitWidth: 342
    implicitHeight: card.height + 8
    // Read as one line: "Time, 20 min, Complete".
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ", " + subtitle + (isComplete ? ", Complete" : "")

    KinloShadow {
        anchors.fill: card
        source: card
    }
    Rectangle {
        id: card
        width: parent.width
        height: line.height + 48
        radius: 20
        color: "white"
    }
    Row {
        id: line
        readonly property real share: width / 6
        x: 24
        y: 24
        width: parent.width - 48
        height: Math.max(icon.height, titleText.implicitHeight, subtitleText.implicitHeight, mark.height)

        Item {
            width: line.share
            height: parent.height
            TintedIcon {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                height: 26
                asset: root.iconPath
                color: Theme.iconsColor
            }
        }
        KinloText {
            id: titleText
            width: line.share * 4 * 3 / 5
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            textRole: Theme.titleLarge
            color: Theme.kinloNavy
            Accessible.ignored: true
        }
        KinloText {
            id: subtitleText
            width: line.share * 4 * 2 / 5
            anchors.verticalCenter: parent.verticalCenter
            text: root.subtitle
            textRole: Theme.bodyMedium
            Accessible.ignored: true
        }
        Item {
            width: line.share
            height: parent.height
            IconStatus {
                id: mark
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                // Every card shows its mark completed.
                isComplete: true
                size: 25
                Accessible.ignored: true
            }
        }
    }
}
