import QtQuick

// The hairline between two rows of a settings group, indented from the right so that it
// starts beside the rows' icon tiles.
Item {
    id: root

    objectName: "settingsDivider"

    implicitHeight: 0.5
    height: 0.5
    LayoutMirroring.enabled: false

    // Half a logical pixel is less than one device pixel at ratio 1; rasterised without
    // antialiasing (OpenGL into the group's mask layer) it covers no pixel centre and vanishes.
    // So the line is one device pixel at the opacity that keeps its weight.
    Rectangle {
        objectName: "settingsDividerLine"
        readonly property real dpr: Math.max(1, Screen.devicePixelRatio)

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.rightMargin: 56
        height: 1 / dpr
        opacity: Math.min(1, 0.5 * dpr)
        color: "#262626"
    }
}
