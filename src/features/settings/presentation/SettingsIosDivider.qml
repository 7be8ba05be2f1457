import QtQuick

// The hairline between two rows of a settings group, indented from the right so that it
// starts beside the rows' icon tiles.
Item {
    id: root

    objectName: "settingsDivider"

    implicitHeight: 0.5
    height: 0.5
    LayoutMirroring.enabled: false

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.rightMargin: 56
        height: parent.height
        color: "#262626"
    }
}
