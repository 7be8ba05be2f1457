import QtQuick

// The hairline between two rows of a grouped card, indented from the right so that it starts
// beside the rows' icon tiles.
Item {
    id: root

    // Space kept free at the right end, beside the rows' icon tiles.
    property real indent: 56

    objectName: "groupedDivider"

    implicitHeight: 0.5
    height: 0.5
    LayoutMirroring.enabled: false

    // Half a logical pixel is less than one device pixel at ratio 1; rasterised without
    // antialiasing (OpenGL into the group's mask layer) it covers no pixel centre and vanishes.
    // So the line is one device pixel at the opacity that keeps its weight.
    Rectangle {
        objectName: "groupedDividerLine"
        readonly property real dpr: Math.max(1, Screen.devicePixelRatio)

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.rightMargin: root.indent
        height: 1 / dpr
        opacity: Math.min(1, 0.5 * dpr)
        color: "#262626"
    }
}
