import QtQuick
import Kinlo

// Text in one of the theme's text roles and the theme's text colour; a screen reader reads it as
// text, or as a heading when `heading` is set.
Text {
    property font textRole: Theme.bodyMedium
    property bool heading: false

    font.family: textRole.family
    font.pixelSize: textRole.pixelSize
    font.weight: textRole.weight
    color: Theme.textColor
    wrapMode: Text.Wrap
    Accessible.role: heading ? Accessible.Heading : Accessible.StaticText
    Accessible.name: text
}
