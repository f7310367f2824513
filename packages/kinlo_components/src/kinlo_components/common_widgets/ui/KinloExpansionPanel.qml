import QtQuick
import Kinlo

// One panel of a KinloExpansionPanelList, made by the list for one row of its model: a card with a
// header row and a body shown while the row is open. `header` and `body` can read `isOpen`.
Item {
    id: root

    required property int index
    required property bool isOpen
    required property bool canTapOnHeader
    required property bool gapBefore
    required property bool gapAfter

    property Component header: null
    property Component body: null
    property color backgroundColor: "white"
    property real elevation: 2

    readonly property KinloExpansionPanelList list: ListView.view as KinloExpansionPanelList
    readonly property int _duration: list ? list.animationDuration : 200

    width: list ? list.width : 0
    height: gapBeforeItem.height + card.height + gapAfterItem.height

    Item {
        id: gapBeforeItem
        objectName: "panelGapBefore"
        width: parent.width
        height: root.gapBefore && root.list ? root.list.materialGapSize : 0
        Behavior on height { NumberAnimation { duration: root._duration; easing.type: Easing.OutCubic } }
    }
    Item {
        id: card
        y: gapBeforeItem.height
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
            }
            KinloExpandIcon {
                id: icon
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                isExpanded: root.isOpen
                color: root.list ? root.list.iconColor : "#002931"
                expandedColor: root.list ? root.list.expandIconColor : "#00CCB8"
                announces: !root.canTapOnHeader
            }
            MouseArea {
                id: headerArea
                anchors.fill: parent
                enabled: root.canTapOnHeader
                onClicked: if (root.list) root.list.model.tapHeader(root.index)
            }
        }
        Item {
            id: bodyArea
            objectName: "panelBody"
            y: headerRow.height
            width: parent.width
            clip: true
            height: root.isOpen ? bodyLoader.height : 0
            visible: height > 0

            Behavior on height {
                NumberAnimation {
                    duration: root._duration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0.4, 0, 0.2, 1, 1, 1]
                }
            }
            Loader {
                id: bodyLoader
                width: parent.width
                sourceComponent: root.body
                // The body fades in over the last 60 % of the change and out over the first 60 %.
                opacity: root.isOpen ? 1 : 0
                Behavior on opacity {
                    SequentialAnimation {
                        PauseAnimation { duration: root.isOpen ? root._duration * 0.4 : 0 }
                        NumberAnimation {
                            duration: root._duration * 0.6
                            easing.type: Easing.BezierSpline
                            easing.bezierCurve: [0.4, 0, 0.2, 1, 1, 1]
                        }
                    }
                }
            }
        }
    }
    Item {
        id: gapAfterItem
        objectName: "panelGapAfter"
        y: card.y + card.height
        width: parent.width
        height: root.gapAfter && root.list ? root.list.materialGapSize : 0
        Behavior on height { NumberAnimation { duration: root._duration; easing.type: Easing.OutCubic } }
    }
}
