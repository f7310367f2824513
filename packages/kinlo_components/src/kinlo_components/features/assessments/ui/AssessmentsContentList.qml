import QtQuick
import Kinlo

// The catalogue: the title and counter, then each category's heading (when named) and entries.
KinloScaffold {
    id: root

    required property AssessmentsPageModel model

    objectName: "assessmentsContent"
    backgroundColor: Theme.assessmentsLight
    heightTop: 185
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

    ListView {
        id: list
        objectName: "assessmentsList"
        anchors.fill: parent
        topMargin: 100
        bottomMargin: 24
        boundsBehavior: Flickable.StopAtBounds
        model: root.model.rows
        cacheBuffer: 400
        // Rows leaving the view are kept and handed new entries: no row is created while it scrolls.
        reuseItems: true

        header: Column {
            width: list.width
            spacing: 8
            bottomPadding: 16

            KinloText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Assessments"
                textRole: Theme.headlineLarge
                color: Theme.assessments
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AssessmentCounter {
                width: parent.width
            }
        }

        delegate: Item {
            id: row

            required property int index
            required property string kind
            required property string title
            required property string description
            required property string imageUrl
            required property bool isComplete

            objectName: "assessmentsRow_" + index
            width: list.width
            height: kind === "heading" ? heading.implicitHeight + 24 : entry.height + 16

            KinloText {
                id: heading
                visible: row.kind === "heading"
                x: 24
                y: 12
                width: parent.width - 48
                text: row.kind === "heading" ? row.title : ""
                textRole: Theme.titleLarge
                color: Theme.kinloBlack
                Accessible.role: Accessible.Heading
                Accessible.name: text
                Accessible.ignored: !visible
            }
            AssessmentListItemInfo {
                id: entry
                visible: row.kind === "entry"
                enabled: visible
                x: 24
                y: 8
                width: parent.width - 48
                height: visible ? implicitHeight : 0
                title: row.title
                description: row.description
                imageUrl: row.imageUrl
                isComplete: row.isComplete
                Accessible.ignored: !visible
                onTap: root.model.openEntry(row.index)
            }
        }
    }
}
