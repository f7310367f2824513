#pragma once

namespace kinlo::testing {

// The page stack as the module's root view draws it: pages in a stack view, dialogs over them.
// The stack as the module's window draws it, every change immediate. It has a transition all the
// same: a StackView deletes the pages it pops only once its transitions are done, and one without any
// (no transitioner) never does, so every page popped lived on with its players until the view went
// (QQuickStackViewPrivate::viewItemTransitionFinished, Qt 6.4).
inline const char* kStackView = R"(import QtQuick
import QtQuick.Templates as T
import Kinlo
Item {
    T.StackView { id: pages; objectName: "pageStack"; anchors.fill: parent; popExit: Transition {} }
    Item {
        id: dialogs
        objectName: "dialogLayers"
        anchors.fill: parent
        property var open: []
        function push(page, properties) {
            const component = Qt.createComponent(page)
            if (component.status !== Component.Ready) { console.warn(component.errorString()); return }
            const dialog = component.createObject(dialogs, properties)
            dialog.anchors.fill = dialogs
            open.push(dialog)
        }
        function pop() { const dialog = open.pop(); if (dialog) dialog.destroy() }
        function clear() { while (open.length > 0) pop() }
    }
    Connections {
        target: Navigator
        function onPushed(page, properties, layer) {
            if (layer === Navigator.Page) pages.push(page, properties, T.StackView.Immediate)
            else dialogs.push(page, properties)
        }
        function onPopped(layer) {
            if (layer === Navigator.Page) pages.pop(T.StackView.Immediate)
            else dialogs.pop()
        }
        function onReplaced(page, properties) { pages.replace(page, properties, T.StackView.Immediate) }
        function onResetTo(page, properties) {
            dialogs.clear()
            pages.clear(T.StackView.Immediate)
            pages.push(page, properties, T.StackView.Immediate)
        }
    }
    Component.onCompleted: Navigator.replay()
}
)";

}  // namespace kinlo::testing
