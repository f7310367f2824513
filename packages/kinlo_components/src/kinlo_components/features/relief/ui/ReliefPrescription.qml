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
        anchors.fill: parent
        model: pageModel
        loading: PrescriptionLoading {}
        content: PrescriptionScreen {
            prescribedExercise: pageModel.prescribedExercise
            customAction: function() { root.flow.prescriptionFinished() }
        }
    }
}
