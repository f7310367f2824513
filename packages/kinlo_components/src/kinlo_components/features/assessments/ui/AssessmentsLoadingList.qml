import QtQuick
import Kinlo

// Stand-in for the catalogue while it loads: the title bar and five list rows under a moving highlight.
KinloScaffold {
    objectName: "assessmentsLoading"
    backgroundColor: Theme.assessmentsLight
    heightTop: 185
    contentTopPadding: 100
    appBar: Component {
        Item {
            height: 35
            CustomBackButton {
                Accessible.role: Accessible.Button
                Accessible.name: "Back"
                Accessible.onPressAction: tap()
            }
        }
    }

    Shimmer {
        width: parent.width
        height: shapes.height
        baseColor: "#E0E0E0"
        highlightColor: "#F5F5F5"

        Column {
            id: shapes
            width: parent.width
            spacing: 16

            Rectangle {
                x: 24
                width: parent.width - 48
                height: 36
                color: "white"
            }
            Column {
                width: parent.width
                Repeater {
                    model: 5
                    ListTileContentPlaceholder {}
                }
            }
        }
    }
}
