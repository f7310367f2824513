import QtQuick
import Kinlo

// A video of its own, looping with sound, on the cached file when there is one, else on the URL.
Item {
    id: root

    // The model looks the URL up in the file cache (cachedFileProvider) and plays the copy if held.
    property string url
    readonly property alias model: player

    implicitWidth: 390
    implicitHeight: 240

    VideoPlayerModel {
        id: player
        url: root.url
        videoSink: output.videoSink
    }
    VideoLoading {
        objectName: "videoLoading"
        anchors.fill: parent
        visible: !player.initialized
    }
    KinloVideoOutput {
        id: output
        objectName: "videoOutput"
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height * player.aspectRatio)
        height: width / player.aspectRatio
        visible: player.initialized
    }
}
