import QtQuick
import Kinlo

// An expansion panel identified by `value`: the list keeps the panel of one value open.
KinloExpansionPanel {
    value: 0
}
