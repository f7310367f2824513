import QtQuick
import Kinlo

// Leaves the module.
RoundedButton {
    objectName: "customCloseButton"
    label: "Close"
    svg: "assets/icon_close.svg"
    hideShadow: Theme.hideDropShadow
    onTap: Navigator.exitSdk()
}
