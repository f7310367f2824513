import QtQuick
import Kinlo

// The session builder: the placeholder while the questions load, the error screen, or the questions.
Item {
    SessionBuilderPageModel {
        id: pageModel
    }

    AsyncPageView {
        objectName: "sessionBuilderView"
        anchors.fill: parent
        model: pageModel
        loading: SessionBuilderLoading {}
        content: SessionBuilderInput { model: pageModel }
    }
}
