import QtQuick
import Kinlo

// An icon in the theme's icon colour with a text 8 to its right.
Row {
    id: root

    property string asset
    property string label
    property real iconSize: 24
    property bool useTextStyleBodyLarge: false

    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    TintedIcon {
        anchors.verticalCenter: parent.verticalCenter
        width: root.iconSize
        height: root.iconSize
        asset: root.asset
        color: Theme.iconsColor
    }
    KinloText {
        id: text
        anchors.verticalCenter: parent.verticalCenter
        width: root.width > 0 ? Math.max(0, root.width - root.iconSize - root.spacing) : implicitWidth
        text: root.label
        textRole: root.useTextStyleBodyLarge ? Theme.bodyLarge : Theme.bodyMedium
        Accessible.ignored: true
    }
}
