import QtQuick
import QtQuick.Controls
import Kinlo

// The relief flow: the page the backend chose for the current node, a progress indicator while the
// next one is fetched, the error screen, or the end of the flow.
Item {
    id: root

    property var reliefId: 0

    ReliefFlowPageModel {
        id: flowModel
        reliefId: root.reliefId
    }

    Loader {
        objectName: "reliefFlowView"
        anchors.fill: parent
        sourceComponent: {
            switch (flowModel.view) {
            case ReliefFlowPageModel.Error: return errorView
            case ReliefFlowPageModel.Success: return successView
            case ReliefFlowPageModel.Assessment: return assessmentView
            case ReliefFlowPageModel.Prescription: return prescriptionView
            case ReliefFlowPageModel.Infographic: return infographicView
            default: return loadingView
            }
        }
    }

    Component {
        id: loadingView
        Rectangle {
            objectName: "reliefFlowLoading"
            color: "white"
            BusyIndicator {
                anchors.centerIn: parent
                running: true
                Accessible.name: "Loading"
            }
        }
    }
    Component {
        id: errorView
        ErrorScreen {}
    }
    Component {
        id: successView
        ReliefFlowSuccessPage {}
    }
    Component {
        id: assessmentView
        ReliefAssessment {
            flow: flowModel
            assessmentId: flowModel.pageId
        }
    }
    Component {
        id: prescriptionView
        ReliefPrescription {
            flow: flowModel
            prescribedExerciseId: flowModel.pageId
        }
    }
    Component {
        id: infographicView
        Rectangle {
            color: "white"
            KinloText {
                objectName: "reliefInfographic"
                anchors.centerIn: parent
                text: "Infographic"
            }
        }
    }
}
