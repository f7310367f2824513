import QtQuick
import Kinlo

// The root of a bottom-sheet route: a white panel with rounded top corners over the dimmed page. A
// tap outside it or a swipe down closes the route without a value.
Item {
    id: root

    default property alias child: sheetContent.data
    property color sheetColor: "white"
    property real topRadius: 20

    objectName: "kinloBottomSheet"

    Rectangle {
        objectName: "kinloBottomSheetBarrier"
        anchors.fill: parent
        color: "#8A000000"
        // A screen reader cannot tap beside the sheet or swipe it: the dim is its close button.
        Accessible.role: Accessible.Button
        Accessible.name: "Close"
        function accessiblePressAction() { Navigator.popWith(null) }
        MouseArea {
            anchors.fill: parent
            onClicked: Navigator.popWith(null)
        }
    }

    PartRoundedRect {
        id: sheet
        objectName: "kinloBottomSheetPanel"
        width: parent.width
        // As high as its content, which is inset at the sides only; it leaves at least one touch
        // target's height of the page above it for a tap outside.
        height: Math.min(parent.height - 48, sheetContent.implicitHeight)
        y: parent.height - height + Math.max(0, swipe.translation)
        color: root.sheetColor
        radius: root.topRadius
        roundBottom: false
        Accessible.role: Accessible.Dialog

        // Taps on the panel stay on the panel.
        MouseArea {
            anchors.fill: parent
        }
        Column {
            id: sheetContent
            x: 24
            width: parent.width - 48
        }
        DragHandler {
            id: swipe
            property real translation: 0
            target: null
            xAxis.enabled: false
            onTranslationChanged: translation = activeTranslation.y
            onActiveChanged: {
                if (!active && translation > sheet.height / 4)
                    Navigator.popWith(null)
                translation = 0
            }
        }
    }
}
