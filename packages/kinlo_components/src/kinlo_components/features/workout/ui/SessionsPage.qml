import QtQuick
import Kinlo

// "Your Sessions": the placeholder while the lists load, the error screen, or the lists.
Item {
    SessionsPageModel {
        id: pageModel
    }

    AsyncPageView {
        objectName: "sessionsView"
        anchors.fill: parent
        model: pageModel
        loading: WorkoutPregeneratedLoading {}
        content: WorkoutPregeneratedContent { model: pageModel }
    }
}
