import QtQuick
import Kinlo
import QtQuick.Controls

// A network image with a spinner while it loads, an error mark when it fails and EmptyImage without URL.
Item {
    id: root

    property string imageUrl
    property int fit: Image.PreserveAspectCrop
    // Through the media file cache (the image provider "kinlocache" takes the percent-encoded URL in base64).
    property url resolvedSource: imageUrl === "" ? "" : "image://kinlocache/" + Qt.btoa(encodeURIComponent(imageUrl))

    implicitWidth: 150
    implicitHeight: 150

    Loader {
        anchors.fill: parent
        sourceComponent: root.imageUrl === "" ? emptyImage : networkImage
    }
    Component {
        id: emptyImage
        EmptyImage {}
    }
    Component {
        id: networkImage
        Item {
            Image {
                id: image
                objectName: "cachedImage"
                anchors.fill: parent
                source: root.resolvedSource
                fillMode: root.fit
                asynchronous: true
                cache: true
                clip: true
            }
            BusyIndicator {
                objectName: "cachedImageProgress"
                anchors.centerIn: parent
                running: image.status === Image.Loading
                visible: running
            }
            TintedIcon {
                objectName: "cachedImageError"
                anchors.centerIn: parent
                visible: image.status === Image.Error
                asset: "assets/icon_error.svg"
                color: "#B00020"
            }
        }
    }
}
