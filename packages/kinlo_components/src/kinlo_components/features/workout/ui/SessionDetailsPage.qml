import QtQuick
import Kinlo

// The session overview: the workout's summary, its blocks with their exercises, "Get Started".
Item {
    SessionDetailsPageModel {
        id: pageModel
    }

    AsyncPageView {
        objectName: "sessionDetailsView"
        anchors.fill: parent
        model: pageModel
        loading: Rectangle { color: Theme.sessionLight }
        content: SessionDetailsContent { model: pageModel }
    }
}
