import QtQuick
import Kinlo

// One catalogue entry: picture, title, two lines of description and the completion badge.
RoundedContainer {
    id: root

    property string title
    property string description
    property string imageUrl
    property bool isComplete: false

    implicitWidth: 342
    implicitHeight: 106
    color: Theme.kinloBeige
    borderRadius: 20
    tappable: true

    Accessible.role: Accessible.Button
    Accessible.name: isComplete ? title + ", complete" : title
    Accessible.description: description
    Accessible.onPressAction: root.tap()

    Row {
        x: 12
        y: 12
        width: parent.width - 24
        height: 82
        spacing: 12

        Rectangle {
            width: 82
            height: 82
            radius: 10
            color: "white"
            clip: true

            CachedImage {
                anchors.fill: parent
                imageUrl: root.imageUrl
                fit: Image.PreserveAspectFit
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 82 - 25 - 24
            spacing: 4

            KinloText {
                objectName: "assessmentEntryTitle"
                width: parent.width
                text: root.title
                textRole: Theme.titleMedium
                color: Theme.kinloBlack
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            KinloText {
                width: parent.width
                text: root.description
                textRole: Theme.bodySmall
                color: Theme.kinloBlack
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 25
            height: 25

            IconStatus {
                objectName: "assessmentEntryComplete"
                visible: root.isComplete
                isComplete: true
                size: 25
            }
        }
    }
}
