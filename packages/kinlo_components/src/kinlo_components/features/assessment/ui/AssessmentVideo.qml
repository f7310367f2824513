import QtQuick
import Kinlo

// The video area of the assessment dialogs: the cached video of the assessment, or the empty-video
// picture for an assessment without one.
Item {
    id: root

    property string videoUrl
    // The shared muted controller of the URL (the input controls) instead of a player of its own.
    property bool shared: false

    implicitWidth: 285
    implicitHeight: 273

    Loader {
        anchors.fill: parent
        sourceComponent: root.videoUrl === "" ? empty : root.shared ? sharedVideo : ownVideo
    }
    Component {
        id: empty
        EmptyVideo {}
    }
    Component {
        id: ownVideo
        CachedVideoPlayer {
            objectName: "assessmentVideoPlayer"
            url: root.videoUrl
        }
    }
    Component {
        id: sharedVideo
        CachedVideoPlayerWidget {
            objectName: "assessmentVideoPlayer"
            url: root.videoUrl
        }
    }
}
