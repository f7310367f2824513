import QtQuick
import Kinlo

// Back one page, or out of the module when this page is the first one.
RoundedButton {
    id: root

    // Whether the stack could go back when this button was built; later stack changes do not count.
    property bool canGoBack: false

    objectName: "customBackButton"
    label: "Back"
    svg: "assets/icon_arrow_back.svg"
    hideShadow: Theme.hideDropShadow
    Component.onCompleted: canGoBack = Navigator.canGoBack
    onTap: canGoBack ? Navigator.pop() : Navigator.exitSdk()
}
