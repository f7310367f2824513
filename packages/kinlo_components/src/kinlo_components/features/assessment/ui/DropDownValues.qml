import QtQuick
import Kinlo

// One expandable panel per value: the description as header, the value's picture as body. Opening
// a panel selects its value; the selected panel's header does not take taps.
Item {
    id: root

    property var assessment
    signal answered(string value)

    objectName: "dropDownValues"
    implicitWidth: 342
    implicitHeight: panels.implicitHeight

    DropDownValuesModel {
        id: control
        assessment: root.assessment
        onAnswered: value => root.answered(value)
    }
    ExpansionPanelListModel {
        id: panelsModel
        values: control.panelValues
        tappableHeaders: control.tappableHeaders
        onExpansionCallback: (index, isExpanded) => control.expansionChanged(index, isExpanded)
    }

    KinloExpansionPanelList {
        id: panels
        width: parent.width
        animationDuration: 200
        expandedHeaderPadding: 0
        dividerColor: "transparent"
        iconColor: "#002931"
        expandIconColor: "#00CCB8"
        materialGapSize: 16
        model: panelsModel

        delegate: KinloExpansionPanelRadio {
            id: panel

            readonly property var entry: control.values[index]

            objectName: "dropDownPanel_" + index
            backgroundColor: control.selectedIndex, control.panelColor(index)
            elevation: control.elevation(Theme.hideDropShadow)
            Accessible.role: Accessible.Button
            Accessible.name: entry ? entry.description : ""
            Accessible.checkable: true
            Accessible.checked: isOpen
            Accessible.onPressAction: if (canTapOnHeader) panelsModel.tapHeader(index)

            header: Component {
                KinloText {
                    leftPadding: 24
                    topPadding: 16
                    bottomPadding: 16
                    text: panel.entry ? panel.entry.description : ""
                    textRole: Theme.titleMedium
                    color: Theme.kinloBlack
                }
            }
            body: Component {
                Item {
                    width: panel.width
                    height: 200
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 16
                        anchors.topMargin: 0
                        radius: 10
                        color: "white"
                        CachedImage {
                            anchors.fill: parent
                            anchors.margins: 8
                            imageUrl: panel.entry ? panel.entry.image : ""
                            fit: Image.PreserveAspectFit
                        }
                    }
                }
            }
        }
    }
}
