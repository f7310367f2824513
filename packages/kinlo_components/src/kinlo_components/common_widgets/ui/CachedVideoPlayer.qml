import QtQuick
import Kinlo

// The video of a URL through the cached-file lookup: loading, the player, or the error text.
Item {
    id: root

    property string url

    implicitWidth: 390
    implicitHeight: 240

    KinloVideoPlayer {
        id: player
        anchors.fill: parent
        url: root.url
        visible: player.model.state === VideoPlayerModel.Content
    }
    VideoLoading {
        objectName: "videoLoading"
        anchors.fill: parent
        visible: player.model.state === VideoPlayerModel.Loading
    }
    KinloText {
        anchors.centerIn: parent
        visible: player.model.state === VideoPlayerModel.Error
        text: "Oops, something unexpected happened"
        textRole: Theme.bodyMedium
    }
}
