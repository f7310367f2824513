import QtQuick
import Kinlo
import QtQuick.Controls

// A network image with a spinner while it loads, an error mark when it fails and EmptyImage without URL.
Item {
    id: root

    property string imageUrl
    property int fit: Image.PreserveAspectCrop
    // The picture's corner radius; 0 for square corners.
    property real radius: 0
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
                // Drawn once into a texture and shown through a rounded mask: one shader pass.
                layer.enabled: root.radius > 0
                layer.effect: ShaderEffect {
                    property size size: Qt.size(width, height)
                    property real radius: root.radius
                    fragmentShader: "qrc:/kinlo/shaders/rounded_corners.frag.qsb"
                }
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
