import QtQuick
import Kinlo

// Text in one of the theme's text roles and the theme's text colour.
Text {
    property font textRole: Theme.bodyMedium

    font.family: textRole.family
    font.pixelSize: textRole.pixelSize
    font.weight: textRole.weight
    color: Theme.textColor
    wrapMode: Text.Wrap
}
