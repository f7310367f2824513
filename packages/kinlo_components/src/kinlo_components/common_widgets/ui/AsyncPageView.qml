import QtQuick
import Kinlo

// The view of a loading page: `loading` while its model loads, the error screen on failure, and
// `content` once there is something to show.
Loader {
    id: root

    required property AsyncPageModel model
    property Component loading
    property Component content

    sourceComponent: model.state === AsyncPageModel.Content ? content
                     : model.state === AsyncPageModel.Error ? error : loading

    Component {
        id: error
        ErrorScreen {}
    }
}
