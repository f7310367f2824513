import QtQuick
import QtQuick.Templates as T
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

    // The stack of the controls' templates with the transitions of their basic style: importing
    // QtQuick.Controls would load and register the whole controls library and a style before the
    // first page can show.
    T.StackView {
        id: pages
        objectName: "pageStack"
        anchors.fill: parent

        component Slide: Transition {
            property real fromX
            property real toX
            XAnimator { from: fromX; to: toX; duration: 400; easing.type: Easing.OutCubic }
        }
        popEnter: Slide { fromX: -pages.width; toX: 0 }
        popExit: Slide { fromX: 0; toX: pages.width }
        pushEnter: Slide { fromX: pages.width; toX: 0 }
        pushExit: Slide { fromX: 0; toX: -pages.width }
        replaceEnter: Slide { fromX: pages.width; toX: 0 }
        replaceExit: Slide { fromX: 0; toX: -pages.width }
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
            pages.clear(T.StackView.Immediate)
            pages.push(page, properties, T.StackView.Immediate)
        }
    }

    Component.onCompleted: Navigator.replay()
}
