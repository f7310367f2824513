import QtQuick
import Kinlo

// The prescribed exercises by body segment: the placeholder, the error screen or the list.
Item {
    id: root

    PrescriptionsPageModel {
        id: pageModel
    }

    AsyncPageView {
        objectName: "prescriptionsView"
        anchors.fill: parent
        model: pageModel
        loading: PrescriptionsLoadingList {}
        content: PrescriptionsContentList { model: pageModel }
    }
}
