import QtQuick
import Kinlo

// What the overview shows of a loaded workout.
KinloScaffold {
    id: root

    required property SessionDetailsPageModel model

    objectName: "sessionDetailsContent"
    backgroundColor: Theme.sessionLight
    heightTop: 200
    contentTopPadding: 100
    appBar: Component {
        Item {
            height: 35
            CustomBackButton {}
        }
    }
    floatingActionButtonLocation: "centerFloat"
    floatingActionButton: Component {
        KinloFilledButton {
            objectName: "getStartedButton"
            width: Theme.buttonWidth
            text: "Get Started"
            buttonColor: Theme.session
            onTap: root.model.getStarted()
        }
    }

    component InfoTile: RoundedContainer {
        property alias asset: label.asset
        property alias text: label.label
        height: Math.max(56, label.implicitHeight + 24)
        borderRadius: 10
        IconLabel {
            id: label
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 24
            iconSize: 22
        }
    }

    Flickable {
        id: scroller
        objectName: "sessionDetailsScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 120
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 24
            width: scroller.width - 48
            spacing: 12

            KinloText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.model.areaOfBody
                textRole: Theme.labelLarge
                color: Theme.session
            }
            KinloText {
                objectName: "sessionDetailsName"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.model.name
                textRole: Theme.headlineLarge
                color: Theme.kinloNavy
                heading: true
            }
            Grid {
                width: parent.width
                columns: 2
                columnSpacing: 8
                rowSpacing: 8

                InfoTile {
                    width: (parent.width - 8) / 2
                    asset: "assets/clock_icon.svg"
                    text: root.model.durationText
                }
                InfoTile {
                    width: (parent.width - 8) / 2
                    asset: "assets/stat_icon.svg"
                    text: root.model.exercisesText
                }
                InfoTile {
                    width: (parent.width - 8) / 2
                    asset: "assets/type_icon.svg"
                    text: root.model.modality
                }
                InfoTile {
                    objectName: "equipmentTile"
                    width: (parent.width - 8) / 2
                    asset: "assets/weight_icon.svg"
                    text: root.model.equipmentText
                }
            }
            KinloText {
                width: parent.width
                text: root.model.description
                textRole: Theme.bodyMedium
            }
            Repeater {
                model: root.model.blocks
                Column {
                    id: block
                    required property var modelData
                    width: column.width
                    spacing: 8
                    topPadding: 8

                    KinloText {
                        width: parent.width
                        text: block.modelData.blockName
                        textRole: Theme.titleLarge
                        color: Theme.kinloNavy
                        heading: true
                    }
                    Repeater {
                        model: block.modelData.exercises
                        ListItemExercise {
                            required property var modelData
                            width: column.width
                            title: modelData.name
                            imageUrl: modelData.imageUrl
                            onOpenExercise: root.model.openExercise(modelData.name, modelData.videoUrl)
                        }
                    }
                }
            }
        }
    }
}
