import QtQuick
import Kinlo

// An expansion panel identified by its row's `value`: the list keeps the panel of one value open.
KinloExpansionPanel {
    required property int value
}
