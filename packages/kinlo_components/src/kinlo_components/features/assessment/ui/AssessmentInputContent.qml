import QtQuick
import QtQuick.Controls
import Kinlo

// The answering frame of both assessment flows: question, directions, the input control of the
// assessment's type (fresh for every new `inputKey`) and the action button over the bottom.
Item {
    id: root

    property var assessment
    // The control view's name: "DropDownValues", "MultipleChoiceValues", "DiscreteSliderValues", "VideoSliderValues".
    property string controlName
    property Component questionView: null
    property Component directionsView: null
    property string selectedValue
    property string actionText
    property bool actionEnabled: false
    property bool inProgress: false
    property string inputKey
    signal answered(string value)
    signal actionPressed()

    Flickable {
        id: scroller
        objectName: "assessmentInputScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: 24
            width: scroller.width - 48

            Item { width: 1; height: 24 }
            Loader {
                width: parent.width
                sourceComponent: root.questionView
                onLoaded: item.width = Qt.binding(() => width)
            }
            Item { width: 1; height: 8 }
            Loader {
                width: parent.width
                active: root.directionsView !== null
                sourceComponent: root.directionsView
                onLoaded: item.width = Qt.binding(() => width)
            }
            Item { width: 1; height: 24 }
            // A new key makes a new control, with nothing selected.
            Repeater {
                model: [root.inputKey]

                Loader {
                    objectName: "assessmentControl"
                    width: column.width
                    sourceComponent: root.controlName === "DropDownValues" ? dropDown
                                     : root.controlName === "MultipleChoiceValues" ? multipleChoice
                                     : root.controlName === "DiscreteSliderValues" ? discreteSlider
                                     : root.controlName === "VideoSliderValues" ? videoSlider : null
                }
            }
            Item { width: 1; height: 96 }
        }
    }

    Component {
        id: dropDown
        DropDownValues {
            assessment: root.assessment
            onAnswered: value => root.answered(value)
        }
    }
    Component {
        id: multipleChoice
        MultipleChoiceValues {
            assessment: root.assessment
            preselectedValue: root.selectedValue
            onAnswered: value => root.answered(value)
        }
    }
    Component {
        id: discreteSlider
        DiscreteSliderValues {
            assessment: root.assessment
            onAnswered: value => root.answered(value)
        }
    }
    Component {
        id: videoSlider
        VideoSliderValues {
            assessment: root.assessment
            onAnswered: value => root.answered(value)
        }
    }

    BusyIndicator {
        objectName: "assessmentActionProgress"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        visible: root.inProgress
        running: visible
        Accessible.role: Accessible.Animation
        Accessible.name: "Submitting"
    }
    KinloFilledButton {
        objectName: "assessmentAction"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        visible: !root.inProgress
        enabled: root.actionEnabled
        text: root.actionText
        buttonColor: Theme.assessments
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: if (enabled) root.actionPressed()
        onTap: root.actionPressed()
    }
}
