import QtQuick
import Kinlo

// The audio settings dialog route of a workout exercise: closes with true on confirm, false on close.
KinloDialog {
    objectName: "workoutAudioSettingsDialog"

    AudioSettingsContent {
        onConfirm: Navigator.popWith(true)
    }
}
