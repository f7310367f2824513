import QtQuick
import Kinlo

// The leave-confirmation dialog route: closes with true from the confirm button, with false from
// the cancel or the close button.
KinloDialog {
    id: root

    property string title
    property string content
    property string confirmText
    property string cancelText
    // Colours as "#RRGGBB" or "#AARRGGBB" texts; empty for the theme's.
    property string colorActions
    property string colorTexts

    AlertDialogView {
        title: root.title
        content: root.content
        confirmText: root.confirmText
        cancelText: root.cancelText
        colorActions: root.colorActions !== "" ? root.colorActions : undefined
        colorTexts: root.colorTexts !== "" ? root.colorTexts : undefined
        onConfirm: Navigator.popWith(true)
        onCancel: Navigator.popWith(false)
    }
}
