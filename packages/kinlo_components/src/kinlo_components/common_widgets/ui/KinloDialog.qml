import QtQuick
import Kinlo
import QtQuick.Controls

// A modal dialog over the dimmed page: a white box with the content and a close button on its top edge.
// open() shows it; `closed(result)` reports how it ended (false from the close button).
Item {
    id: root

    default property alias child: boxContent.data
    // Run by the close button instead of closing with false, when set.
    property var closeAction: null
    readonly property bool isOpen: popup.opened || popup.visible
    signal closed(var result)

    function open() {
        popup.open()
    }
    function finish(result) {
        if (!popup.visible)
            return
        popup.close()
        root.closed(result)
    }

    visible: false

    Popup {
        id: popup
        objectName: "kinloDialogPopup"
        parent: Overlay.overlay
        modal: true
        dim: true
        closePolicy: Popup.NoAutoClose
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        width: parent ? parent.width - 80 : 310
        padding: 0
        background: Item {}
        Overlay.modal: Rectangle { color: "#8A000000" }

        contentItem: Item {
            implicitHeight: 16 + box.height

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
            RoundedButton {
                objectName: "kinloDialogCloseButton"
                x: parent.width - width - 24
                y: box.y - height / 2
                svg: "assets/icon_close.svg"
                hideShadow: Theme.hideDropShadow
                onTap: typeof root.closeAction === "function" ? root.closeAction() : root.finish(false)
            }
        }
    }
}
