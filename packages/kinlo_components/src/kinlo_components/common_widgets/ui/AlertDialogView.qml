import QtQuick
import Kinlo

// The leave-confirmation content of a KinloDialog: title, text, a confirm and a cancel button.
Column {
    id: root

    property string title
    property string content
    property string confirmText
    property string cancelText
    // Colours of the buttons and of the title; the theme's when not given.
    property var colorActions: undefined
    property var colorTexts: undefined
    signal confirm()
    signal cancel()

    width: parent ? parent.width : 300
    spacing: 16

    KinloText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: root.title
        heading: true
        textRole: Theme.headlineMedium
        color: root.colorTexts !== undefined ? root.colorTexts : "#172957"
    }
    KinloText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: root.content
        textRole: Theme.bodyLarge
    }
    Item { width: 1; height: 8 }
    KinloFilledButton {
        width: parent.width
        text: root.confirmText
        buttonColor: root.colorActions !== undefined ? root.colorActions : Theme.primaryColor
        onTap: root.confirm()
    }
    KinloTextButton {
        width: parent.width
        text: root.cancelText
        textColor: root.colorActions !== undefined ? root.colorActions : Theme.primaryColor
        onTap: root.cancel()
    }
}
