import QtQuick
import Kinlo

// The list: back button, title and subtitle, then each body segment's heading and a row of its
// exercises that scrolls sideways; the empty texts when nothing is prescribed.
Rectangle {
    id: root

    required property PrescriptionsPageModel model

    objectName: "prescriptionsContent"
    color: Theme.prescriptionsLight

    ListView {
        id: list
        objectName: "prescriptionsList"
        anchors.fill: parent
        topMargin: 48
        bottomMargin: 24
        boundsBehavior: Flickable.StopAtBounds
        model: root.model.groups

        header: Column {
            width: list.width
            spacing: 16
            bottomPadding: 8

            Item {
                x: 24
                width: parent.width - 48
                height: 35
                CustomBackButton {}
            }
            KinloText {
                x: 24
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                text: "Prescriptions"
                textRole: Theme.headlineLarge
                color: Theme.prescriptions
                heading: true
            }
            KinloText {
                x: 24
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                text: "Assessment-driven exercises curated for you. Try each one for a minute, or more!"
                textRole: Theme.bodyLarge
            }
            PrescriptionsEmptyList {
                x: 24
                width: parent.width - 48
                visible: root.model.isEmpty
            }
        }

        delegate: Column {
            id: group

            required property int index
            required property string label
            required property var tiles

            objectName: "prescriptionsGroup_" + index
            width: list.width
            topPadding: 16
            spacing: 12

            KinloText {
                x: 24
                width: parent.width - 48
                text: group.label
                textRole: Theme.titleLarge
                color: Theme.kinloNavy
                heading: true
            }
            ListView {
                objectName: "prescriptionsRow_" + group.index
                width: parent.width
                height: 150 + 8 + 40
                orientation: ListView.Horizontal
                leftMargin: 24
                rightMargin: 24
                spacing: 12
                boundsBehavior: Flickable.StopAtBounds
                model: group.tiles
                delegate: PrescribedExeciseItem {
                    required property var modelData

                    objectName: "prescribedExercise_" + modelData.index
                    title: modelData.title
                    imageUrl: modelData.imageUrl
                    onTap: root.model.open(modelData.index, modelData.id)
                }
            }
        }
    }
}
