import QtQuick
import Kinlo
import QtQuick.Layouts

// A title and subtitle with a round checkbox at the right; a tap anywhere reports the toggled value.
// A screen reader reads it as one check box named by the title.
KinloButton {
    id: root

    property string title
    property string subtitle
    property color color: Theme.kinloNavy
    property bool value: false
    signal changed(bool checked)

    implicitWidth: 342
    implicitHeight: Math.max(texts.implicitHeight, 25) + 16
    label: title
    onTap: root.changed(!root.value)
    Accessible.role: Accessible.CheckBox
    Accessible.description: subtitle
    Accessible.checkable: true
    Accessible.checked: value

    // The role's own toggle action lands here (there is no checked property for Qt to flip).
    function accessibleToggleAction() { accessiblePressAction() }

    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 16

        Column {
            id: texts
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            KinloText {
                width: parent.width
                text: root.title
                textRole: Theme.headlineSmall
                color: root.color
                Accessible.ignored: true
            }
            KinloText {
                width: parent.width
                visible: text !== ""
                text: root.subtitle
                textRole: Theme.bodySmall
                Accessible.ignored: true
            }
        }
        Item {
            objectName: "checkboxCircle"
            Layout.preferredWidth: 25
            Layout.preferredHeight: 25
            Layout.alignment: Qt.AlignVCenter

            KinloShadow {
                anchors.fill: circle
                source: circle
                shadowColor: "#14000000"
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
            // A checkbox of 18 drawn 1.4 times its size, fully round.
            Rectangle {
                objectName: "checkbox"
                anchors.centerIn: parent
                width: 18 * 1.4
                height: width
                radius: width / 2
                color: root.value ? "#00CCB8" : "white"
                border.width: 2
                border.color: root.color

                TintedIcon {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    visible: root.value
                    asset: "assets/icon_check.svg"
                    color: "white"
                }
            }
        }
    }
}
