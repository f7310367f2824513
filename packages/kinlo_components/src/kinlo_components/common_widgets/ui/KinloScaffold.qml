import QtQuick
import Kinlo

// Page frame: the page colour, a white panel with rounded top corners from `heightTop` down, the content
// over both, an optional top row, footer and docked floating button.
Item {
    id: root

    property color backgroundColor: "white"
    property color foregroundColor: Theme.kinloNavy
    default property alias child: body.data
    property real heightTop: 0
    property Component appBar: null
    property Component bottomBar: null
    property Component floatingActionButton: null
    // "centerDocked" (on the footer's top edge), "centerFloat" or "endFloat".
    property string floatingActionButtonLocation: "centerDocked"
    property real contentTopPadding: 0

    implicitWidth: 390
    implicitHeight: 844

    Rectangle {
        anchors.fill: parent
        color: root.backgroundColor
    }

    Item {
        id: page
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: footer.top }

        PartRoundedRect {
            objectName: "scaffoldPanel"
            y: root.heightTop
            width: parent.width
            height: Math.max(0, parent.height - root.heightTop)
            radius: 20
            roundBottom: false
            color: "white"
        }
        // Before the body for a screen reader, which reads top to bottom; drawn over it.
        Loader {
            objectName: "scaffoldAppBar"
            z: 1
            x: 24
            y: 48
            width: parent.width - 48
            sourceComponent: root.appBar
        }
        Item {
            id: body
            anchors.fill: parent
            anchors.topMargin: root.contentTopPadding
        }
    }

    Loader {
        id: footer
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: item ? (item as Item).implicitHeight : 0
        sourceComponent: root.bottomBar
        onLoaded: item.width = Qt.binding(() => footer.width)
    }

    Loader {
        id: fab
        sourceComponent: root.floatingActionButton
        x: root.floatingActionButtonLocation === "endFloat" ? root.width - width - 16 : (root.width - width) / 2
        y: root.floatingActionButtonLocation === "centerDocked" && footer.item
           ? footer.y - height / 2 : footer.y - height - 16
    }
}
