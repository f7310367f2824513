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
                        Accessible.ignored: true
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
                            heading: true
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
                        dashes: 60
                        dashShare: 0.55
                        value: root.model.score
                        minimumValue: 0
                        maximumValue: 100
                        Accessible.name: "Health score " + root.model.score + " out of 100"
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
                            // The ring says the score.
                            Accessible.ignored: true
                        }
                    }
                    KinloText {
                        anchors.right: parent.right
                        text: "/100"
                        textRole: Theme.labelMedium
                        color: Theme.kinloNavy
                        wrapMode: Text.NoWrap
                        Accessible.ignored: true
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
                    heading: true
                    textRole: Theme.headlineSmall
                    color: Theme.kinloNavy
                }
                KinloButton {
                    id: seeAllButton
                    objectName: "healthScoreSeeAll"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 95
                    height: 40
                    visible: root.model.showSeeAllButton
                    label: seeAllText.text
                    onTap: root.model.toggleSeeAll()

                    InkHighlight {
                        anchors.fill: parent
                        radius: 20
                        pressed: seeAllButton.pressed
                    }
                    Row {
                        anchors.centerIn: parent
                        spacing: 4

                        KinloText {
                            id: seeAllText
                            anchors.verticalCenter: parent.verticalCenter
                            Accessible.ignored: true
                            text: root.seeAll ? "SEE LESS" : "SEE ALL"
                            textRole: Theme.labelLarge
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

                        required property string label
                        required property string status
                        required property color statusColor
                        required property int index

                        objectName: "healthScoreFlag_" + index
                        width: parent.width
                        height: 50
                        borderRadius: 10
                        color: index % 2 === 0 ? Theme.kinloBeige : "white"
                        // The square's colour in words: one node that reads "Neck, green".
                        Accessible.ignored: false
                        Accessible.role: Accessible.StaticText
                        Accessible.name: row.label + ", " + row.status

                        KinloText {
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.right: square.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.label
                            textRole: Theme.bodyLarge
                            color: Theme.kinloNavy
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            Accessible.ignored: true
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
                            color: row.statusColor
                        }
                    }
                }
            }
        }
    }
}
