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
        id: view
        objectName: "prescriptionView"
        anchors.fill: parent
        model: pageModel
        loading: null
        content: PrescriptionScreen {
            loading: null
            prescribedExercise: pageModel.prescribedExercise
            index: root.index
        }
    }
    // One placeholder over both waits, the exercise and then its video's cache lookup: built once,
    // not once for each.
    Loader {
        anchors.fill: parent
        active: {
            const screen = view.item as PrescriptionScreen
            return pageModel.state === AsyncPageModel.Loading || (screen !== null && screen.waiting)
        }
        sourceComponent: PrescriptionLoading {}
    }
}
