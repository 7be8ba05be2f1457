pragma ComponentBehavior: Bound
import QtQuick
import Nivra

// The translucent dark body of the narrow bar and its search button: fully rounded, over a
// blur of what lies behind (where a GPU draws: see AppBarIconButton).
Item {
    id: root

    property Item backdrop: null
    // Given by the bar, which holds its palette.
    property color fill

    BackdropFrost {
        anchors.fill: parent
        backdrop: root.backdrop
        cornerRadius: root.height / 2
        deviation: 24
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.fill
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.06)
    }
}
