import QtQuick
import QtQuick.Controls
import Kinlo

// The shared, muted, looping video of a URL, centred in a box `height` high (375 unless set).
Item {
    id: root

    property string url
    readonly property alias model: player

    implicitWidth: 390
    implicitHeight: 375

    VideoPlayerModel {
        id: player
        url: root.url
        shared: true
        videoSink: output.videoSink
    }
    BusyIndicator {
        objectName: "videoProgress"
        anchors.centerIn: parent
        running: visible
        visible: player.state === VideoPlayerModel.Loading
                 || (player.state === VideoPlayerModel.Content && !player.initialized)
    }
    EmptyVideo {
        anchors.fill: parent
        visible: player.state === VideoPlayerModel.Error
    }
    KinloVideoOutput {
        id: output
        objectName: "videoOutput"
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height * player.aspectRatio)
        height: width / player.aspectRatio
        visible: player.state === VideoPlayerModel.Content && player.initialized
    }
}
