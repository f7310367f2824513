import QtQuick
import Kinlo

// The remaining time of an exercise as minutes and seconds. A reader can ask for it at any time;
// it is announced at the half-way point and at the end only, not every second.
KinloText {
    id: root

    // Seconds of up to 2^53, which a QML int would cut to 32 bits.
    property real seconds: 0
    property real durationSeconds: 0

    horizontalAlignment: Text.AlignHCenter
    Accessible.ignored: true

    onSecondsChanged: {
        if (seconds === Math.floor(durationSeconds / 2) || seconds === 0)
            clock.announce()
    }

    AccessibleTimer {
        id: clock
        objectName: "remainingTimeNode"
        anchors.fill: parent
        text: "Time remaining " + root.text
        seconds: root.seconds
    }
}
