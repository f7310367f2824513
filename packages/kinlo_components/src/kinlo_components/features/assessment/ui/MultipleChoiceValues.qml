import QtQuick
import Kinlo

// A grid of one button per value, under the assessment's video when it has one (two columns then).
Column {
    id: root

    property var assessment
    property string preselectedValue
    signal answered(string value)

    objectName: "multipleChoiceValues"
    width: parent ? parent.width : 342
    spacing: 16

    MultipleChoiceValuesModel {
        id: control
        assessment: root.assessment
        preselectedValue: root.preselectedValue
        onAnswered: value => root.answered(value)
    }

    AssessmentVideo {
        objectName: "multipleChoiceVideo"
        visible: control.hasVideo
        anchors.horizontalCenter: parent.horizontalCenter
        width: 250
        height: visible ? 235 : 0
        videoUrl: control.videoUrl
        shared: true
    }

    Grid {
        id: grid
        width: parent.width
        columns: control.columns
        rowSpacing: 16
        columnSpacing: 8

        Repeater {
            model: control.values

            RoundedContainer {
                id: choice

                required property int index
                required property var modelData
                readonly property bool selected: control.selectedIndex === index

                objectName: "multipleChoice_" + index
                width: (grid.width - (grid.columns - 1) * grid.columnSpacing) / grid.columns
                height: 80
                borderRadius: 10
                color: selected ? control.selectedColor : Theme.kinloBeige
                shadowColor: "#33000000"
                shadowOffsetX: 0
                shadowOffsetY: control.elevation(Theme.hideDropShadow)
                shadowBlur: 2 * control.elevation(Theme.hideDropShadow)
                tappable: true
                Accessible.role: Accessible.Button
                Accessible.name: modelData.description
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: control.press(index)
                onTap: control.press(index)

                KinloText {
                    anchors.centerIn: parent
                    width: parent.width - 16
                    horizontalAlignment: Text.AlignHCenter
                    text: choice.modelData.description
                    textRole: Theme.titleMedium
                    color: Theme.kinloBlack
                }
            }
        }
    }
}
