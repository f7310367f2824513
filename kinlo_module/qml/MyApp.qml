import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Kinlo

// The module's window: a portrait page stack that mirrors the navigator, dialogs above it.
Window {
    id: root
    objectName: "MyApp"
    width: 390
    height: 844
    visible: true
    title: "KINLO SDK Module"
    color: "white"

    StackView {
        id: pages
        objectName: "pageStack"
        anchors.fill: parent
    }

    // Dialog routes are drawn over the page below instead of replacing it.
    Item {
        id: dialogs
        anchors.fill: parent
        property var open: []

        function push(page, properties) {
            const component = Qt.createComponent(page)
            if (component.status !== Component.Ready) {
                console.warn(component.errorString())
                return
            }
            const dialog = component.createObject(dialogs, properties)
            dialog.anchors.fill = dialogs
            open.push(dialog)
        }
        function pop() {
            const dialog = open.pop()
            if (dialog) dialog.destroy()
        }
        function clear() {
            while (open.length > 0) pop()
        }
    }

    Connections {
        target: Navigator
        function onPushed(page, properties, layer) {
            if (layer === Navigator.Page) pages.push(page, properties)
            else dialogs.push(page, properties)
        }
        function onPopped(layer) {
            if (layer === Navigator.Page) pages.pop()
            else dialogs.pop()
        }
        function onReplaced(page, properties) {
            pages.replace(page, properties)
        }
        function onResetTo(page, properties) {
            dialogs.clear()
            pages.clear(StackView.Immediate)
            pages.push(page, properties, StackView.Immediate)
        }
    }

    Component.onCompleted: Navigator.replay()
}
