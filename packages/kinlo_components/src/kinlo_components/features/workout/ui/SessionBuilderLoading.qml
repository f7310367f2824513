import QtQuick
import Kinlo

// Stand-in for the builder while its questions load: the heading bar and four tiles.
KinloScaffold {
    objectName: "sessionBuilderLoading"
    backgroundColor: Theme.sessionLight
    heightTop: 100
    contentTopPadding: 100
    appBar: Component {
        Item {
            height: 35
            CustomBackButton {}
        }
    }

    Shimmer {
        anchors.fill: parent

        Column {
            width: parent.width
            spacing: 8

            Rectangle {
                x: 60
                width: parent.width - 120
                height: 30
                color: "white"
            }
            Item { width: 1; height: 16 }
            Repeater {
                model: 4
                Rectangle {
                    x: 16
                    width: parent.width - 32
                    height: 85
                    radius: 20
                    color: "white"
                }
            }
        }
    }
}
