import QtQuick
import Kinlo

// The health score page: the loading view, the error screen or the score and flags.
Item {
    id: root

    HealthScorePageModel {
        id: pageModel
    }

    Loader {
        objectName: "healthScoreView"
        anchors.fill: parent
        sourceComponent: pageModel.state === "data" ? content
                         : pageModel.state === "error" ? error : loading
    }

    Component {
        id: loading
        HealthScoreScreenLoading {}
    }
    Component {
        id: error
        ErrorScreen {}
    }
    Component {
        id: content
        HealthScoreScreenContent { model: pageModel }
    }
}
