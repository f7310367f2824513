import QtQuick
import Kinlo

// The common look of the two complete dialogs: a full-screen page with the title card, the framed
// picture between two bars, and the buttons at the bottom.
Rectangle {
    id: root

    property string title
    property var titleRole: Theme.labelMedium
    property var completeRole: Theme.headlineMedium
    default property alias picture: frame.data
    property alias buttons: extraButtons.data
    signal seeAll()

    objectName: "completeDialog"
    // Full screen over the page: the light accent is see-through, so it lies on white.
    color: "white"
    Accessible.role: Accessible.Dialog
    Accessible.name: title + " Complete"

    Rectangle {
        anchors.fill: parent
        color: Theme.assessmentsLight
    }
    // Touches stay in the dialog.
    TouchBarrier {}

    component SideBar: Item {
        property bool leftSide: true
        width: 25
        height: 265
        clip: true
        Rectangle {
            x: parent.leftSide ? -20 : 0
            width: 45
            height: parent.height
            radius: 20
            color: "white"
        }
    }

    Column {
        id: top
        y: 72
        width: parent.width
        spacing: 32

        RoundedContainer {
            objectName: "completeDialogCard"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 335
            height: cardColumn.implicitHeight + 40

            Column {
                id: cardColumn
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 4

                KinloText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.title
                    textRole: root.titleRole
                    color: Theme.assessments
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                KinloText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Complete"
                    textRole: root.completeRole
                    color: Theme.assessments
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
        }
        Item {
            width: parent.width
            height: 273

            SideBar {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                leftSide: true
            }
            Item {
                anchors.centerIn: parent
                width: 285
                height: 273

                Rectangle {
                    id: frameBox
                    objectName: "completeDialogFrame"
                    anchors.fill: parent
                    radius: 20
                    color: "white"
                    clip: true

                    Item {
                        id: frame
                        anchors.fill: parent
                    }
                }
                IconStatus {
                    objectName: "completeDialogBadge"
                    x: parent.width - width / 2 - 8
                    y: -height / 2 + 8
                    isComplete: true
                    size: 35
                }
            }
            SideBar {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                leftSide: false
            }
        }
    }

    Column {
        id: buttonColumn
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        width: 300
        spacing: 8

        Column {
            id: extraButtons
            width: parent.width
        }
        KinloTextButton {
            objectName: "seeAllAssessments"
            width: parent.width
            text: "See All Assessments"
            textColor: Theme.assessments
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.onPressAction: root.seeAll()
            onTap: root.seeAll()
        }
    }
}
