import QtQuick
import Kinlo

// Waits for the cache's answer about the exercise's video, then shows the player with the local
// copy (or none).
Item {
    id: root

    required property var prescribedExercise
    property var index
    // Runs at the end instead of the next prescription's preview (the relief flow).
    property var customAction: null
    // The placeholder while the cache answers; null when the host keeps its own over the screen.
    property Component loading: PrescriptionLoading {}
    readonly property bool waiting: screenModel.state === AsyncPageModel.Loading

    PrescriptionScreenModel {
        id: screenModel
        prescribedExercise: root.prescribedExercise
    }

    AsyncPageView {
        objectName: "prescriptionScreen"
        anchors.fill: parent
        model: screenModel
        loading: root.loading
        content: PrescriptionContent {
            prescribedExercise: root.prescribedExercise
            cachedFile: screenModel.cachedFile
            index: root.index
            customAction: root.customAction
        }
    }
}
