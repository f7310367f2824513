import QtQuick

// Reserves the room of a page's top row.
Item {
    implicitWidth: parent ? parent.width : 0
    implicitHeight: 91
}
