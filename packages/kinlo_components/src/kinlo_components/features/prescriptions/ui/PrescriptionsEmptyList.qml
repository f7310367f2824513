import QtQuick
import Kinlo

// Shown in place of the groups when nothing is prescribed yet.
Column {
    objectName: "prescriptionsEmpty"
    spacing: 8
    topPadding: 24

    KinloText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "You won't have any prescriptions\u2026 yet!"
        textRole: Theme.headlineSmall
        color: Theme.kinloNavy
        heading: true
    }
    KinloText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "Complete your assessments to get exercises prescribed for you."
        textRole: Theme.bodyLarge
    }
}
