import QtQuick
import Kinlo

// One exercise of the list: a 150 x 150 rounded picture (or EmptyImage) with its name below.
KinloButton {
    id: root

    property string title
    property string imageUrl

    label: title
    implicitWidth: 150
    implicitHeight: 150 + 8 + name.implicitHeight

    Item {
        id: picture
        width: 150
        height: 150

        Rectangle {
            id: mask
            anchors.fill: parent
            radius: 20
            color: Theme.kinloBeige
            clip: true

            CachedImage {
                anchors.fill: parent
                imageUrl: root.imageUrl
                fit: Image.PreserveAspectCrop
            }
        }
        // Rounds the picture's corners without a shader: a ring in the list's (opaque) colour whose
        // inner edge has the tile's radius covers what lies outside it.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -12
            radius: 20 + 12
            color: "transparent"
            border.width: 12
            border.color: Qt.tint("white", Theme.prescriptionsLight)
        }
    }
    KinloText {
        id: name
        y: 150 + 8
        width: 150
        horizontalAlignment: Text.AlignHCenter
        text: root.title
        textRole: Theme.titleSmall
        color: Theme.kinloNavy
        maximumLineCount: 2
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
