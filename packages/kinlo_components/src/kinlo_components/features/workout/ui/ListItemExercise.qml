import QtQuick
import Kinlo

// One exercise of a list: its picture, its name and an info button that opens it.
RoundedContainer {
    id: root

    property string title
    property string imageUrl
    signal openExercise()

    implicitWidth: 342
    implicitHeight: 80
    borderRadius: 10

    Row {
        anchors.fill: parent

        Item {
            width: 80
            height: parent.height
            Item {
                anchors.centerIn: parent
                width: 64
                height: 64
                CachedImage {
                    anchors.fill: parent
                    radius: 10
                    imageUrl: root.imageUrl
                    Accessible.ignored: true
                }
            }
        }
        KinloText {
            width: parent.width - 80 - info.width
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            textRole: Theme.titleSmall
            color: Theme.kinloNavy
        }
        KinloButton {
            id: info
            objectName: "exerciseInfoButton"
            width: 48
            height: parent.height
            label: "Show " + root.title
            onTap: root.openExercise()
            TintedIcon {
                anchors.centerIn: parent
                width: 24
                height: 24
                asset: "assets/icon_info.svg"
                color: Theme.iconsColor
            }
        }
    }
}
