import QtQuick
import Kinlo

// A series of assessments, one question at a time, submitted together at the end.
Item {
    id: root

    property var serieId: 0

    AssessmentSeriesPageModel {
        id: pageModel
        serieId: root.serieId
        accentColor: Theme.assessments.toString()
    }

    AsyncPageView {
        objectName: "assessmentSeriesView"
        anchors.fill: parent
        model: pageModel
        loading: AssessmentLoading {}
        content: seriesContent
    }

    Component {
        id: seriesContent

        KinloScaffold {
            objectName: "assessmentSeriesContent"
            backgroundColor: Theme.assessmentsLight
            heightTop: 110
            contentTopPadding: 110

            appBar: Component {
                Item {
                    height: 35

                    RoundedButton {
                        objectName: "seriesBackButton"
                        svg: "assets/icon_arrow_back.svg"
                        hideShadow: Theme.hideDropShadow
                        Accessible.role: Accessible.Button
                        Accessible.name: "Back"
                        Accessible.onPressAction: pageModel.back()
                        onTap: pageModel.back()
                    }
                    Rectangle {
                        objectName: "seriesQuestionBox"
                        anchors.centerIn: parent
                        width: questionText.implicitWidth + 32
                        height: 35
                        radius: 10
                        color: "white"

                        KinloText {
                            id: questionText
                            anchors.centerIn: parent
                            text: pageModel.questionNumber
                            textRole: Theme.labelMedium
                            color: Theme.assessments
                            wrapMode: Text.NoWrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    RoundedButton {
                        objectName: "seriesCloseButton"
                        anchors.right: parent.right
                        svg: "assets/icon_close.svg"
                        hideShadow: Theme.hideDropShadow
                        Accessible.role: Accessible.Button
                        Accessible.name: "Close"
                        Accessible.onPressAction: pageModel.close()
                        onTap: pageModel.close()
                    }
                }
            }

            AssessmentInputContent {
                anchors.fill: parent
                assessment: pageModel.currentAssessment
                controlName: pageModel.controlName
                selectedValue: pageModel.selectedValue
                actionText: pageModel.actionText
                actionEnabled: pageModel.actionEnabled
                inProgress: pageModel.inProgress
                inputKey: pageModel.inputKey
                questionView: Component {
                    KinloText {
                        objectName: "seriesQuestion"
                        horizontalAlignment: Text.AlignHCenter
                        text: pageModel.label
                        textRole: Theme.titleMedium
                        color: Theme.kinloBlack
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                }
                onAnswered: value => pageModel.addAnswer(value)
                onActionPressed: pageModel.act()
            }
        }
    }
}
