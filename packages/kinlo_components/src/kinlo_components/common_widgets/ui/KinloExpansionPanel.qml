import QtQuick
import Kinlo

// One panel of a KinloExpansionPanelList: a card with a header row and a body shown while open.
// `header` is loaded with `isExpanded` set when the loaded item declares it.
Item {
    id: root

    property Component header: null
    property Component body: null
    property bool canTapOnHeader: false
    property color backgroundColor: "white"
    property real elevation: 2
    // Identity of the panel in its list; plain panels are identified by their position.
    property int value: index
    readonly property bool isKinloExpansionPanel: true

    // Set by the list.
    property Item list: null
    property int index: -1
    readonly property bool isExpanded: list !== null && list.panelIsOpen(index)

    width: parent ? parent.width : 0
    height: gapBefore.height + card.height + gapAfter.height

    Item {
        id: gapBefore
        objectName: "panelGapBefore"
        width: parent.width
        height: root.list !== null && root.list.panelHasGapBefore(root.index) ? root.list.materialGapSize : 0
        Behavior on height { NumberAnimation { duration: root.list ? root.list.animationDuration : 200; easing.type: Easing.OutCubic } }
    }
    Item {
        id: card
        y: gapBefore.height
        width: parent.width
        height: headerRow.height + bodyArea.height

        KinloShadow {
            anchors.fill: cardShape
            source: cardShape
            shadowColor: "#33000000"
            offsetY: root.elevation / 2
            blur: root.elevation * 2
            visible: root.elevation > 0 && look.visible
            cached: false
        }
        Rectangle {
            id: cardShape
            anchors.fill: parent
            radius: 10
            color: root.backgroundColor
        }
        Item {
            id: headerRow
            objectName: "panelHeader"
            width: parent.width
            height: Math.max(48, headerLoader.height, icon.height)

            InkHighlight {
                anchors.fill: parent
                radius: 10
                pressed: headerArea.pressed
            }
            Loader {
                id: headerLoader
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - icon.width - 8
                sourceComponent: root.header
                onLoaded: {
                    item.width = Qt.binding(() => headerLoader.width)
                    if ("isExpanded" in item)
                        item.isExpanded = Qt.binding(() => root.isExpanded)
                }
            }
            KinloExpandIcon {
                id: icon
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                isExpanded: root.isExpanded
                color: root.list ? root.list.iconColor : "#002931"
                expandedColor: root.list ? root.list.expandIconColor : "#00CCB8"
                announces: !root.canTapOnHeader
            }
            MouseArea {
                id: headerArea
                anchors.fill: parent
                enabled: root.canTapOnHeader
                onClicked: if (root.list) root.list.tapHeader(root.index)
            }
        }
        Item {
            id: bodyArea
            objectName: "panelBody"
            y: headerRow.height
            width: parent.width
            clip: true
            height: root.isExpanded ? bodyLoader.height : 0
            visible: height > 0

            Behavior on height {
                NumberAnimation {
                    duration: root.list ? root.list.animationDuration : 200
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0.4, 0, 0.2, 1, 1, 1]
                }
            }
            Loader {
                id: bodyLoader
                width: parent.width
                sourceComponent: root.body
                onLoaded: item.width = Qt.binding(() => bodyLoader.width)
                // The body fades in over the last 60 % of the change and out over the first 60 %.
                opacity: root.isExpanded ? 1 : 0
                Behavior on opacity {
                    SequentialAnimation {
                        PauseAnimation { duration: root.isExpanded ? (root.list ? root.list.animationDuration : 200) * 0.4 : 0 }
                        NumberAnimation {
                            duration: (root.list ? root.list.animationDuration : 200) * 0.6
                            easing.type: Easing.BezierSpline
                            easing.bezierCurve: [0.4, 0, 0.2, 1, 1, 1]
                        }
                    }
                }
            }
        }
    }
    Item {
        id: gapAfter
        objectName: "panelGapAfter"
        y: card.y + card.height
        width: parent.width
        height: root.list !== null && root.list.panelHasGapAfter(root.index) ? root.list.materialGapSize : 0
        Behavior on height { NumberAnimation { duration: root.list ? root.list.animationDuration : 200; easing.type: Easing.OutCubic } }
    }
}
