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
