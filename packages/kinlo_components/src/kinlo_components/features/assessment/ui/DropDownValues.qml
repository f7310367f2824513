import QtQuick
import Kinlo

// One expandable panel per value: the description as header, the value's picture as body. Opening
// a panel selects its value.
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

    KinloExpansionPanelList {
        id: panels
        width: parent.width
        animationDuration: 200
        expandedHeaderPadding: 0
        dividerColor: "transparent"
        iconColor: "#002931"
        expandIconColor: "#00CCB8"
        materialGapSize: 16
        onExpansionCallback: (index, isExpanded) => control.expansionChanged(index, isExpanded)

        Repeater {
            model: control.values

            KinloExpansionPanelRadio {
                id: panel

                // `index` is the panel's place, set by the list.
                required property var modelData

                objectName: "dropDownPanel_" + index
                value: modelData.id
                canTapOnHeader: control.selectedIndex, control.canTapHeader(index)
                backgroundColor: control.selectedIndex, control.panelColor(index)
                elevation: control.elevation(Theme.hideDropShadow)
                Accessible.role: Accessible.Button
                Accessible.name: modelData.description
                Accessible.checkable: true
                Accessible.checked: control.selectedIndex === index
                Accessible.onPressAction: if (canTapOnHeader) tapHeader()

                function tapHeader() { panels.tapHeader(index) }
                // The list reads which headers take taps when it lists its panels.
                onCanTapOnHeaderChanged: panels._sync()

                header: Component {
                    KinloText {
                        leftPadding: 24
                        topPadding: 16
                        bottomPadding: 16
                        text: panel.modelData.description
                        textRole: Theme.titleMedium
                        color: Theme.kinloBlack
                    }
                }
                body: Component {
                    Item {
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
                                imageUrl: panel.modelData.image
                                fit: Image.PreserveAspectFit
                            }
                        }
                    }
                }
            }
        }
    }
}
