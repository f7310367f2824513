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
                // Decoded at the size it is drawn (the provider scales while decoding, off the UI
                // thread): a small texture to upload and to sample in every frame. No load before the
                // box has its size, so a picture is never decoded twice.
                source: root.width > 0 && root.height > 0 ? root.resolvedSource : ""
                sourceSize.width: Math.ceil(root.width)
                sourceSize.height: Math.ceil(root.height)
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
            // Made only while needed: a list of pictures creates none of them for a picture that
            // shows, which keeps the cost of a new row down while the list scrolls.
            Loader {
                anchors.centerIn: parent
                active: image.status === Image.Loading
                sourceComponent: BusyIndicator {
                    objectName: "cachedImageProgress"
                    running: true
                }
            }
            Loader {
                anchors.centerIn: parent
                active: image.status === Image.Error
                sourceComponent: TintedIcon {
                    objectName: "cachedImageError"
                    asset: "assets/icon_error.svg"
                    color: "#B00020"
                }
            }
        }
    }
}
