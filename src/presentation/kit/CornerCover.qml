import QtQuick

// Covers what its parent's content draws beyond the parent's rounded corners with the colour
// around the parent. A video cannot clip itself to a radius, so a rounded card that shows one
// puts this above it. The parent clips (the cover reaches past its edges); takes no input.
Rectangle {
    property real cornerRadius: 18
    property color around: "black"

    anchors.fill: parent
    anchors.margins: -cornerRadius
    // The border's inner edge is the parent's rounded outline: radius minus border width.
    radius: cornerRadius * 2
    color: "transparent"
    border.width: cornerRadius
    border.color: around
}
