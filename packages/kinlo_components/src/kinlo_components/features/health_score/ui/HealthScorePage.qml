import QtQuick
import Kinlo

// The health score page: the loading view, the error screen or the score and flags.
Item {
    id: root

    HealthScorePageModel {
        id: pageModel
    }

    AsyncPageView {
        objectName: "healthScoreView"
        anchors.fill: parent
        model: pageModel
        loading: HealthScoreScreenLoading {}
        content: HealthScoreScreenContent { model: pageModel }
    }
}
