import QtQuick
import Kinlo

// A white card whose header opens and closes the content below it, state held by `controller`.
Item {
    id: root

    property Component title: null
    property Component trailing: null
    property Component content: null
    property ExpandedTileController controller: ExpandedTileController {}
    // The tile's position in an ExpandedTileList; -1 outside one.
    property int index: -1
    // What a screen reader calls the header, which opens and closes the tile (the title is drawn by
    // a component, so its words are not known here).
    property string label
    readonly property bool expanded: controller ? controller.expanded : false
    // Height of the open content area, which the body grows to while expanding.
    readonly property real openContentHeight: contentLoader.height + 24
    signal tap()

    implicitWidth: 390
    implicitHeight: box.height + 8
    width: parent ? parent.width : implicitWidth
    height: implicitHeight

    Item {
        id: box
        x: 16
        y: 4
        width: parent.width - 32
        height: header.height + body.height

        KinloShadow {
            objectName: "expandedTileShadow"
            anchors.fill: boxShape
            source: boxShape
            offsetX: root.expanded ? 4 : 2
            offsetY: root.expanded ? 6 : 3
            blur: root.expanded ? 12 : 6
            cached: false
        }
        Rectangle {
            id: boxShape
            anchors.fill: parent
            radius: 20
            color: "white"
        }
        Item {
            id: header
            objectName: "expandedTileHeader"
            width: parent.width
            height: headerRow.height + 48
            Accessible.role: Accessible.Button
            Accessible.name: root.label
            Accessible.description: root.expanded ? "expanded" : "collapsed"

            function accessiblePressAction() {
                if (root.enabled)
                    headerArea.toggleTile()
            }

            PartRoundedRect {
                anchors.fill: parent
                radius: 20
                roundBottom: !root.expanded
                color: "white"
            }
            InkHighlight {
                anchors.fill: parent
                radius: 20
                color: "#EEEEEE"
                pressed: headerArea.pressed
            }
            Item {
                id: headerRow
                x: 24
                y: 24
                width: parent.width - 48
                height: Math.max(titleLoader.height, trailingLoader.height)

                Loader {
                    id: titleLoader
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (trailingLoader.item ? trailingLoader.width + 8 : 0)
                    sourceComponent: root.title
                    onLoaded: item.width = Qt.binding(() => titleLoader.width)
                }
                Loader {
                    id: trailingLoader
                    anchors.right: parent.right
                    anchors.rightMargin: item ? 4 : 0
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: root.trailing
                }
            }
            MouseArea {
                id: headerArea
                anchors.fill: parent
                enabled: root.enabled
                onClicked: toggleTile()

                function toggleTile() {
                    if (root.controller)
                        root.controller.toggle()
                    root.tap()
                }
            }
        }
        Item {
            id: body
            objectName: "expandedTileContent"
            y: header.height
            width: parent.width
            height: root.expanded ? root.openContentHeight : 0
            clip: true
            visible: height > 0

            Behavior on height {
                NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.25, 0.1, 0.25, 1, 1, 1] }
            }
            PartRoundedRect {
                width: parent.width
                height: contentLoader.height + 24
                radius: 20
                roundTop: false
                color: "white"
            }
            Loader {
                id: contentLoader
                x: 24
                width: parent.width - 48
                sourceComponent: root.content
                active: root.content !== null
                onLoaded: item.width = Qt.binding(() => contentLoader.width)
            }
        }
    }
}
