import QtQuick
import Kinlo

// The video area of the assessment views.
Item {
    id: root

    property string videoUrl

    implicitWidth: 285
    implicitHeight: 273

    EmptyVideo {
        anchors.fill: parent
    }
}
