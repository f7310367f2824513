import QtQuick
import Kinlo

// Page frame with a fixed back button row over the content and a white panel from 200 down.
Item {
    id: root

    property color backgroundColor: "white"
    // Accepted for callers that pass them; they do not change what the frame shows.
    property color foregroundColor: Theme.kinloNavy
    property bool hasFooter: false
    property real heightTop: 200
    default property alias child: body.data

    implicitWidth: 390
    implicitHeight: 844

    Rectangle {
        anchors.fill: parent
        color: root.backgroundColor
    }
    PartRoundedRect {
        objectName: "scaffoldPanel"
        y: 200
        width: parent.width
        height: Math.max(0, parent.height - 200)
        radius: 20
        roundBottom: false
        color: "white"
    }
    // Before the body for a screen reader, which reads top to bottom; drawn over it.
    Item {
        objectName: "stackScaffoldTopRow"
        z: 1
        x: 24
        y: 36
        width: parent.width - 48
        height: 72

        CustomBackButton {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Item {
        id: body
        anchors.fill: parent
        anchors.topMargin: 72
    }
}
