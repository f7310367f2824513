import QtQuick
import Kinlo

// One prescription by id: the placeholder, the error screen or the player screen.
Item {
    id: root

    property var prescribedExerciseId: 0
    // The exercise's position in the list; undefined when the page was opened without one.
    property var index

    PrescriptionPageModel {
        id: pageModel
        prescribedExerciseId: root.prescribedExerciseId
    }

    AsyncPageView {
        objectName: "prescriptionView"
        anchors.fill: parent
        model: pageModel
        loading: PrescriptionLoading {}
        content: PrescriptionScreen {
            prescribedExercise: pageModel.prescribedExercise
            index: root.index
        }
    }
}
