import QtQuick

// A thin rounded progress bar on a faint white track, filled from the start (right) edge.
Rectangle {
    id: root

    property real value: 0
    property color fill: "#A78BFA"

    height: 4
    radius: root.height / 2
    color: Qt.rgba(1, 1, 1, 0.10)

    Rectangle {
        objectName: "downloadProgressFill"
        anchors.right: parent.right
        height: parent.height
        radius: parent.radius
        width: parent.width * Math.max(0, Math.min(1, root.value))
        color: root.fill
    }
}
