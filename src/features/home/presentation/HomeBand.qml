import QtQuick

// A blank band of the home page, or the empty, zero-height place of a section that is not
// built yet.
Item {
    property real bandHeight: 0

    implicitHeight: bandHeight
}
