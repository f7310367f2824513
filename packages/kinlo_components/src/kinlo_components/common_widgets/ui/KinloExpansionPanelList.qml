import QtQuick
import Kinlo

// Expansion panels one under the other; one panel open at a time, gaps around the open one.
// Declare KinloExpansionPanel / KinloExpansionPanelRadio items inside it.
Item {
    id: root

    default property alias children_: column.data
    property int animationDuration: 200
    // Only one open panel is supported: the list always behaves as a radio list.
    property bool allowOnlyOnePanelOpen: true
    property var initialOpenPanelValue: undefined
    property real expandedHeaderPadding: 0
    property color dividerColor: "transparent"
    property color iconColor: "#002931"
    property color expandIconColor: "#00CCB8"
    property real materialGapSize: 16
    readonly property ExpansionPanelListModel listModel: panelsModel
    signal expansionCallback(int index, bool isExpanded)

    function panelIsOpen(index) {
        return index >= 0 && index < panelsModel.openPanels.length && panelsModel.openPanels[index]
    }
    function panelHasGapBefore(index) {
        return index >= 0 && index < panelsModel.gapsBefore.length && panelsModel.gapsBefore[index]
    }
    function panelHasGapAfter(index) {
        return index >= 0 && index < panelsModel.gapsAfter.length && panelsModel.gapsAfter[index]
    }
    function tapHeader(index) {
        panelsModel.tapHeader(index)
    }
    function _sync() {
        const panels = []
        for (let i = 0; i < column.children.length; ++i) {
            const child = column.children[i]
            if (!child.isKinloExpansionPanel)
                continue
            child.index = panels.length
            child.list = root
            panels.push({ value: child.value, canTapOnHeader: child.canTapOnHeader })
        }
        panelsModel.panels = panels
    }

    implicitWidth: 342
    implicitHeight: column.implicitHeight

    ExpansionPanelListModel {
        id: panelsModel
        onExpansionCallback: (index, isExpanded) => root.expansionCallback(index, isExpanded)
    }
    Column {
        id: column
        width: parent.width
        onChildrenChanged: root._sync()
    }
    Component.onCompleted: {
        _sync()
        if (initialOpenPanelValue !== undefined && initialOpenPanelValue !== null)
            panelsModel.setInitialOpenValue(initialOpenPanelValue)
    }
}
