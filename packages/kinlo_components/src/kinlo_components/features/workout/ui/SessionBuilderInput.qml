import QtQuick
import Kinlo

// The builder's questions, one tile each, answered in order; "BUILD SESSION" once enough answers
// are chosen.
KinloScaffold {
    id: root

    required property SessionBuilderPageModel model

    objectName: "sessionBuilderInput"
    backgroundColor: Theme.sessionLight
    foregroundColor: "white"
    heightTop: 200
    contentTopPadding: 72
    appBar: Component {
        Item {
            height: 35
            CustomBackButton {}
        }
    }
    floatingActionButtonLocation: "centerFloat"
    floatingActionButton: Component {
        KinloFilledButton {
            objectName: "buildSessionButton"
            width: Theme.buttonWidth
            text: "BUILD SESSION"
            buttonColor: Theme.session
            enabled: root.model.valid
            onTap: root.model.buildSession()
        }
    }

    Loader {
        // Made anew for every key: every tile closed.
        id: listLoader
        objectName: "list-questions-" + root.model.currentKey
        property int key: root.model.currentKey
        anchors.fill: parent
        onKeyChanged: { active = false; active = true }
        sourceComponent: questionList
    }

    Component {
        id: questionList

        ExpandedTileList {
            id: tiles
            objectName: "sessionBuilderScroll"
            itemCount: questionRows.count
            itemBuilder: tile
            maxOpened: 1
            // The list scrolls with its heading; room below for the docked button.
            header: Item {
                width: ListView.view.width
                height: title.implicitHeight + 16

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
                    text: "Session Builder"
                    heading: true
                    textRole: Theme.headlineLarge
                    color: Theme.session
                }
            }
            footer: Item { width: 1; height: 120 }
        }
    }

    // The rows, read by position for the tiles.
    Instantiator {
        id: questionRows
        model: root.model.questions
        delegate: QtObject {
            required property int index
            required property var questionId
            required property string type
            required property string question
            required property string icon
            required property string answersSelected
            required property bool multipleChoice
            required property bool canOpen
            required property int buttonWidth
            required property int buttonHeight
            required property var answers
        }
    }

    Component {
        id: tile

        ExpandedTile {
            id: questionTile
            readonly property var row: questionRows.objectAt(index)

            objectName: row ? "question-" + row.questionId : ""
            enabled: row ? row.canOpen : false
            label: row ? row.type + (row.answersSelected !== "" ? ", " + row.answersSelected.replace(/\n/g, ", ") : "") : ""

            title: Component {
                Row {
                    spacing: 8
                    readonly property real rest: width - 26 - 8 - 25 - 8

                    TintedIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 26
                        height: 26
                        asset: questionTile.row ? questionTile.row.icon : ""
                        color: Theme.iconsColor
                    }
                    KinloText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.rest * 3 / 5
                        text: questionTile.row ? questionTile.row.type : ""
                        textRole: Theme.titleLarge
                        color: Theme.kinloNavy
                        Accessible.ignored: true
                    }
                    KinloText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.rest * 2 / 5
                        text: questionTile.row ? questionTile.row.answersSelected : ""
                        textRole: Theme.bodyMedium
                        Accessible.ignored: true
                    }
                    Item {
                        width: 25
                        height: 25
                        anchors.verticalCenter: parent.verticalCenter
                        IconStatus {
                            objectName: "questionCheck"
                            visible: questionTile.row ? questionTile.row.answersSelected !== "" : false
                            isComplete: true
                            size: 25
                            Accessible.ignored: true
                        }
                    }
                }
            }
            content: Component {
                Column {
                    spacing: 8

                    Rectangle {
                        width: parent.width
                        height: 0.5
                        color: "#BDBDBD"
                    }
                    KinloText {
                        width: parent.width
                        text: questionTile.row ? questionTile.row.question : ""
                        textRole: Theme.bodyMedium
                    }
                    Flow {
                        width: parent.width
                        spacing: 8

                        // By position: a tap changes the answers' values, not their count, so the
                        // buttons stay and a quick second tap reaches one.
                        Repeater {
                            model: questionTile.row ? questionTile.row.answers.length : 0
                            CustomRectableButton {
                                required property int index
                                readonly property var answer: questionTile.row ? questionTile.row.answers[index] : null
                                buttonSize: Qt.size(Math.min(questionTile.row.buttonWidth, parent.width),
                                                    questionTile.row.buttonHeight)
                                text: answer ? answer.description : ""
                                selected: answer ? answer.selected : false
                                onTap: if (answer) root.model.toggleAnswer(questionTile.row.questionId, answer.answerId)
                            }
                        }
                    }
                }
            }
        }
    }
}
