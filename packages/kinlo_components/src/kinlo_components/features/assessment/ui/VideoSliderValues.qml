import QtQuick
import QtMultimedia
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
        onSeekTo: positionMs => player.position = positionMs
    }

    MediaPlayer {
        id: player
        source: control.videoUrl
        videoOutput: output
        audioOutput: null
        onMediaStatusChanged: {
            if (mediaStatus === MediaPlayer.LoadedMedia)
                control.playerReady(duration)
        }
        onErrorOccurred: control.playerFailed()
    }

    VideoOutput {
        id: output
        objectName: "videoSliderVideo"
        visible: control.phase === VideoSliderValuesModel.Ready
        width: parent.width
        height: visible ? width * Math.max(1, sourceRect.height) / Math.max(1, sourceRect.width) : 0
        fillMode: VideoOutput.PreserveAspectFit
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
