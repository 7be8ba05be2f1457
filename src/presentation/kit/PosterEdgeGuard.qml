import QtQuick
import Nivra

// A thin dark frame over a poster's edge; takes no pointer input.
Rectangle {
    property real frameRadius: Theme.cardRadius

    anchors.fill: parent
    radius: frameRadius
    color: "transparent"
    border.width: 1
    border.color: Qt.rgba(0, 0, 0, 0.4)
    enabled: false
}
