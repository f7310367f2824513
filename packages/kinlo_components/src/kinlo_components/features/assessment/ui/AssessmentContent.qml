import QtQuick
import Kinlo

// Answering one assessment: label and info in the top row, the question with its side, and the
// answering frame. The instructions sheet opens by itself shortly after the first frame.
KinloScaffold {
    id: root

    required property var assessment
    readonly property AssessmentContentModel model: contentModel
    property bool _frameSeen: false

    objectName: "assessmentContent"
    backgroundColor: Theme.assessmentsLight
    heightTop: 110
    contentTopPadding: 110

    AssessmentContentModel {
        id: contentModel
        assessment: root.assessment
        plainColor: Theme.kinloBlack
        accentColor: Theme.assessments
    }

    Connections {
        target: root.Window.window
        enabled: !root._frameSeen
        function onFrameSwapped() {
            root._frameSeen = true
            contentModel.firstFrameShown()
        }
    }

    appBar: Component {
        Item {
            height: 35

            CustomBackButton {
                Accessible.role: Accessible.Button
                Accessible.name: "Back"
                Accessible.onPressAction: tap()
            }
            Rectangle {
                objectName: "assessmentLabelBox"
                anchors.centerIn: parent
                width: Math.min(labelText.implicitWidth + 32, parent.width - 2 * 35 - 32)
                height: 35
                radius: 10
                color: "white"

                KinloText {
                    id: labelText
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 32)
                    text: contentModel.label
                    textRole: Theme.labelSmall
                    color: Theme.assessments
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            RoundedButton {
                objectName: "assessmentInfoButton"
                anchors.right: parent.right
                svg: "assets/icon_info.svg"
                hideShadow: Theme.hideDropShadow
                Accessible.role: Accessible.Button
                Accessible.name: "Info"
                Accessible.onPressAction: contentModel.openInfo()
                onTap: contentModel.openInfo()
            }
        }
    }

    AssessmentInputContent {
        anchors.fill: parent
        assessment: root.assessment
        controlName: contentModel.controlName
        actionText: contentModel.actionText
        actionEnabled: contentModel.actionEnabled
        inProgress: contentModel.inProgress
        inputKey: contentModel.inputKey
        questionView: Component {
            KinloText {
                objectName: "assessmentQuestion"
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.StyledText
                text: contentModel.question
                textRole: Theme.headlineMedium
                Accessible.role: Accessible.Heading
                Accessible.name: contentModel.question.replace(/<[^>]*>/g, "")
            }
        }
        directionsView: Component {
            KinloText {
                objectName: "assessmentDirections"
                horizontalAlignment: Text.AlignHCenter
                text: contentModel.directions
                textRole: Theme.bodyLarge
                color: Theme.kinloBlack
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        onAnswered: value => contentModel.addAnswer(value)
        onActionPressed: contentModel.confirm()
    }
}
