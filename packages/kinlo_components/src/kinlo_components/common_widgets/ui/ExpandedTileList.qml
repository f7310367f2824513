import QtQuick
import Kinlo

// A scrolling list of ExpandedTiles of which at most `maxOpened` are open at once.
// `itemBuilder` makes one ExpandedTile; the list sets its `index` and `controller`.
ListView {
    id: root

    property int itemCount: 0
    property Component itemBuilder: null
    property int maxOpened: 1
    property bool reverse: false
    property bool shrinkWrap: false
    readonly property ExpandedTileListModel listModel: tiles

    implicitWidth: 390
    implicitHeight: shrinkWrap ? contentHeight : 844
    verticalLayoutDirection: reverse ? ListView.BottomToTop : ListView.TopToBottom
    interactive: !shrinkWrap
    boundsBehavior: Flickable.StopAtBounds
    clip: !shrinkWrap
    model: tiles.itemCount

    ExpandedTileListModel {
        id: tiles
        itemCount: root.itemCount
        maxOpened: root.maxOpened
    }

    delegate: Item {
        id: slot

        required property int index
        property Item tile: null

        width: root.width
        height: tile ? tile.height : 0

        Component.onCompleted: {
            if (!root.itemBuilder)
                return
            tile = root.itemBuilder.createObject(slot, { index: slot.index, controller: tiles.controllerAt(slot.index) })
            if (!tile) {
                console.warn("ExpandedTileList: itemBuilder did not make a tile for", slot.index)
                return
            }
            // The list's own handler runs after the tile toggled; a disabled tile never calls it.
            tile.tap.connect(() => tiles.tileToggled(slot.index))
        }
    }
}
