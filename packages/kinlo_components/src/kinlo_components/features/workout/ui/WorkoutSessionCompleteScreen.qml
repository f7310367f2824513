import QtQuick
import Kinlo

// The end of a session: the workout's name and "Complete", and the four cards of what was done.
Rectangle {
    id: root

    property string title
    // {iconPath, title, subtitle} per card.
    property var cards: []
    signal close()

    objectName: "workoutCompleteScreen"
    color: Theme.kinloBeige

    KinloButton {
        objectName: "completeCloseButton"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        width: 48
        height: 48
        label: "Close"
        onTap: root.close()
        TintedIcon {
            anchors.centerIn: parent
            width: 24
            height: 24
            asset: "assets/icon_close.svg"
            color: Theme.kinloNavy
        }
    }

    Flickable {
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: footer.top; topMargin: 80 }
        contentWidth: width
        contentHeight: column.height + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: 24
            width: parent.width - 48
            spacing: 16

            RoundedContainer {
                width: parent.width
                height: heading.implicitHeight + 48
                borderRadius: 20

                Column {
                    id: heading
                    anchors.centerIn: parent
                    width: parent.width - 48
                    spacing: 8

                    KinloText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: root.title
                        textRole: Theme.titleMedium
                        color: Theme.kinloNavy
                    }
                    KinloText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "Complete"
                        textRole: Theme.headlineLarge
                        color: Theme.kinloNavy
                        heading: true
                    }
                }
            }
            Column {
                width: parent.width

                Repeater {
                    model: root.cards
                    CardListTile {
                        required property var modelData
                        width: parent.width
                        iconPath: modelData.iconPath
                        title: modelData.title
                        subtitle: modelData.subtitle
                    }
                }
            }
        }
    }
    PoweredByBottom {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        backgroundColor: Theme.kinloBeige
        showShadow: false
    }
}
