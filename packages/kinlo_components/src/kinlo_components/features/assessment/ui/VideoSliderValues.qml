import QtQuick
import Kinlo

// The assessment's video, paused at the chosen second, over a slider of its whole seconds. Nothing
// shows until the player is ready.
Column {
    id: root

    property var assessment
    signal answered(string value)

    objectName: "videoSliderValues"
    width: parent ? parent.width : 342
    spacing: 30

    VideoSliderValuesModel {
        id: control
        assessment: root.assessment
        onAnswered: value => root.answered(value)
        onSeekTo: positionMs => player.seekTo(positionMs)
    }

    // Its own player through the shared file cache, paused on the first frame, then on each chosen second.
    VideoPlayerModel {
        id: player
        url: control.videoUrl
        still: true
        videoSink: output.videoSink
        // A network source may learn its duration after its first frame; the slider needs it.
        onControllerChanged: if (initialized && durationMs > 0) control.playerReady(durationMs)
        onStateChanged: if (state === VideoPlayerModel.Error) control.playerFailed()
    }

    KinloVideoOutput {
        id: output
        objectName: "videoSliderVideo"
        visible: control.phase === VideoSliderValuesModel.Ready
        width: parent.width
        height: visible ? width / player.aspectRatio : 0
    }
    CustomSlider {
        objectName: "videoSlider"
        visible: control.phase === VideoSliderValuesModel.Ready
        width: parent.width
        min: control.minimum
        max: control.maximum
        values: [control.position]
        Accessible.role: Accessible.Slider
        Accessible.name: "Video position"
        Accessible.onIncreaseAction: control.dragEnded(Math.min(control.maximum, control.position + 1))
        Accessible.onDecreaseAction: control.dragEnded(Math.max(0, control.position - 1))
        onDragCompleted: (handle, value) => control.dragEnded(value)
    }
}
