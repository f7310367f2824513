import QtQuick
import Kinlo

// What a page in an error state shows, never the error's text; "GO BACK" closes the page, or
// leaves the module from the first page.
KinloScaffold {
    objectName: "errorScreen"
    backgroundColor: Qt.rgba(0xF0 / 255, 0x54 / 255, 0x49 / 255, 0.1)
    heightTop: 200
    contentTopPadding: 72

    Column {
        x: 24
        width: parent.width - 48

        AppBarSpacing {}
        RoundedContainer {
            width: parent.width
            height: 230

            Column {
                anchors.centerIn: parent
                width: parent.width - 48

                KinloText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Something went wrong."
                    heading: true
                    textRole: Theme.headlineSmall
                    color: Theme.kinloNavy
                    font.weight: 800
                }
                Item { width: 1; height: 48 }
                KinloFilledButton {
                    objectName: "errorScreenGoBack"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(300, parent.width)
                    text: "GO BACK"
                    onTap: Navigator.goBack()
                }
            }
        }
    }
}
