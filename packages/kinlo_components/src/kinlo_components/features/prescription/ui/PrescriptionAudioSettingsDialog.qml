import QtQuick
import Kinlo

// The audio settings dialog route of a prescription: closes with true on confirm, false on close.
KinloDialog {
    objectName: "prescriptionAudioSettingsDialog"

    PrescriptionAudioSettingsContent {
        onConfirm: Navigator.popWith(true)
    }
}
