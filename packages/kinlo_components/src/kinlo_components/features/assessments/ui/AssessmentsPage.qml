import QtQuick
import Kinlo

// The assessment catalogue: the loading list, the error screen or the categories and entries.
Item {
    id: root

    AssessmentsPageModel {
        id: pageModel
    }

    AsyncPageView {
        objectName: "assessmentsView"
        anchors.fill: parent
        model: pageModel
        loading: AssessmentsLoadingList {}
        content: AssessmentsContentList { model: pageModel }
    }
}
