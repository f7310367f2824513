import QtQuick
import Kinlo

// The score as a dashed ring and the body segments with their status; "SEE ALL" expands the list
// and folds the header and the card away.
StackScaffold {
    id: root

    required property HealthScorePageModel model
    readonly property bool seeAll: model.seeAll
    readonly property int transition: 500

    objectName: "healthScoreContent"
    backgroundColor: Qt.rgba(Theme.kinloNavy.r, Theme.kinloNavy.g, Theme.kinloNavy.b, 0.1)
    heightTop: 200

    component HeadingShadow: KinloShadow {
        shadowColor: "#29000000"
        offsetX: 0
        offsetY: 1
        blur: 2
    }

    // A full dashed circle in the faint colour with the progress drawn dashed over it, from the top
    // and clockwise. Dash ends are square and end exactly where the dash does (a square cap would
    // reach half a stroke past each dash and close the gaps of so wide a stroke).
    component DashedRing: Canvas {
        id: ring

        property real progress: 0
        property real strokeWidth: 36
        property color color: Theme.kinloNavy
        property color trackColor: Qt.rgba(color.r, color.g, color.b, 0.1)
        property int dashes: 60
        // Share of each dash period that is drawn.
        property real dashShare: 0.55

        onProgressChanged: requestPaint()
        onStrokeWidthChanged: requestPaint()
        onColorChanged: requestPaint()
        onWidthChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const centre = width / 2
            const outer = width / 2
            const inner = Math.max(0, outer - strokeWidth)
            if (outer <= inner)
                return
            const period = 2 * Math.PI / dashes
            const start = -Math.PI / 2
            const end = start + 2 * Math.PI * Math.max(0, Math.min(1, progress))
            // Each dash is filled as a ring sector: the stroker of wide arcs draws spikes.
            const sectors = (colour, limit) => {
                ctx.fillStyle = colour
                ctx.beginPath()
                for (let i = 0; i < dashes; ++i) {
                    const from = start + i * period
                    const to = Math.min(from + period * dashShare, limit)
                    if (to <= from)
                        break
                    ctx.moveTo(centre + outer * Math.cos(from), centre + outer * Math.sin(from))
                    ctx.arc(centre, centre, outer, from, to, false)
                    ctx.lineTo(centre + inner * Math.cos(to), centre + inner * Math.sin(to))
                    ctx.arc(centre, centre, inner, to, from, true)
                    ctx.closePath()
                }
                ctx.fill()
            }
            sectors(trackColor, start + 2 * Math.PI)
            sectors(color, end)
        }
    }

    Flickable {
        id: scroller
        objectName: "healthScoreScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: false

        Column {
            id: column
            x: 24
            width: scroller.width - 48

            Item {
                id: header
                objectName: "healthScoreHeader"
                width: parent.width
                height: root.seeAll ? 0 : headerColumn.implicitHeight + 16
                opacity: root.seeAll ? 0 : 1
                visible: opacity > 0
                clip: true
                Behavior on height { NumberAnimation { duration: root.transition; easing.type: Easing.InOutQuad } }
                Behavior on opacity { NumberAnimation { duration: root.transition } }

                Column {
                    id: headerColumn
                    width: parent.width
                    spacing: 8

                    Image {
                        anchors.horizontalCenter: parent.horizontalCenter
                        source: Theme.asset("assets/kinlo_logo_small.png")
                        height: 16
                        fillMode: Image.PreserveAspectFit
                    }
                    Item {
                        width: parent.width
                        height: title.implicitHeight

                        HeadingShadow {
                            anchors.fill: title
                            source: title
                        }
                        KinloText {
                            id: title
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Health Score"
                            textRole: Theme.headlineLarge
                            color: Theme.kinloNavy
                        }
                    }
                }
            }

            RoundedContainer {
                id: card
                objectName: "healthScoreCard"
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.seeAll ? 200 : 275
                height: root.seeAll ? 180 : 235
                borderRadius: 20
                color: "white"
                Behavior on width { NumberAnimation { duration: root.transition; easing.type: Easing.InOutQuad } }
                Behavior on height { NumberAnimation { duration: root.transition; easing.type: Easing.InOutQuad } }

                Column {
                    anchors.centerIn: parent
                    width: ring.width

                    DashedRing {
                        id: ring
                        objectName: "healthScoreRing"
                        width: root.seeAll ? 130 : 180
                        height: width
                        strokeWidth: root.seeAll ? 24 : 36
                        color: Theme.kinloNavy
                        Behavior on width { NumberAnimation { duration: root.transition; easing.type: Easing.InOutQuad } }
                        Behavior on strokeWidth { NumberAnimation { duration: root.transition; easing.type: Easing.InOutQuad } }
                        // Filled from empty once the view is up.
                        Behavior on progress { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } }
                        Component.onCompleted: progress = Qt.binding(() => root.model.score / 100)

                        HeadingShadow {
                            anchors.fill: scoreText
                            source: scoreText
                        }
                        KinloText {
                            id: scoreText
                            objectName: "healthScoreValue"
                            anchors.centerIn: parent
                            text: String(root.model.score)
                            textRole: root.seeAll ? Theme.displaySmall : Theme.displayLarge
                            color: Theme.kinloNavy
                            wrapMode: Text.NoWrap
                        }
                    }
                    KinloText {
                        anchors.right: parent.right
                        text: "/100"
                        textRole: Theme.labelMedium
                        color: Theme.kinloNavy
                        wrapMode: Text.NoWrap
                    }
                }
            }

            Item { width: 1; height: 24 }

            Item {
                width: parent.width
                height: Math.max(segmentsTitle.implicitHeight, seeAllButton.height)

                KinloText {
                    id: segmentsTitle
                    anchors.left: parent.left
                    anchors.right: seeAllButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Body Segments"
                    textRole: Theme.headlineSmall
                    color: Theme.kinloNavy
                }
                Item {
                    id: seeAllButton
                    objectName: "healthScoreSeeAll"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 95
                    height: 40
                    visible: root.model.showSeeAllButton

                    InkHighlight {
                        anchors.fill: parent
                        radius: 20
                        pressed: seeAllMouse.pressed
                    }
                    Row {
                        anchors.centerIn: parent
                        spacing: 4

                        KinloText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.seeAll ? "SEE LESS" : "SEE ALL"
                            textRole: Theme.labelMedium
                            color: Theme.kinloNavy
                            wrapMode: Text.NoWrap
                        }
                        TintedIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            asset: root.seeAll ? "assets/icon_arrow_up.svg" : "assets/icon_arrow_down.svg"
                            color: Theme.iconsColor
                        }
                    }
                    MouseArea {
                        id: seeAllMouse
                        anchors.fill: parent
                        onClicked: root.model.toggleSeeAll()
                    }
                }
            }

            Item { width: 1; height: 16 }

            Column {
                objectName: "healthScoreFlags"
                width: parent.width
                spacing: 8

                Repeater {
                    model: root.model.flags

                    delegate: RoundedContainer {
                        id: row

                        required property var modelData
                        required property int index

                        objectName: "healthScoreFlag_" + index
                        width: parent.width
                        height: 50
                        borderRadius: 10
                        color: index % 2 === 0 ? Theme.kinloBeige : "white"

                        KinloText {
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.right: square.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.label
                            textRole: Theme.bodyLarge
                            color: Theme.kinloNavy
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        KinloShadow {
                            anchors.fill: square
                            source: square
                            shadowColor: "white"
                            offsetX: 0
                            offsetY: -4
                            blur: 4
                        }
                        KinloShadow {
                            anchors.fill: square
                            source: square
                            shadowColor: "#BDBDBD"
                            offsetX: 0
                            offsetY: 4
                            blur: 4
                        }
                        Rectangle {
                            id: square
                            objectName: "healthScoreStatus_" + row.index
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 26
                            height: 26
                            radius: 5
                            color: row.modelData.statusColor
                        }
                    }
                }
            }
        }
    }
}
