import QtQuick
import Kinlo

// The pre-made sessions: the empty note, every template in a grid, or the recommended list and
// one row per category.
StackScaffold {
    id: root

    required property SessionsPageModel model

    objectName: "sessionsContent"
    backgroundColor: Theme.sessionLight
    foregroundColor: "white"
    heightTop: 200

    Flickable {
        id: scroller
        objectName: "sessionsScroll"
        anchors.fill: parent
        contentWidth: width
        // Always scrollable, also when short.
        contentHeight: Math.max(column.height + 24, height + 1)
        boundsBehavior: Flickable.DragOverBounds

        Column {
            id: column
            width: scroller.width

            Item {
                width: parent.width
                height: title.implicitHeight + 40

                KinloShadow {
                    anchors.fill: title
                    source: title
                    offsetX: 0
                    offsetY: 1
                    blur: 2
                }
                KinloText {
                    id: title
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Your Sessions"
                    heading: true
                    textRole: Theme.headlineLarge
                    color: Theme.session
                }
            }

            KinloText {
                objectName: "emptyWorkouts"
                visible: root.model.body === SessionsPageModel.Empty
                x: 76
                width: parent.width - 152
                topPadding: 110
                horizontalAlignment: Text.AlignHCenter
                text: "You don\u2019t have any sessions yet!"
                textRole: Theme.titleLarge
                color: Theme.kinloNavy
            }

            TwoColumnGrid {
                objectName: "workoutsGrid"
                visible: root.model.body === SessionsPageModel.Grid
                x: 24
                Repeater {
                    model: root.model.body === SessionsPageModel.Grid ? root.model.workouts : []
                    WorkoutItem {
                        required property var modelData
                        workout: modelData
                        width: (column.width - 48 - 8) / 2
                        onChosen: (id) => root.model.choose(id)
                    }
                }
            }

            Column {
                objectName: "recommendedSection"
                visible: root.model.body === SessionsPageModel.Categories
                width: parent.width
                spacing: 8

                KinloText {
                    x: 24
                    bottomPadding: 8
                    text: "Recommended for you"
                    textRole: Theme.titleLarge
                    color: Theme.kinloNavy
                    heading: true
                }
                Repeater {
                    model: root.model.body === SessionsPageModel.Categories ? root.model.recommended : []
                    WorkoutRecommendedItem {
                        required property var modelData
                        workout: modelData
                        x: 16
                        width: column.width - 32
                        onChosen: (id) => root.model.choose(id)
                    }
                }
                Column {
                    x: 16
                    width: parent.width - 32
                    topPadding: 32
                    bottomPadding: 32

                    Repeater {
                        model: root.model.body === SessionsPageModel.Categories ? root.model.categories : []
                        Column {
                            id: category
                            required property var modelData
                            width: parent.width
                            spacing: 16
                            bottomPadding: 24

                            KinloText {
                                text: category.modelData.name
                                textRole: Theme.titleLarge
                                color: Theme.kinloNavy
                                heading: true
                            }
                            ListView {
                                objectName: "categoryRow"
                                width: parent.width
                                height: contentItem.childrenRect.height
                                orientation: ListView.Horizontal
                                spacing: 8
                                clip: true
                                boundsBehavior: Flickable.StopAtBounds
                                model: category.modelData.workouts
                                delegate: WorkoutItem {
                                    required property var modelData
                                    workout: modelData
                                    onChosen: (id) => root.model.choose(id)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
