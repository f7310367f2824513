import QtQuick
import Kinlo

// The root of a dialog route: a modal box over the dimmed page, with the content and a close
// button on its top edge. A tap outside does not close it. The close button runs `closeAction`
// when set, otherwise it closes the route with false; the route's `show` completes with the value
// the dialog is popped with (`Navigator.popWith`).
Item {
    id: root

    default property alias child: boxContent.data
    property var closeAction: null

    objectName: "kinloDialog"

    // The dim barrier takes every touch, so the page below stays as it is.
    Rectangle {
        objectName: "kinloDialogBarrier"
        anchors.fill: parent
        color: "#8A000000"
        TouchBarrier {}
    }

    Item {
        objectName: "kinloDialogFrame"
        x: 40
        width: parent.width - 80
        height: 16 + box.height
        anchors.verticalCenter: parent.verticalCenter
        // What `tap-outside` and a screen reader take for the dialog.
        Accessible.role: Accessible.Dialog

        // First for a screen reader, which reads top to bottom; drawn over the box.
        RoundedButton {
            z: 1
            objectName: "kinloDialogCloseButton"
            x: parent.width - width - 24
            y: box.y - height / 2
            svg: "assets/icon_close.svg"
            label: "Close"
            hideShadow: Theme.hideDropShadow
            onTap: {
                const action = root.closeAction
                if (typeof action === "function")
                    action()
                else
                    Navigator.popWith(false)
            }
        }
        Rectangle {
            id: box
            objectName: "kinloDialogBox"
            y: 16
            width: parent.width
            height: boxContent.height + 64
            radius: 20
            color: "white"

            Column {
                id: boxContent
                x: 16
                y: 32
                width: parent.width - 32
            }
        }
    }
}
