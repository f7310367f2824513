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

    // Hidden from a screen reader while a dialog route covers it.
    AccessibleLayer {
        anchors.fill: parent
        covered: dialogs.count > 0

        // The stack of the controls' templates with the transitions of their basic style: importing
        // QtQuick.Controls would load and register the whole controls library and a style before the
        // first page can show.
        T.StackView {
            id: pages
            objectName: "pageStack"
            anchors.fill: parent

            component Slide: Transition {
                id: slide
                property real fromX
                property real toX
                XAnimator { from: slide.fromX; to: slide.toX; duration: 400; easing.type: Easing.OutCubic }
            }
            popEnter: Slide { fromX: -pages.width; toX: 0 }
            popExit: Slide { fromX: 0; toX: pages.width }
            pushEnter: Slide { fromX: pages.width; toX: 0 }
            pushExit: Slide { fromX: 0; toX: -pages.width }
            replaceEnter: Slide { fromX: pages.width; toX: 0 }
            replaceExit: Slide { fromX: 0; toX: -pages.width }
        }
    }

    // Dialog routes are drawn over the page below instead of replacing it. Each has a layer of its
    // own, hidden from a screen reader while another dialog is over it.
    Item {
        id: dialogs
        anchors.fill: parent
        property var open: []
        property int count: 0

        function push(page, properties) {
            const component = Qt.createComponent(page)
            if (component.status !== Component.Ready) {
                console.warn(component.errorString())
                return
            }
            const layer = dialogLayer.createObject(dialogs)
            const dialog = component.createObject(layer, properties)
            if (dialog === null) {
                layer.destroy()
                return
            }
            (dialog as Item).anchors.fill = layer
            if (open.length > 0) open[open.length - 1].covered = true
            open.push(layer)
            count = open.length
        }
        function pop() {
            const layer = open.pop()
            if (layer) layer.destroy()
            if (open.length > 0) open[open.length - 1].covered = false
            count = open.length
        }
        function clear() {
            while (open.length > 0) pop()
        }
    }

    Component {
        id: dialogLayer
        AccessibleLayer {
            anchors.fill: parent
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
