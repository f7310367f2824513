import QtQuick
import Kinlo

// The movement health dashboard: the features the host chose, as tiles in a fixed order.
KinloScaffold {
    id: root

    backgroundColor: Theme.kinloBeige
    heightTop: 200

    HealthDashboardPageModel {
        id: pageModel
    }

    Flickable {
        id: body
        objectName: "dashboardBody"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + column.y
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 16
            y: 64
            width: body.width - 32

            Item {
                width: parent.width
                height: Math.max(header.implicitHeight, closeButton.implicitHeight)

                KinloText {
                    id: header
                    objectName: "dashboardHeader"
                    anchors.left: parent.left
                    anchors.right: closeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Movement\nHealth Dashboard"
                    textRole: Theme.headlineMedium
                    heading: true
                    color: Theme.kinloNavy
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                CustomCloseButton {
                    id: closeButton
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Item { width: 1; height: 38 }

            Repeater {
                model: pageModel.tiles

                delegate: Item {
                    id: tile

                    required property string key
                    required property string icon
                    required property string title
                    required property string subtitle

                    objectName: "dashboardTile_" + key
                    width: column.width
                    height: card.height + 12

                    RoundedContainer {
                        id: card
                        width: parent.width
                        height: row.implicitHeight + 2 * 24
                        tappable: true
                        label: tile.title
                        Accessible.description: tile.subtitle
                        onTap: pageModel.open(tile.key)

                        Item {
                            id: row
                            anchors.fill: parent
                            anchors.margins: 24
                            implicitHeight: Math.max(leading.height, texts.implicitHeight)

                            Item {
                                id: leading
                                anchors.verticalCenter: parent.verticalCenter
                                width: 24 + 2 * 12
                                height: width

                                KinloShadow {
                                    anchors.fill: circle
                                    source: circle
                                    shadowColor: "#29000000"
                                    offsetX: 0
                                    offsetY: 3
                                    blur: 6
                                }
                                Rectangle {
                                    id: circle
                                    anchors.fill: parent
                                    radius: width / 2
                                    color: "white"
                                }
                                TintedIcon {
                                    anchors.fill: parent
                                    anchors.margins: 12
                                    asset: tile.icon
                                    color: Theme.iconsColor
                                }
                            }
                            Column {
                                id: texts
                                anchors.left: leading.right
                                anchors.leftMargin: 16
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 0

                                KinloText {
                                    width: parent.width
                                    text: tile.title
                                    textRole: Theme.headlineSmall
                                    color: Theme.kinloNavy
                                    // Said by the tile's name and description.
                                    Accessible.ignored: true
                                }
                                KinloText {
                                    width: parent.width
                                    text: tile.subtitle
                                    textRole: Theme.bodyMedium
                                    maximumLineCount: 4
                                    elide: Text.ElideRight
                                    Accessible.ignored: true
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
