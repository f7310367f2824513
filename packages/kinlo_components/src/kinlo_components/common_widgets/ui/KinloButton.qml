import QtQuick
import Kinlo

// The base of every pressable shared control: a screen reader finds it as a button named `label`
// whose press action does what a tap does; a disabled button is read as disabled. The look is the
// caller's, drawn over the press area.
AccessibleControl {
    id: root

    // What a screen reader calls the button: its visible text, or what it does for an icon.
    property string label
    // Set when a double tap means something: a single tap then waits out the double-tap interval.
    property bool handlesDoubleTap: false
    // Unset for a surface that only sometimes takes taps: it then lets them through and offers no action.
    property bool interactive: true
    readonly property alias pressed: mouse.pressed
    signal tap()
    signal doubleTap()

    Accessible.role: Accessible.Button
    Accessible.name: label

    // A reader's press. Qt Quick calls this for the role's own press action; Accessible.onPressAction
    // would add a second "Press" to the actions a reader lists.
    function accessiblePressAction() {
        if (root.enabled && root.interactive)
            root.tap()
    }

    Timer {
        id: singleTapDelay
        interval: Application.styleHints.mouseDoubleClickInterval
        onTriggered: root.tap()
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.interactive
        onClicked: root.handlesDoubleTap ? singleTapDelay.restart() : root.tap()
        // The second tap of a double tap is not a tap of its own.
        onDoubleClicked: {
            singleTapDelay.stop()
            root.doubleTap()
        }
    }
}
