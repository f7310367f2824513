import QtQuick
import Kinlo

// An exercise inside the relief flow: no neighbours in the list; its end moves the flow on.
Item {
    id: root

    required property ReliefFlowPageModel flow
    required property var prescribedExerciseId

    objectName: "reliefPrescription"

    PrescriptionPageModel {
        id: pageModel
        prescribedExerciseId: root.prescribedExerciseId
    }

    AsyncPageView {
        id: view
        anchors.fill: parent
        model: pageModel
        loading: null
        content: PrescriptionScreen {
            loading: null
            prescribedExercise: pageModel.prescribedExercise
            customAction: function() { root.flow.prescriptionFinished() }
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
