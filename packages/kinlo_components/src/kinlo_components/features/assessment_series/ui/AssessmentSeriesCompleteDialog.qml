import QtQuick
import Kinlo

// After a series was submitted: its name, its picture and the way back to the catalogue.
CompleteDialogFrame {
    id: root

    property var assessmentInfo

    objectName: "assessmentSeriesCompleteDialog"
    title: dialogModel.name
    titleRole: Theme.labelSmall
    completeRole: Theme.headlineLarge

    AssessmentSeriesCompleteDialogModel {
        id: dialogModel
        assessmentInfo: root.assessmentInfo
    }

    CachedImage {
        objectName: "seriesCompletePicture"
        anchors.centerIn: parent
        width: 55
        height: 55
        imageUrl: dialogModel.thumbnailUrl
        fit: Image.PreserveAspectFit
    }
    onSeeAll: dialogModel.seeAllAssessments()
}
