import QtQuick
import Kinlo

// What the session page shows for a workout without a single move: a plain note and the way back.
KinloScaffold {
    objectName: "sessionNoExercises"
    backgroundColor: Theme.sessionLight
    heightTop: 100
    appBar: Component {
        Item {
            height: 35
            CustomBackButton {}
        }
    }

    KinloText {
        anchors.centerIn: parent
        width: parent.width - 96
        horizontalAlignment: Text.AlignHCenter
        text: "This session has no exercises."
        textRole: Theme.titleLarge
        color: Theme.kinloNavy
    }
}
