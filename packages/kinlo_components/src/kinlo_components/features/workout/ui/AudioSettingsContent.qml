import QtQuick
import Kinlo

// The workout's audio settings: the three sounds the player may play, and the button that
// confirms them.
Column {
    id: root

    signal confirm()

    objectName: "workoutAudioSettings"
    width: parent ? parent.width : 326

    AudioSettingsModel {
        id: settings
    }

    KinloText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: settings.title
        textRole: Theme.headlineMedium
        color: Theme.kinloNavy
        heading: true
    }
    Item { width: 1; height: 8 }
    KinloText {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(240, parent.width)
        horizontalAlignment: Text.AlignHCenter
        text: settings.description
        textRole: Theme.bodyMedium
    }
    Item { width: 1; height: 48 }
    Column {
        x: 24
        width: parent.width - 48
        spacing: 28

        CircleCheckboxListTile {
            objectName: "audioNameRow"
            width: parent.width
            title: settings.audioNameTitle
            subtitle: settings.audioNameSubtitle
            color: Theme.kinloNavy
            value: settings.audioName
            onChanged: settings.setAudioName()
        }
        CircleCheckboxListTile {
            objectName: "timingCuesRow"
            width: parent.width
            title: settings.timingCuesTitle
            subtitle: settings.timingCuesSubtitle
            color: Theme.kinloNavy
            value: settings.timingCues
            onChanged: settings.setTimingCues()
        }
        CircleCheckboxListTile {
            objectName: "formTipsRow"
            width: parent.width
            title: settings.formTipsTitle
            subtitle: settings.formTipsSubtitle
            color: Theme.kinloNavy
            value: settings.formTips
            onChanged: settings.setFormTips()
        }
    }
    Item { width: 1; height: 80 }
    KinloFilledButton {
        objectName: "audioSettingsConfirm"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(Theme.buttonWidth, parent.width)
        text: settings.confirmText
        onTap: root.confirm()
    }
}
